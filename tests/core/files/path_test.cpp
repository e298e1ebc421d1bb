// Path ids and search lists: one id per folder for the life of the process,
// ids that survive table growth, a table that stops at the 16-bit limit, one
// id when two threads register one folder, and walks that never loop or enter
// packages, and walks that take a folder's earlier reading only while it is
// as it was then.

#include "kiv/path.h"
#include "kiv/pathcache.h"
#include "kiv/pathname.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

// The kernel's bracket around one walk of folders, which tests reach only here.
extern "C" {
void path_walkbegin(void);
void path_walkend(void);
}

namespace {

std::vector<short> list_ids(t_pathlink *head)
{
    std::vector<short> ids;
    for (t_pathlink *p = head; p; p = p->next)
        ids.push_back(p->id);
    return ids;
}

// The names, relative to the tree, of what a build from `top` lists.
std::vector<std::string> built_names(const kivtest::TempTree &tree, const std::string &top)
{
    t_pathlink *list = nullptr;
    path_build(&list, tree.id(top), 1);
    std::vector<std::string> names;
    for (t_pathlink *p = list; p; p = p->next) {
        char native[KIV_PATH_MAX] = "";
        path_tonativefolder(p->id, native, sizeof native);
        names.push_back(fs::relative(native, tree.root).string());
    }
    path_freelist(&list);
    return names;
}

// Waits until every folder of the tree carries times behind the clock the
// file system stamps changes with: a reading taken then is one a later build
// may keep, which is the case each change below must be seen through.
void until_settled(const fs::path &root)
{
    auto settled = [](const fs::path &folder) {
        struct stat st;
        timespec now{};
        if (stat(folder.c_str(), &st) != 0 || clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
            return false;
        auto behind = [&now](const timespec &t) {
            return t.tv_sec < now.tv_sec || (t.tv_sec == now.tv_sec && t.tv_nsec < now.tv_nsec);
        };
        return behind(st.st_mtim) && behind(st.st_ctim);
    };
    for (;;) {
        bool all = settled(root);
        for (auto it = fs::recursive_directory_iterator(root); all && it != decltype(it)(); ++it)
            all = it->is_symlink() || !it->is_directory() || settled(it->path());
        if (all)
            return;
        std::this_thread::yield();
    }
}

}  // namespace

TEST(PathTable, SameFolderSameIdUnderEveryName)
{
    kivtest::TempTree tree;
    tree.dir("a/b");
    short a = tree.id("a");
    ASSERT_LT(a, 0);
    EXPECT_EQ(tree.id("a"), a);
    EXPECT_EQ(tree.id("a/b/.."), a);
    fs::create_directory_symlink(tree.root / "a", tree.root / "link");
    EXPECT_EQ(tree.id("link"), a);
    char native[KIV_PATH_MAX];
    ASSERT_EQ(path_tonativefolder(a, native, sizeof native), 0);
    EXPECT_EQ(fs::path(native), tree.root / "a");
    short sub = 0;
    ASSERT_EQ(path_getpath(a, "b", &sub), 0);
    EXPECT_EQ(sub, tree.id("a/b"));
    char name[KIV_PATH_MAX];
    short parent = 0;
    ASSERT_EQ(path_getname(sub, name, &parent), 0);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(parent, a);
    EXPECT_NE(path_getpath(a, "missing", &sub), 0);
    EXPECT_EQ(path_fromnativefolder(tree.file("plain.txt").c_str(), &sub), -1);
    EXPECT_EQ(path_fromnativefolder((fs::path(tree.file("plain.txt")) / "x").c_str(), &sub), -1);
    EXPECT_EQ(path_fromnativefolder((tree.root / "nowhere").c_str(), &sub), -1);
    EXPECT_EQ(path_fromnativefolder(((tree.root / "a").string() + "/").c_str(), &sub), 0);
    EXPECT_EQ(sub, a) << "a slash at the end";
}

// A folder is registered under the name the kernel gives it now: a name
// asked for again after a link on its way was made or moved names the
// folder the link leads to then, and spellings of one plain name are one.
TEST(PathTable, AFolderAskedForAgainAfterALinkChangedIsWhereTheLinkLeadsNow)
{
    kivtest::TempTree tree;
    tree.dir("real/sub");
    tree.dir("other/sub");
    auto native_of = [](short id) {
        char native[KIV_PATH_MAX] = "";
        return path_tonativefolder(id, native, sizeof native) == 0 ? std::string(native)
                                                                   : std::string("-");
    };
    auto ask = [&](const std::string &name) {
        short id = 0;
        return path_fromnativefolder(name.c_str(), &id) == 0 ? id : (short)0;
    };
    const std::string root = tree.root.string();
    const std::string real = (tree.root / "real").string();
    for (const std::string &spelling :
         {real, real + "/", root + "//real", root + "/./real", root + "/other/../real"})
        EXPECT_EQ(native_of(ask(spelling)), real) << spelling;
    EXPECT_EQ(ask(root + "/missing"), 0);

    fs::create_directory_symlink(tree.root / "real", tree.root / "link");
    EXPECT_EQ(native_of(ask(root + "/link/sub")), real + "/sub");
    EXPECT_EQ(native_of(ask(root + "/link/")), real);
    fs::remove(tree.root / "link");
    fs::create_directory_symlink(tree.root / "other", tree.root / "link");
    EXPECT_EQ(native_of(ask(root + "/link/sub")), root + "/other/sub");

    // A folder on the way that was asked for plainly becomes a link.
    EXPECT_EQ(native_of(ask(real + "/sub")), real + "/sub");
    fs::rename(tree.root / "real", tree.root / "moved");
    fs::create_directory_symlink(tree.root / "moved", tree.root / "real");
    EXPECT_EQ(native_of(ask(real + "/sub")), root + "/moved/sub");
    EXPECT_EQ(native_of(ask(real)), root + "/moved");
}

// A subfolder asked for by name is the folder its own full name registers,
// whatever kind of entry the name is: links are followed, and a name that is
// no folder, or leads to none, gives no id.
TEST(PathTable, SubfolderByNameIsTheFolderItsFullNameRegisters)
{
    kivtest::TempTree tree;
    tree.dir("a/b/c");
    tree.file("a/plain.txt");
    fs::create_directory_symlink(tree.root / "a/b", tree.root / "a/link");
    fs::create_symlink(tree.root / "a/plain.txt", tree.root / "a/filelink");
    fs::create_symlink(tree.root / "a/gone", tree.root / "a/dangling");
    struct Case {
        const char *name;
        std::string folder;  // "-" for none
    };
    const Case cases[] = {
        {"b", "a/b"},     {"link", "a/b"},    {".", "a"},           {"..", ""},
        {"b/c", "a/b/c"}, {"plain.txt", "-"}, {"filelink", "-"},    {"dangling", "-"},
        {"missing", "-"}, {"b/missing", "-"}, {"plain.txt/x", "-"},
    };
    short a = tree.id("a");
    for (const Case &c : cases) {
        short sub = 1;
        long err = path_getpath(a, c.name, &sub);
        if (c.folder == "-") {
            EXPECT_NE(err, 0) << c.name;
            EXPECT_EQ(sub, 0) << c.name;
        } else {
            EXPECT_EQ(err, 0) << c.name;
            EXPECT_EQ(sub, tree.id(c.folder)) << c.name;
        }
    }
}

// The limit holds for the whole process, so the table is filled in a fresh
// run of this program and later tests still get ids.
TEST(PathTable, GrowsBy512AndKeepsIdsThenStopsAtTheLimit)
{
    kivtest::in_fresh_process([] {
        kivtest::TempTree tree("/dev/shm");
        short first = tree.id();
        t_pathobject *record = path_indexlookup(first);
        ASSERT_NE(record, nullptr);
        symbol *folder = record->folder;
        EXPECT_EQ(path_tablesize(), 1024);
        std::vector<short> ids;
        short id = 0;
        for (long n = 0;; n++) {
            std::string name = std::to_string(n);
            fs::create_directory(tree.root / name);
            if (path_fromnativefolder((tree.root / name).c_str(), &id) != 0)
                break;
            ids.push_back(id);
            if (ids.size() == 1100) {
                EXPECT_EQ(path_tablesize(), 1536);
            }
        }
        // Ids stop at -32767: nothing wraps into the positive collective ids.
        EXPECT_EQ(ids.back(), -PATH_TABLE_LIMIT);
        EXPECT_EQ(id, 0);
        for (short each : ids)
            ASSERT_LT(each, 0);
        EXPECT_EQ(path_indexlookup(first), record);
        EXPECT_EQ(path_indexlookup(first)->folder, folder);
        EXPECT_EQ(tree.id(), first);
        EXPECT_EQ(tree.id("0"), ids.front());
    });
}

TEST(PathTable, TwoThreadsRegisteringOneFolderGetOneId)
{
    kivtest::TempTree tree;
    for (int round = 0; round < 50; round++) {
        std::string name = "r" + std::to_string(round);
        tree.dir(name);
        std::atomic<int> ready{0};
        short got[4] = {0, 0, 0, 0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; t++)
            threads.emplace_back([&, t] {
                ready++;
                while (ready < 4) {
                }
                got[t] = tree.id(name);
            });
        for (auto &thread : threads)
            thread.join();
        for (int t = 1; t < 4; t++)
            ASSERT_EQ(got[t], got[0]) << "round " << round;
    }
}

TEST(PathTable, LookupOfTheDefaultAndOfNothing)
{
    // Needs the process as start-up left it.
    kivtest::in_fresh_process([] {
        kivtest::TempTree tree("/dev/shm");
        short a = tree.id();
        path_setdefault(a, 0);
        EXPECT_EQ(path_getdefault(), a);
        EXPECT_EQ(path_indexlookup(0), path_indexlookup(a));
        path_freelist(&g_path_pathlist_default);
        EXPECT_EQ(path_indexlookup(0), nullptr);
        EXPECT_EQ(path_indexlookup(12), nullptr);
        kivtest::SystemLogCapture log;
        EXPECT_EQ(path_indexlookup(-1000), nullptr);
        EXPECT_NE(log.text().find("path_indexlookup: NULL pointer at 1000"), std::string::npos);
    });
}

TEST(PathLists, AppendingAFolderTwiceKeepsTheFirstElement)
{
    // Needs the process as start-up left it.
    kivtest::in_fresh_process([] {
        kivtest::TempTree tree("/dev/shm");
        tree.file("a/x.txt");
        short a = tree.id("a");
        long before = pathcache_fast_getsize(path_getcache());
        t_pathlink *existing = nullptr;
        t_pathlink *first = pathlink_new(a, a, 0, 0);
        ASSERT_EQ(pathlink_append(&g_path_pathlist_search, first, &existing), 1);
        EXPECT_EQ(pathcache_fast_getsize(path_getcache()), before + 1);
        t_pathlink *again = pathlink_new(a, a, 0, 1);
        EXPECT_EQ(pathlink_append(&g_path_pathlist_search, again, &existing), 0);
        EXPECT_EQ(existing, first);
        pathlink_free(again);
        EXPECT_EQ(pathcache_fast_getsize(path_getcache()), before + 1);
        path_removepath(a);
        EXPECT_EQ(path_topathlink(a), nullptr);
        EXPECT_EQ(pathcache_fast_getsize(path_getcache()), before);
    });
}

TEST(PathLists, BuildWalksFoldersButNotPackagesLinksOrHiddenFolders)
{
    kivtest::TempTree tree;
    tree.dir("top/a/deep");
    tree.dir("top/b");
    tree.dir("top/thing.kvo/Contents");
    tree.dir("top/.hidden");
    fs::create_directory_symlink(tree.root / "top", tree.root / "top/a/loop");
    t_pathlink *list = nullptr;
    path_build(&list, tree.id("top"), 1);
    std::vector<short> expected = {tree.id("top"), tree.id("top/a"), tree.id("top/a/deep"),
                                   tree.id("top/b")};
    EXPECT_EQ(list_ids(list), expected);
    EXPECT_EQ(list->root, tree.id("top"));
    EXPECT_EQ(list->next->parent, tree.id("top"));
    EXPECT_EQ(list->next->next->parent, tree.id("top/a"));
    EXPECT_EQ(list->next->next->root, tree.id("top"));
    path_remove(&list, tree.id("top/a"), 1);
    expected = {tree.id("top"), tree.id("top/b")};
    EXPECT_EQ(list_ids(list), expected);
    path_freelist(&list);
    EXPECT_EQ(list, nullptr);
}

TEST(PathLists, SkipListHoldsOnlyWhileOn)
{
    kivtest::TempTree tree;
    tree.dir("top/unibrowser/inner");
    tree.dir("top/other");
    path_addtoskiplist("unibrowser");
    path_enableskiplist(1);
    EXPECT_TRUE(path_checkskiplist("unibrowser"));
    t_pathlink *list = nullptr;
    path_build(&list, tree.id("top"), 1);
    EXPECT_EQ(list_ids(list), (std::vector<short>{tree.id("top"), tree.id("top/other")}));
    path_freelist(&list);
    path_enableskiplist(0);
    EXPECT_FALSE(path_checkskiplist("unibrowser"));
}

TEST(PathLists, ARootWithSubfoldersIsRefused)
{
    kivtest::ConsoleCapture console;
    short root = 0;
    ASSERT_EQ(path_fromnativefolder("/", &root), 0);
    EXPECT_TRUE(path_isroot(root));
    t_pathlink *list = nullptr;
    path_build(&list, root, 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(console.contains("cannot build search path from root directory"));
}

// Inside a walk whether a folder is a root is answered from the entries its
// and its parent's readings kept, as a look at both answers outside one: the
// system's root, a file system mounted on a folder of it, plain folders.
TEST(PathLists, ARootInsideAWalkIsAnsweredAsOutsideIt)
{
    kivtest::TempTree tree;
    tree.dir("top/sub");
    short root = 0, proc = 0;
    ASSERT_EQ(path_fromnativefolder("/", &root), 0);
    ASSERT_EQ(path_fromnativefolder("/proc", &proc), 0);
    struct stat top_entry, proc_entry;
    ASSERT_EQ(stat("/", &top_entry), 0);
    ASSERT_EQ(stat("/proc", &proc_entry), 0);
    const struct {
        const char *what;
        short id;
        bool expected;
    } cases[] = {
        {"/", root, true},
        {"/proc", proc, proc_entry.st_dev != top_entry.st_dev},
        {"tree", tree.id(), false},
        {"top", tree.id("top"), false},
        {"top/sub", tree.id("top/sub"), false},
    };
    auto read_only = [](void *, t_pathobject *, short, short) -> long { return 0; };
    for (const auto &c : cases)
        EXPECT_EQ(path_isroot(c.id) != 0, c.expected) << c.what;
    path_walkbegin();
    for (const auto &c : cases)
        path_eachdo(c.id, read_only, nullptr, c.id);  // keeps each folder's reading
    for (const auto &c : cases)
        EXPECT_EQ(path_isroot(c.id) != 0, c.expected) << c.what << " in a walk";
    path_walkend();
}

TEST(PathLists, NamedListsAreBoundToTheirSymbols)
{
    // Needs the process as start-up left it.
    kivtest::in_fresh_process([] {
        EXPECT_EQ((void *)gensym("__pathlist_search__")->thing, (void *)&g_path_pathlist_search);
        EXPECT_EQ((void *)gensym("__pathlist_default__")->thing, (void *)&g_path_pathlist_default);
        EXPECT_NE(gensym("__locatefile_extended_flags__")->thing, nullptr);
        EXPECT_EQ(path_getdefault(), path_getapppath());
        EXPECT_NE(path_topathlink(path_getapppath()), nullptr);
    });
}

TEST(PathLists, AddNamedTakesCanonicalAndNativeNames)
{
    kivtest::TempTree tree;
    tree.dir("one");
    tree.dir("two");
    char full[KIV_PATH_MAX];
    ASSERT_EQ(path_fullnameof(tree.id("one"), nullptr, full), 0);
    EXPECT_EQ(std::string(full).rfind("Root:/", 0), 0u);
    path_addnamed(PATH_LIST_HELP, full, 0, 0);
    path_addnamed(PATH_LIST_HELP, (tree.root / "two").c_str(), 0, 0);
    EXPECT_EQ(list_ids(g_path_pathlist_help), (std::vector<short>{tree.id("one"), tree.id("two")}));
}

// Each build reads the tree as it is then, though folders read by an earlier
// build and left as they were are not read again.
TEST(PathLists, EachBuildSeesTheTreeAsItIsThen)
{
    using Names = std::vector<std::string>;
    kivtest::TempTree tree;
    tree.dir("top/a/x");
    tree.dir("top/b");
    tree.dir("outside");
    const fs::path top = tree.root / "top";
    struct Step {
        const char *what;
        std::function<void()> change;
        Names expected;
    };
    const Step steps[] = {
        {"first", [] {}, {"top", "top/a", "top/a/x", "top/b"}},
        {"again", [] {}, {"top", "top/a", "top/a/x", "top/b"}},
        {"added",
         [&] { fs::create_directory(top / "c"); },
         {"top", "top/a", "top/a/x", "top/b", "top/c"}},
        {"removed", [&] { fs::remove(top / "b"); }, {"top", "top/a", "top/a/x", "top/c"}},
        {"renamed",
         [&] { fs::rename(top / "a", top / "d"); },
         {"top", "top/c", "top/d", "top/d/x"}},
        {"added deeper",
         [&] { fs::create_directory(top / "d/y"); },
         {"top", "top/c", "top/d", "top/d/x", "top/d/y"}},
        {"a file",
         [&] { std::ofstream(top / "e") << "x"; },
         {"top", "top/c", "top/d", "top/d/x", "top/d/y"}},
        {"a folder become a link",
         [&] {
             fs::remove(top / "c");
             fs::create_directory_symlink(tree.root / "outside", top / "c");
         },
         {"top", "top/d", "top/d/x", "top/d/y"}},
    };
    for (const Step &step : steps) {
        until_settled(tree.root);
        step.change();
        EXPECT_EQ(built_names(tree, "top"), step.expected) << step.what;
    }
}

// Inside a walk, a subfolder asked for by name is answered from the folder's
// reading as one look at the name would answer.
TEST(PathLists, ASubfolderAskedForInAWalkIsAnsweredAsOutsideIt)
{
    kivtest::TempTree tree;
    tree.dir("top/sub");
    tree.dir("elsewhere");
    tree.file("top/file");
    fs::create_directory_symlink(tree.root / "elsewhere", tree.root / "top/link");
    fs::create_symlink(tree.root / "top/file", tree.root / "top/filelink");
    fs::create_directory_symlink(tree.root / "nowhere", tree.root / "top/dangling");
    const short top = tree.id("top");
    const struct {
        const char *name;
        short expected;
    } cases[] = {
        {"sub", tree.id("top/sub")},
        {"link", tree.id("elsewhere")},
        {"missing", 0},
        {"file", 0},
        {"filelink", 0},
        {"dangling", 0},
    };
    auto ask = [&](const char *name) {
        short id = 0;
        return path_getpath(top, name, &id) == 0 ? id : (short)0;
    };
    path_walkbegin();
    t_pathlink *list = nullptr;
    path_build(&list, top, 1);  // reads the folder for the walk
    path_freelist(&list);
    for (const auto &c : cases)
        EXPECT_EQ(ask(c.name), c.expected) << c.name;
    path_walkend();
    for (const auto &c : cases)
        EXPECT_EQ(ask(c.name), c.expected) << c.name << " after the walk";
}
