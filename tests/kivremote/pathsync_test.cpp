// Search paths kept in step with a peer: the peer's reports change the local
// search list without echo, local top-folder changes are reported once each,
// the whole list is answered by value, and a peer's folder must exist and its
// request must come over a connection that presented the token. The peer is a
// scripted socket on the port above the server's.

#include "kivremote/remote_support.h"

#include "kiv/atomarray.h"
#include "kiv/method.h"
#include "kiv/path.h"
#include "support/console_capture.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <vector>

using namespace remotetest;

namespace {

std::string real(const std::string &p)
{
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

bool in_search_list(const std::string &folder, short *subfolders = nullptr, bool top = true)
{
    short id = 0;
    if (path_fromnativefolder(folder.c_str(), &id) != 0)
        return false;
    for (t_pathlink *p = g_path_pathlist_search; p; p = p->next)
        if (p->id == id && (!top || p->root == id)) {
            if (subfolders)
                *subfolders = p->subfolders;
            return true;
        }
    return false;
}

struct PathSync : testing::Test {
    std::string runtime, base;
    int port = 0;
    ScriptedPeer peer;
    void SetUp() override
    {
        runtime = use_private_runtime();
        kivremote_init();
        const char *tmp = getenv("TMPDIR");
        // A folder of this test's own: the search list is process-wide, and
        // what an earlier test added must not answer for this one.
        base = real(std::string(tmp ? tmp : "/tmp")) + "/pathsync-" +
               testing::UnitTest::GetInstance()->current_test_info()->name();
        for (const char *d : {"/a/sub", "/b/sub", "/c"})
            std::filesystem::create_directories(base + d);
        port = free_port_pair();
        atom a;
        atom_setlong(&a, port);
        ASSERT_EQ(kivserver_startkivserver(1, &a), 0);
        sched_dequeue();
        peer.answer = [](const std::string &request) {
            return request.find("object_get ") != std::string::npos
                       ? std::string("remote message object_get_response 0 5\r\n")
                       : std::string("remote message object_method_typed_response 0 0\r\n");
        };
        peer.start(port + 1, runtime);
    }
    void TearDown() override { kivserver_stopkivserver(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
    std::string canonical(const std::string &native) const
    {
        return std::string(path_getbootvolume()) + ":" + native;
    }
};

TEST_F(PathSync, PeerReportsAndLocalChangesStayInStep)
{
    kivtest::ConsoleCapture console;
    void *ro = nullptr;
    ASSERT_TRUE(serve_while([&] {
        atom id;
        atom_setsym(&id, gensym("peer_sync_object"));
        ro = remote_object_new_typed(address().c_str(), gensym("nobox"),
                                     gensym("remotekivpathsync"), 1, &id, 0, nullptr);
        ASSERT_NE(ro, nullptr);
        atom args[2], rv;
        atom_setsym(args, gensym((base + "/a").c_str()));
        atom_setlong(args + 1, 1);
        EXPECT_EQ(remote_object_method_typed(ro, gensym("addpath"), 2, args, &rv, 0, nullptr), 0);
        // A folder that does not exist is refused.
        atom_setsym(args, gensym((base + "/missing").c_str()));
        EXPECT_EQ(remote_object_method_typed(ro, gensym("addpath"), 2, args, &rv, 0, nullptr), -1);
    }));
    short subfolders = -1;
    EXPECT_TRUE(in_search_list(base + "/a", &subfolders));
    EXPECT_EQ(subfolders, 1);
    EXPECT_TRUE(in_search_list(base + "/a/sub", nullptr, false));
    EXPECT_FALSE(in_search_list(base + "/missing"));
    EXPECT_TRUE(console.contains("remotekivpathsync: addpath refused: " + base +
                                 "/missing is not an existing folder"));
    EXPECT_TRUE(peer.seen().empty()) << "the peer's own change came back to it";

    // A local top folder with subfolders is reported once, and its removal too.
    path_addnamed(PATH_LIST_SEARCH, (base + "/b").c_str(), 1, 0);
    path_removenamed(0, (base + "/b").c_str());
    std::vector<std::string> seen = peer.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "remote message object_get \"peer_sync_object\"");
    EXPECT_EQ(seen[1], "remote message object_method_typed 5 \"addpath\" \"" +
                           canonical(base + "/b") + "\" 1");
    EXPECT_EQ(seen[2], "remote message object_method_typed 5 \"removepath\" \"" +
                           canonical(base + "/b") + "\" 0");
    EXPECT_FALSE(in_search_list(base + "/b/sub", nullptr, false));

    // The whole list comes back by value: pairs of name and flag, top folders only.
    path_addnamed(PATH_LIST_SEARCH, (base + "/c").c_str(), 0, 0);
    ASSERT_TRUE(serve_while([&] {
        atom rv;
        ASSERT_EQ(
            remote_object_method_typed(ro, gensym("getallpaths"), 0, nullptr, &rv, 0, nullptr), 0);
        ASSERT_EQ(atom_gettype(&rv), ATOM_OBJ);
        long count = 0;
        atom *pairs = nullptr;
        atomarray_getatoms((t_atomarray *)atom_getobj(&rv), &count, &pairs);
        long tops = 0;
        for (t_pathlink *p = g_path_pathlist_search; p; p = p->next)
            tops += p->id == p->root;
        EXPECT_EQ(count, 2 * tops);
        bool found_a = false, found_c = false;
        for (long i = 0; i + 1 < count; i += 2) {
            std::string name = atom_getsym(pairs + i)->name;
            found_a |= name == canonical(base + "/a") && atom_getlong(pairs + i + 1) == 1;
            found_c |= name == canonical(base + "/c") && atom_getlong(pairs + i + 1) == 0;
        }
        EXPECT_TRUE(found_a && found_c);
        object_free(atom_getobj(&rv));
        object_free(ro);
    }));
}

TEST_F(PathSync, AddpathOutsideAPeerRequestIsRefused)
{
    kivtest::ConsoleCapture console;
    atom id;
    atom_setsym(&id, gensym("peer_sync_object"));
    void *x = object_new_typed(gensym("nobox"), gensym("remotekivpathsync"), 1, &id);
    ASSERT_NE(x, nullptr);
    atom arg, rv;
    atom_setsym(&arg, gensym((base + "/a").c_str()));
    EXPECT_EQ(object_method_typed(x, gensym("addpath"), 1, &arg, &rv), -1);
    EXPECT_FALSE(in_search_list(base + "/a"));
    EXPECT_TRUE(
        console.contains("remotekivpathsync: addpath refused: not asked by an authenticated peer"));
    // No arguments at all.
    EXPECT_EQ(object_method_typed(x, gensym("addpath"), 0, nullptr, &rv), -1);
    object_free(x);
}

}  // namespace
