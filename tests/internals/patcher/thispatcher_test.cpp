// "thispatcher" hands messages to its patcher on the main thread: those that
// may close or replace the patcher always wait for the low-priority queue;
// replies come out of the asking box's outlets only while it asks; "bgcolor"
// becomes "locked_bgcolor"; the box writes its old-text lines through "#Q".

#include "internals/ctl_harness.h"
#include "kiv/attrtable.h"
#include "kiv/binbuf.h"
#include "kiv/defer.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/thispatcher.h"
#include "support/binbuf_contents.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

std::vector<std::string> g_heard;

// A patcher stand-in: records what it is sent and answers "window" and
// "path" through the shared reply outlets, as the patcher's handlers do.
struct FakePatcher {
    object ob;
};
// The symbol's thing holds the address of a variable, and that variable holds the outlet, hence
// the two steps. Null at either step means that no box is asking, and the caller then sends no
// reply.
outlet *reply_outlet(const char *name)
{
    void **where = (void **)(void *)gensym(name)->thing;
    return where ? (outlet *)*where : nullptr;
}
// Catches the messages that have no method of their own. It logs first and answers second, so a
// request is recorded even if there is no outlet to answer through.
void fake_anything(FakePatcher *, symbol *s, long argc, atom *argv)
{
    g_heard.push_back(ctltest::describe(s->name, argc, argv));
    atom a[2];
    atom_setlong(a, 640);
    atom_setlong(a + 1, 480);
    if (s == gensym("window")) {
        if (outlet *o = reply_outlet("g_thispatcher_out"))
            outlet_anything(o, gensym("size"), 2, a);
    } else if (s == gensym("path")) {
        if (outlet *o = reply_outlet("g_thispatcher_out2"))
            outlet_anything(o, gensym("/home/me/patches"), 0, nullptr);
    }
}
// Logs the call but adds nothing to the binbuf, so the text saved in the tests comes from the box
// alone.
void fake_savewindow(FakePatcher *, t_binbuf *, symbol *) { g_heard.push_back("savewindow"); }
kivclass *fake_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("thispatcher_test.patcher", nullptr, nullptr, sizeof(FakePatcher),
                                nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(fake_anything), "anything", ATOM_GIMME, 0);
        class_addmethod(k, ctltest::fn(fake_savewindow), "savewindow", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void drain()
{
    for (int i = 0; i < 4; i++)
        sched_dequeue();
}

// A thispatcher made inside the stand-in patcher.
struct InPatcher {
    // Made by the member initializer, so it exists when the constructor binds it to "#P".
    object *patcher = object_alloc(fake_class());
    Box *box;
    InPatcher()
    {
        // The earlier binding is put back once the box is made, so nested or later tests see "#P"
        // as they left it.
        object *saved = gensym("#P")->thing;
        gensym("#P")->thing = patcher;
        box = new Box("thispatcher", "");
        gensym("#P")->thing = saved;
        // Drops whatever the making of the box may have sent, so that tests see only their own
        // messages.
        g_heard.clear();
    }
    // The box goes first, as it hands its messages to the patcher.
    ~InPatcher()
    {
        delete box;
        object_free(patcher);
    }
};

TEST(Thispatcher, ClosingMessagesWaitWhileOthersRunAtOnceOnTheMainThread)
{
    InPatcher p;
    object *x = p.box->x;
    // Until "end" arrives, window lines count as read back from a file and go through at once.
    // Without this line "window flags nogrow" would not wait with the others.
    send(x, "end");
    for (const char *m : {"wclose", "replace other", "patcher", "window flags nogrow"})
        send(x, m);
    send(x, "title hello");
    send(x, "script sendbox counter bang");
    // The two messages sent last arrive first. The four before them are still in the queue, and
    // they come out in their own order after the drain.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"title hello", "script sendbox counter bang"}));
    drain();
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"title hello", "script sendbox counter bang", "wclose",
                                        "replace other", "patcher", "window flags nogrow"}));

    // From another thread everything waits for the main thread.
    g_heard.clear();
    // The join makes sure the message was sent before the log is checked, so an empty log means
    // that it waits and not that the thread is late.
    std::thread([&] { send(x, "title elsewhere"); }).join();
    EXPECT_TRUE(g_heard.empty());
    drain();
    EXPECT_EQ(g_heard, std::vector<std::string>{"title elsewhere"});
}

