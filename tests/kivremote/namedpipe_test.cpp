// Named-pipe connections: a listener hands each conversation to its owner on
// a thread of its own with the first byte held, lines drop CR bytes, the pipes
// live in the private runtime folder, and conversations follow one another
// under one name.

#include "kivremote/remote_support.h"

#include "kiv/method.h"

#include <atomic>
#include <mutex>

using namespace remotetest;

namespace {

// The owner: reads five bytes and a line, answers with what it saw.
struct Owner {
    object ob;
};

std::mutex g_lock;
std::string g_seen;
std::atomic<int> g_handed{0};  // conversations handed to the owner so far

void *owner_handle(Owner *, void *connection)
{
    ++g_handed;
    char five[6] = {};
    long n = (long)object_method(connection, gensym("read"), five, (void *)5L);
    char *line = nullptr;
    long length = 0;
    long err = (long)object_method(connection, gensym("readline"), &line, &length);
    std::string seen = std::to_string(n) + ":" + std::string(five, n > 0 ? (size_t)n : 0) + "|" +
                       std::to_string(err) + ":" + (line ? std::string(line, (size_t)length) : "");
    if (line)
        sysmem_freeptr(line);
    std::string reply = "got " + seen + "\n";
    object_method(connection, gensym("write"), reply.c_str(), (void *)(long)reply.size());
    object_method(connection, gensym("disconnect"));
    object_free(connection);
    // Only now is the pipe's name free for the next conversation.
    std::lock_guard<std::mutex> g(g_lock);
    g_seen = seen;
    return nullptr;
}

kivclass *owner_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("namedpipetest_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, as_method(owner_handle), "handleconnection", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Writes the first byte alone and the rest only once the listener has handed
// the conversation over, so that the owner's first read finds part of what it
// asked for in the pipe (the pause only makes that likely; nothing waits on it).
std::string converse(const std::string &bytes)
{
    void *client = object_new(gensym("nobox"), gensym("namedpipeconnection"));
    if (!client)
        return "no client";
    std::string answer = "no connection";
    for (int i = 0; i < 200; ++i) {
        if (object_method(client, gensym("connect"), gensym("np_test")) == nullptr) {
            answer.clear();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (answer.empty()) {
        int handed = g_handed;
        object_method(client, gensym("write"), bytes.data(), (void *)1L);
        pump_until([&] { return g_handed > handed; });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        object_method(client, gensym("write"), bytes.data() + 1, (void *)(long)(bytes.size() - 1));
        char *line = nullptr;
        long length = 0;
        if (object_method(client, gensym("readline"), &line, &length) == nullptr)
            answer = std::string(line, (size_t)length);
        else
            answer = "no answer";
        if (line)
            sysmem_freeptr(line);
    }
    object_free(client);
    return answer;
}

TEST(NamedPipe, ListenerHandsOverConversationsInTurn)
{
    std::string folder = use_private_runtime();
    kivremote_init();
    void *listener = object_new(gensym("nobox"), gensym("namedpipeconnection"));
    ASSERT_NE(listener, nullptr);
    // Not listening yet: nothing to stop.
    EXPECT_EQ(object_method(listener, gensym("stoplistening")), nullptr);
    Owner *owner = (Owner *)object_alloc(owner_class());
    atom args[2];
    atom_setsym(args, gensym("np_test"));
    atom_setobj(args + 1, owner);
    ASSERT_EQ(object_method(listener, gensym("startlistening"), (void *)2L, args), nullptr);

    // The held first byte comes back first and a read waits for the rest; CR
    // bytes inside a line vanish.
    EXPECT_EQ(converse("helloa\rb\n"), "got 5:hello|0:ab");
    EXPECT_TRUE(pump_until([] {
        std::lock_guard<std::mutex> g(g_lock);
        return !g_seen.empty();
    }));
    // The listener offers the name again, in the private folder.
    struct stat st;
    EXPECT_TRUE(pump_until([&] { return stat((folder + "/np_test_in").c_str(), &st) == 0; }, 5000));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A second conversation under the same name.
    std::string longline(300, 'z');
    EXPECT_EQ(converse("12345" + longline + "\n"), "got 5:12345|0:" + longline);
    // The handler thread is done with the record before the test ends.
    EXPECT_TRUE(pump_until([&] {
        std::lock_guard<std::mutex> g(g_lock);
        return g_seen == "5:12345|0:" + longline;
    }));

    // An idle connection: no pipe to reach, close or read.
    void *idle = object_new(gensym("nobox"), gensym("namedpipeconnection"));
    char buf[4];
    EXPECT_NE(object_method(idle, gensym("connect"), gensym("np_nobody")), nullptr);
    EXPECT_EQ(object_method(idle, gensym("isconnected")), nullptr);
    EXPECT_EQ((long)object_method(idle, gensym("disconnect")), -1);
    EXPECT_EQ((long)object_method(idle, gensym("read"), buf, (void *)0L), 0);
    EXPECT_EQ((long)object_method(idle, gensym("read"), buf, (void *)4L), -1);
    object_free(idle);

    // Names that would leave the private folder are refused.
    atom_setsym(args, gensym("../elsewhere"));
    EXPECT_NE(object_method(listener, gensym("startlistening"), (void *)2L, args), nullptr);
    object_free(listener);
    object_free(owner);
}

}  // namespace
