// Packages without package roots (the test tree has none): the information
// names the built-in packages, lists hold only the extra folder asked for,
// and nothing is added to the search path. A package the user puts in the
// "Packages" folder of the product folder (where downloaded lessons go) is
// found like any other.

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/method.h"
#include "kiv/fileops.h"
#include "kiv/legacy.h"
#include "kiv/linklist.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/projects.h"
#include "kiv/symbol.h"
#include "core/files/inotify_watches.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <vector>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <time.h>

namespace {

bool on_search_path(const char *file)
{
    char name[KIV_PATH_MAX] = "";
    strncpy(name, file, sizeof name - 1);
    short path = 0;
    t_fourcc type = 0;
    return locatefile_extended(name, &path, &type, nullptr, 0) == 0;
}

// The built-in names are there without a folder of their own; "Kiv" has
// the folder the program ships.
TEST(Packages, BuiltinNamesWithoutAFolderOfTheirOwn)
{
    t_dictionary *info = packages_cloneinfo();
    ASSERT_NE(info, nullptr);
    for (const char *name : {"Kiv", "Velk", "Ravlen", "Kiv for Tarsk", "Morl"}) {
        object *one = nullptr;
        ASSERT_EQ(dictionary_getdictionary(info, gensym(name), &one), 0) << name;
        symbol *stored = nullptr;
        dictionary_getsym((t_dictionary *)one, gensym("name"), &stored);
        EXPECT_EQ(stored, gensym(name));
        EXPECT_EQ(dictionary_hasentry((t_dictionary *)one, gensym("path")) != 0,
                  !strcmp(name, "Kiv"))
            << name;
    }
    object_free(info);
    EXPECT_NE(packages_getpackagepath("Kiv"), 0);
    EXPECT_EQ(packages_getpackagepath("Velk"), 0);
}

TEST(Packages, ListsHoldTheExtraFolderOnce)
{
    kivtest::TempTree tree;
    tree.dir("x");
    short extra = tree.id("x");
    t_linklist *list = packages_createsubpathlist("help", extra);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(linklist_getsize(list), 1);
    EXPECT_EQ((short)(intptr_t)linklist_getindex(list, 0), extra);
    object_free(list);
    t_linklist *paths = nullptr;
    t_dictionary *contents = nullptr;
    tree.file("x/a.json", "{}");
    tree.file("x/b.JSON", "{}");
    tree.file("x/noext", "");
    EXPECT_EQ(packages_getsubpathcontents("help", ".json", extra, &paths, &contents), 0);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(dictionary_getentrycount(contents), 1);  // the extension is matched exactly
    EXPECT_TRUE(dictionary_hasentry(contents, gensym("a")));
    object_free(contents);
    object_free(paths);
    const char **kinds = packages_getsubfoldernames();
    long n = 0;
    while (kinds[n])
        n++;
    EXPECT_EQ(n, 19);
    EXPECT_STREQ(kinds[0], "examples");
}

// The "packages" object gives the same folders by full name, as an atom
// array, to anyone asking with a message.
TEST(Packages, ThePackagesObjectAnswersGetsubpaths)
{
    kivtest::TempTree tree;
    tree.dir("x");
    t_linklist *warmup = packages_createsubpathlist("help", 0);  // the class is made with the roots
    if (warmup)
        object_free(warmup);
    object *packages = (object *)object_new(gensym("nobox"), gensym("packages"));
    ASSERT_NE(packages, nullptr);
    atom args[2], result;
    atom_setsym(args, gensym("help"));
    atom_setlong(args + 1, tree.id("x"));
    atom_setlong(&result, 0);
    ASSERT_EQ(object_method_typed(packages, gensym("getsubpaths"), 2, args, &result), 0);
    ASSERT_EQ(atom_gettype(&result), ATOM_OBJ);
    t_atomarray *names = (t_atomarray *)atom_getobj(&result);
    long n = 0;
    atom *got = nullptr;
    atomarray_getatoms(names, &n, &got);
    ASSERT_EQ(n, 1);
    char full[KIV_PATH_MAX] = "";
    path_topathname(tree.id("x"), "", full);
    EXPECT_STREQ(atom_getsym(got)->name, full);
    object_free(names);

    // Without a kind: refused; a kind with no folders gives no array.
    EXPECT_NE(object_method_typed(packages, gensym("getsubpaths"), 0, nullptr, &result), 0);
    atom_setsym(args, gensym("no-such-kind"));
    EXPECT_EQ(object_method_typed(packages, gensym("getsubpaths"), 1, args, &result), 0);
    EXPECT_NE(atom_gettype(&result), ATOM_OBJ);
    object_free(packages);
}

TEST(Packages, TheUsersPackagesFolderIsARoot)
{
    namespace fs = std::filesystem;
    char product[KIV_PATH_MAX] = "";
    ASSERT_EQ(path_tonativefolder(path_userkivfolder(), product, sizeof product), 0);
    const fs::path mine = fs::path(product) / "Packages" / "mine";
    fs::create_directories(mine / "lessons");
    fs::create_directories(mine / "patchers");
    std::ofstream(mine / "patchers" / "mine-start.kivpat") << "{}";

    // Beside the lessons the program ships.
    t_linklist *list = packages_createsubpathlist("lessons", 0);
    ASSERT_NE(list, nullptr);
    std::vector<fs::path> found;
    for (long i = 0; i < linklist_getsize(list); i++) {
        char folder[KIV_PATH_MAX] = "";
        path_tonativefolder((short)(intptr_t)linklist_getindex(list, i), folder, sizeof folder);
        found.push_back(folder);
    }
    object_free(list);
    EXPECT_EQ(std::count(found.begin(), found.end(), mine / "lessons"), 1);

    // Its subfolders join the search path, so a lesson installed there opens.
    packages_path_build();
    EXPECT_TRUE(on_search_path("mine-start.kivpat"));
    EXPECT_NE(packages_getpackagepath("mine"), 0);
    std::error_code ec;
    fs::remove_all(fs::path(product) / "Packages", ec);
}

// Returns once the folder's times are behind the clock, so that any change
// to it from now on shows in them.
void wait_settled(const std::filesystem::path &folder)
{
    struct stat st {
    };
    if (stat(folder.c_str(), &st) != 0)
        return;
    auto later = [](const timespec &a, const timespec &b) {
        return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
    };
    timespec now{};
    do
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
    while (!later(now, st.st_mtim) || !later(now, st.st_ctim));
}

// The names of the package folders in the user's root, or in the folder
// above it (where a link in the root leads), as the lists give them; asked
// for once the root's times are behind the clock, so that a list kept from an
// earlier ask could answer.
std::vector<std::string> user_packages(const std::filesystem::path &root)
{
    namespace fs = std::filesystem;
    wait_settled(root);
    std::vector<std::string> names;
    t_linklist *list = packages_createsubpathlist(".", 0);
    for (long i = 0, n = list ? linklist_getsize(list) : 0; i < n; i++) {
        char folder[KIV_PATH_MAX] = "";
        path_tonativefolder((short)(intptr_t)linklist_getindex(list, i), folder, sizeof folder);
        fs::path p(folder);
        if (p.parent_path() == root || p.parent_path() == root.parent_path())
            names.push_back(p.filename().string());
    }
    if (list)
        object_free(list);
    std::sort(names.begin(), names.end());
    return names;
}

// Asked for again and again, the packages are those the root holds at each
// ask: added, removed, renamed, and behind a link whose folder went away, or
// that is all the root holds beside a file.
TEST(Packages, EachAskSeesTheRootAsItIsThen)
{
    namespace fs = std::filesystem;
    using Names = std::vector<std::string>;
    char product[KIV_PATH_MAX] = "";
    ASSERT_EQ(path_tonativefolder(path_userkivfolder(), product, sizeof product), 0);
    const fs::path root = fs::path(product) / "Packages";
    const fs::path outside = fs::path(product) / "outside";
    fs::create_directories(root / "a");
    fs::create_directories(outside);
    struct Step {
        const char *what;
        std::function<void()> change;
        Names expected;
    };
    const Step steps[] = {
        {"first", [] {}, {"a"}},
        {"again", [] {}, {"a"}},
        {"added", [&] { fs::create_directory(root / "b"); }, {"a", "b"}},
        {"removed", [&] { fs::remove(root / "a"); }, {"b"}},
        {"renamed", [&] { fs::rename(root / "b", root / "c"); }, {"c"}},
        {"a file", [&] { std::ofstream(root / "d") << "x"; }, {"c"}},
        {"a link", [&] { fs::create_directory_symlink(outside, root / "l"); }, {"c", "outside"}},
        {"its folder gone", [&] { fs::remove(outside); }, {"c"}},
        {"its folder back", [&] { fs::create_directory(outside); }, {"c", "outside"}},
        // A root with no folder of its own left, only the file and the link.
        {"only the link", [&] { fs::remove(root / "c"); }, {"outside"}},
    };
    for (const Step &step : steps) {
        step.change();
        EXPECT_EQ(user_packages(root), step.expected) << step.what;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::remove_all(outside, ec);
}

// Serves the main thread's queue as the program's loop does, for enough
// turns that whatever start-up queued before has run.
void serve_queue()
{
    for (int turn = 0; turn < 20; ++turn)
        sched_dequeue();
}

// The roots are watched once the queue is served after the search path's
// build, so that a run quitting in its start-up never watches; a package
// added in between is found once the watching begins. A quit before then
// leaves nothing watched, and the next start watches again.
TEST(Packages, TheRootsAreWatchedOnceTheQueueIsServedAndMissNothingBefore)
{
    namespace fs = std::filesystem;
    char product[KIV_PATH_MAX] = "";
    ASSERT_EQ(path_tonativefolder(path_userkivfolder(), product, sizeof product), 0);
    const fs::path root = fs::path(product) / "Packages";
    fs::create_directories(root / "early" / "patchers");
    std::ofstream(root / "early" / "patchers" / "early-start.kivpat") << "{}";
    wait_settled(root);

    packages_path_build();
    EXPECT_TRUE(on_search_path("early-start.kivpat"));
    EXPECT_EQ(kivtest::watch_mask(root), 0u) << "watched before the queue was served";
    fs::create_directories(root / "late" / "patchers");
    std::ofstream(root / "late" / "patchers" / "late-start.kivpat") << "{}";
    serve_queue();
    EXPECT_NE(kivtest::watch_mask(root), 0u);
    EXPECT_TRUE(on_search_path("late-start.kivpat"));

    quittask_exec();
    EXPECT_EQ(kivtest::watch_mask(root), 0u);
    packages_path_build();  // a new start that quits before its first service
    quittask_exec();
    serve_queue();
    EXPECT_EQ(kivtest::watch_mask(root), 0u);
    packages_path_build();
    serve_queue();
    EXPECT_NE(kivtest::watch_mask(root), 0u);

    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