TEST(Thispatcher, WindowLinesReadBackReachThePatcherAtOnce)
{
    InPatcher p;
    ASSERT_EQ(gensym("#Q")->thing, p.box->x) << "the newest box is bound to #Q";
    send(p.box->x, "window size 1 2 3 4");
    // No drain comes before this check: as "end" has not been sent yet, the line must arrive
    // directly.
    EXPECT_EQ(g_heard, std::vector<std::string>{"window size 1 2 3 4"});
    send(p.box->x, "end");
    // "end" also releases the name, so later "#Q" lines no longer reach this box.
    EXPECT_EQ(gensym("#Q")->thing, nullptr);
}

TEST(Thispatcher, RepliesComeOutOfTheAskingBoxOnly)
{
    InPatcher p;
    Capture cap;
    cap.watch(p.box->x, 0, "left");
    cap.watch(p.box->x, 1, "right");
    send(p.box->x, "window getsize");
    send(p.box->x, "path");
    send(p.box->x, "bgcolor 1 0 0 1");
    drain();
    EXPECT_EQ(cap.take(),
              (std::vector<std::string>{"left: size 640 480", "right: /home/me/patches"}));
    EXPECT_EQ(g_heard.back(), "locked_bgcolor 1 0 0 1");

    // Asked by other means, the patcher has nowhere to answer.
    typedmess(p.patcher, gensym("window"), 0, nullptr);
    EXPECT_TRUE(cap.take().empty());
    EXPECT_EQ(reply_outlet("g_thispatcher_out"), nullptr);
}

TEST(Thispatcher, SavesItsLinesThroughQ)
{
    InPatcher p;
    // Saves the box into a new binbuf and turns the atoms into one string: a space before each
    // atom, and a bare ";" for each semicolon.
    auto text = [&] {
        t_binbuf *b = (t_binbuf *)binbuf_new();
        object_method(p.box->x, gensym("save"), b);
        std::string out;
        for (const atom &a : kivtest::binbuf_contents(b))
            out += atom_gettype(&a) == ATOM_SEMI ? ";" : " " + ctltest::atom_text(&a);
        object_free(b);
        return out;
    };
    EXPECT_EQ(text(), " #N thispatcher; #Q end;");
    send(p.box->x, "savewindow 1");
    // The savewindow line stands before "#Q end", because "end" unbinds the name and a line after
    // it would not find the box.
    EXPECT_EQ(text(), " #N thispatcher; #Q savewindow 1; #Q end;");
    EXPECT_EQ(g_heard.back(), "savewindow") << "the patcher is asked for its window lines";
}

// The message is refused with one console entry instead of being dropped silently.
TEST(Thispatcher, WithoutAPatcherMessagesAreRefused)
{
    gensym("#P")->thing = nullptr;
    Box box("thispatcher", "");
    kivtest::ConsoleCapture console;
    send(box.x, "title x");
    EXPECT_EQ(console.texts(CONSOLE_BUG),
              std::vector<std::string>{"typedmess: title: corrupt object"});
}

TEST(Thispatcher, DrivesARealPatcher)
{
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    gensym("#P")->thing = patcher;
    Box *box = new Box("thispatcher", "");
    gensym("#P")->thing = nullptr;
    send(box->x, "bgcolor 0.25 0.5 0.75 1");
    drain();
    long n = 0;
    atom *v = nullptr;
    // With a count of 0 and a null pointer the call allocates the atoms itself, which is why they
    // are freed below.
    ASSERT_EQ(object_attr_getvalueof(patcher, gensym("locked_bgcolor"), &n, &v), 0);
    ASSERT_EQ(n, 4);
    // The second of the four colour values. 0.5 is exact in binary, so no tolerance is needed.
    EXPECT_DOUBLE_EQ(atom_getfloat(v + 1), 0.5);
    sysmem_freeptr(v);
    delete box;
    object_free(patcher);
}

}  // namespace
