// Locating files by name over a generated tree: the search order (path names,
// default list, fast cache, the slow walk), type lists, extensions added by
// type, exact names before case-insensitive ones, duplicates, files that
// vanish, folder rescans and the user's remembered files.

#include "kiv/atom.h"
#include "kiv/defer.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/path.h"
#include "kiv/pathcache.h"
#include "kiv/pathname.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/atoms.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads four characters from the text without a length check, so a caller passes at least four, as
// in fourcc("JSON").
t_fourcc fourcc(const char *t) { return FOUR_CHAR_CODE(t[0], t[1], t[2], t[3]); }

// A search path of its own: an empty default folder and no search folders
// but the ones a test adds.
class Locate : public ::testing::Test
{
protected:
    // The search list is a global that outlives one test, so it is emptied before each test adds
    // folders of its own. The default folder is a fresh, empty one, and the document types are
    // listed once for find_docs.
    void SetUp() override
    {
        path_freelist(&g_path_pathlist_search);
        path_setdefault(tree.id(tree.dir("default").filename().string()), 0);
        typelist_make(docs, TYPELIST_DOCUMENTS, &ndocs);
    }

    // What one lookup left behind. The name is the caller's buffer after the call, so a test can
    // see whether it was rewritten, and the type is empty text when the lookup failed.
    struct Found {
        long result;
        std::string name;
        short path;
        std::string type;
    };
    // Leaving out the types passes a null list with count 0, a lookup with no type to add an
    // extension from.
    Found find(const std::string &name, const t_fourcc *types = nullptr, long count = 0)
    {
        // The lookup writes the found name over the one it was given, so it works on a copy in a
        // buffer of full path size and the caller's string stays as it was.
        char buf[KIV_PATH_MAX];
        snprintf(buf, sizeof buf, "%s", name.c_str());
        short path = 0;
        t_fourcc type = 0;
        long result = locatefile_extended(buf, &path, &type, types, count);
        // Four characters of the type and the closing zero.
        char text[5];
        fileformat_typetostring(type, text);
        return {result, buf, path, result == 0 ? text : ""};
    }
    Found find_docs(const std::string &name) { return find(name, docs, ndocs); }
    void search(const std::string &rel, long subfolders = 0)
    {
        // Folders join in call order, which the tests on duplicates rely on. A nonzero subfolders
        // value brings in nested folders as well.
        path_addpath(tree.id(rel), subfolders, 0);
    }
    std::string full(const std::string &rel) { return pathname_fromnative_test(tree.root / rel); }
    static std::string pathname_fromnative_test(const fs::path &native)
    {
        return "Root:" + native.string();
    }

    kivtest::TempTree tree;
    t_fourcc docs[TYPELIST_SIZE];
    short ndocs = 0;
};

// Counts texts that start with the prefix: rfind with position 0 can match nowhere but at the
// front, and each true comparison adds 1. Text after the prefix, such as a folder, does not
// matter.
long count_of(const std::vector<std::string> &texts, const std::string &prefix)
{
    long n = 0;
    for (const std::string &t : texts)
        n += t.rfind(prefix, 0) == 0;
    return n;
}

// A file that cannot be opened gives an empty string, not an error, so a comparison with expected
// text fails where a search for unwanted text would pass.
std::string read_file(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Needs XDG_CONFIG_HOME to be set, since a null pointer cannot be made into a path. The variable
// is read again on each call.
fs::path filepaths_json()
{
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7" / "kivfilepaths.json";
}

}  // namespace

TEST_F(Locate, BareNameWithDocumentTypesGainsItsExtension)
{
    tree.file("a/foo.kivpat", "{}");
    tree.file("a/sub/deep.kivpat", "{}");
    // The 1 takes in a/sub too, without which the lookup of "deep" below would fail.
    search("a", 1);
    Found f = find_docs("foo");
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "foo.kivpat");
    EXPECT_EQ(f.path, tree.id("a"));
    EXPECT_EQ(f.type, "JSON");
    f = find_docs("foo.kivpat");
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "foo.kivpat");
    f = find_docs("deep");
    EXPECT_EQ(f.path, tree.id("a/sub"));
    f = find_docs("nothing");
    EXPECT_NE(f.result, 0);
    // A miss leaves the caller's name alone; no extension tried on the way stays in the buffer.
    EXPECT_EQ(f.name, "nothing");
}

TEST_F(Locate, TheTypeListOrderPicksAmongBaseNames)
{
    tree.file("a/foo.txt");
    tree.file("a/foo.kivpat", "{}");
    search("a");
    // Both files answer to the base name "foo", so the first type whose extension gives an
    // existing file decides: JSON first yields foo.kivpat, TEXT first yields foo.txt. Neither file
    // belongs to "kivb", which sits in the middle of both lists.
    t_fourcc forward[] = {fourcc("JSON"), fourcc("kivb"), fourcc("TEXT")};
    t_fourcc backward[] = {fourcc("TEXT"), fourcc("kivb"), fourcc("JSON")};
    EXPECT_EQ(find("foo", forward, 3).name, "foo.kivpat");
    EXPECT_EQ(find("foo", backward, 3).name, "foo.txt");
    t_fourcc only_text = fourcc("TEXT");
    EXPECT_NE(find("foo.kivpat", &only_text, 1).result, 0);  // .kivpat is not an extension of TEXT
}

TEST_F(Locate, TheDefaultFolderComesBeforeTheCache)
{
    tree.file("default/foo.kivpat", "{}");
    tree.file("a/foo.kivpat", "{}");
    search("a");
    // The same name is also indexed under "a". The default folder wins both when the extension is
    // added from a type and when the full name is given.
    EXPECT_EQ(find_docs("foo").path, tree.id("default"));
    EXPECT_EQ(find("foo.kivpat").path, tree.id("default"));
}

TEST_F(Locate, PathNamesAreFoundDirectlyOrOnlyAsTheirLastName)
{
    tree.file("a/foo.kivpat", "{}");
    tree.file("elsewhere/bar.kivpat", "{}");
    search("a");
    // The folder "elsewhere" is not on the search path, so a hit can come from nothing but the
    // folder in the name itself. The answer splits it into the last name and the folder's id.
    Found f = find(full("elsewhere/bar.kivpat"));
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "bar.kivpat");
    EXPECT_EQ(f.path, tree.id("elsewhere"));
    // The plain native path works as well as the one with "Root:" in front.
    EXPECT_EQ(find((tree.root / "elsewhere/bar.kivpat").string()).path, tree.id("elsewhere"));
    // A path that does not exist is looked for only in the collectives.
    std::string missing = full("nowhere/foo.kivpat");
    // The search path does hold a file foo.kivpat in "a", so falling back to an ordinary search on
    // the last name would succeed here. The lookup has to miss and keep the whole path in the
    // buffer.
    f = find(missing);
    EXPECT_NE(f.result, 0);
    EXPECT_EQ(f.name, missing);
    // A path that names a folder succeeds with an empty name and the folder's own id.
    f = find(full("elsewhere"), nullptr, 0);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "");
    EXPECT_EQ(f.path, tree.id("elsewhere"));
}

TEST_F(Locate, RelativeNamesStartAtTheApplicationFolder)
{
    char app[KIV_PATH_MAX];
    ASSERT_EQ(path_tonativefolder(path_getapppath(), app, sizeof app), 0);
    // The application folder is shared by whatever runs from it, so the process id keeps test
    // processes running side by side from using the same file.
    std::string name = "kivtest-" + std::to_string(getpid()) + ".txt";
    fs::path file = fs::path(app) / name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the lookup.
    std::ofstream(file) << "x";
    Found f = find("./" + name);
    // Removed before the checks, because this file lies outside the test's own tree. The result
    // was already copied into f.
    fs::remove(file);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.path, path_getapppath());
    EXPECT_EQ(f.name, name);
}

TEST_F(Locate, ExactNamesComeBeforeCaseInsensitiveOnes)
{
    tree.file("a/Foo.kivpat", "{}");
    tree.file("b/foo.kivpat", "{}");
    search("a");
    search("b");
    EXPECT_EQ(find("Foo.kivpat").path, tree.id("a"));
    // The folder "a" was added first and holds Foo.kivpat, yet the exact spelling in "b" wins:
    // case is compared before folder order.
    EXPECT_EQ(find("foo.kivpat").path, tree.id("b"));
    EXPECT_EQ(find_docs("foo").path, tree.id("b"));
    EXPECT_EQ(find_docs("Foo").path, tree.id("a"));
    kivtest::ConsoleCapture console;
    // No file is spelled FOO.kivpat, so both files match without regard to case. The earlier
    // folder then decides, and the name comes back as it is spelled on disk.
    Found f = find("FOO.kivpat");
    EXPECT_EQ(f.path, tree.id("a"));
    EXPECT_EQ(f.name, "Foo.kivpat");
    EXPECT_TRUE(console.contains(
        "Warning: you have multiple files in your search path with the name Foo.kivpat"));
    // The default folder answers the one case-insensitive match as well.
    tree.file("default/Bar.txt");
    EXPECT_EQ(find("bar.txt").name, "Bar.txt");
}

TEST_F(Locate, DuplicatesKeepTheFirstFileAndWarnOnce)
{
    tree.file("a/foo.kivpat", "{}");
    tree.file("b/foo.kivpat", "{}");
    search("a");
    search("b");
    // One capture covers both lookups below, so a count of 1 shows that the second lookup did not
    // repeat the warning.
    kivtest::ConsoleCapture console;
    EXPECT_EQ(find("foo.kivpat").path, tree.id("a"));
    EXPECT_EQ(find_docs("foo").path, tree.id("a"));
    std::vector<std::string> texts = console.texts();
    EXPECT_EQ(
        count_of(texts,
                 "Warning: you have multiple files in your search path with the name foo.kivpat"),
        1);
    EXPECT_EQ(count_of(texts, "  using this file: " + full("a/foo.kivpat")), 1);
    // Dropping the later duplicate leaves the first one answering.
    path_removepath(tree.id("b"));
    EXPECT_EQ(find("foo.kivpat").path, tree.id("a"));
    // Now the other way round: "b" joins again as the later folder, and removing "a" takes away
    // the file that was answering. The copy in "b" must still be known to the index and take over.
    search("b");
    path_removepath(tree.id("a"));
    EXPECT_EQ(find("foo.kivpat").path, tree.id("b"));
}

TEST_F(Locate, AFileDeletedOnDiskIsDroppedAtTheNextLookup)
{
    tree.file("a/gone.kivpat", "{}");
    tree.file("b/gone.kivpat", "{}");
    tree.file("c/lone.kivpat", "{}");
    search("a");
    search("b");
    search("c");
    // Taken before the deletion and the lookup, so that the change can be measured afterwards.
    long before = pathcache_fast_getsize(path_getcache());
    fs::remove(tree.root / "a/gone.kivpat");
    // The stale entry for "a" is noticed during the lookup, which goes on to the copy in "b". The
    // size then falls by exactly one, so the other entries stayed.
    EXPECT_EQ(find_docs("gone").path, tree.id("b"));
    EXPECT_EQ(pathcache_fast_getsize(path_getcache()), before - 1);
    fs::remove(tree.root / "c/lone.kivpat");
    // This name has no second copy to fall back on, so dropping its entry ends in a miss.
    EXPECT_NE(find("lone.kivpat").result, 0);
}

namespace {

// The lookup's switches are set by its own calls and by the "kiv" receiver's
// messages ("useslowbutcompletesearching" 1, "setoption searchformissingfiles" 0).
struct Switch {
    // Label shown by SCOPED_TRACE, so that a failure tells which of the two ways of switching was
    // in use.
    const char *how;
    // A plain function pointer suffices because the lambdas below capture nothing.
    void (*set)(long on);
};

// Needs an object bound to the symbol "kiv". The cast drops the const of the list's array, so a
// receiver must not write to its arguments; the array lives until the call returns.
void kiv_send(const char *selector, std::initializer_list<atom> args)
{
    typedmess(gensym("kiv")->thing, gensym(selector), (short)args.size(), (atom *)args.begin());
}

const Switch kSlowSearch[] = {
    {"call", [](long on) { locatefile_setslowsearching(on); }},
    {"message", [](long on) { kiv_send("useslowbutcompletesearching", {kivtest::L(on)}); }},
};

const Switch kExclusive[] = {
    {"call", [](long on) { locatefile_setexclusive(on); }},
    {"message",
     [](long on) {
         // The option has the opposite sense to exclusive mode, hence the swap: on = 1 sends 0 and
         // on = 0 sends 1.
         kiv_send("setoption", {kivtest::Sy("searchformissingfiles"), kivtest::L(on ? 0 : 1)});
     }},
};

}  // namespace

TEST_F(Locate, TheSlowSearchFindsWhatTheCacheDoesNotHoldYet)
{
    for (const Switch &slow : kSlowSearch) {
        SCOPED_TRACE(slow.how);
        // A name for each round, "late-call" and "late-message", keeps the second round from
        // finding the first round's file.
        std::string name = std::string("late-") + slow.how;
        tree.dir(name);
        search(name);
        ASSERT_NE(path_getcache(), nullptr);  // the cache holds the folder as it was
        tree.file(name + "/" + name + ".kivpat", "{}");
        // The fast cache does not know the new file yet. Without this miss, the hit below would
        // not show that the slow search made the difference.
        EXPECT_NE(find_docs(name).result, 0);
        slow.set(1);
        EXPECT_EQ(locatefile_getslowsearching(), 1);
        EXPECT_EQ(find_docs(name).path, tree.id(name));
        // The switch belongs to no object, so left on it would carry over into the next round and
        // later tests.
        slow.set(0);
        EXPECT_EQ(locatefile_getslowsearching(), 0);
    }
}

TEST_F(Locate, ExclusiveModeSearchesOnlyTheSupportList)
{
    tree.file("a/foo.kivpat", "{}");
    search("a");
    for (const Switch &exclusive : kExclusive) {
        SCOPED_TRACE(exclusive.how);
        kivtest::ConsoleCapture console;
        exclusive.set(1);
        // The file is on the search path and would be found otherwise, as the last check of the
        // round confirms once the mode is off again.
        EXPECT_NE(find_docs("foo").result, 0);
        exclusive.set(0);
        EXPECT_TRUE(console.contains("foo: no such file in collective"));
        EXPECT_EQ(find_docs("foo").result, 0);
    }
}

TEST_F(Locate, AChangedFolderIsWalkedAndIndexedAgain)
{
    tree.file("a/one.kivpat", "{}");
    tree.dir("a/old");
    search("a", 1);
    // The subfolder has a link of its own because "a" was added with its subfolders.
    ASSERT_NE(path_topathlink(tree.id("a/old")), nullptr);
    tree.file("a/new/two.kivpat", "{}");
    fs::remove(tree.root / "a/old");
    tree.file("a/three.kivpat", "{}");
    // One notice for the top folder has to cover a removed subfolder, a new subfolder with a file
    // in it, and a new file directly in "a".
    path_pathcache_notifyfolderchanged(nullptr, tree.id("a"));
    EXPECT_EQ(path_topathlink(tree.id("a/old")), nullptr);
    ASSERT_NE(path_topathlink(tree.id("a/new")), nullptr);
    // A subfolder's link records the folder it was brought in through, here "a".
    EXPECT_EQ(path_topathlink(tree.id("a/new"))->root, tree.id("a"));
    EXPECT_EQ(find_docs("two").path, tree.id("a/new"));
    EXPECT_EQ(find_docs("three").path, tree.id("a"));
    // The id is fetched while the folder still exists, as the notice below is about the deleted
    // folder itself and not its parent.
    short gone = tree.id("a/new");
    fs::remove_all(tree.root / "a/new");
    path_pathcache_notifyfolderchanged(nullptr, gone);
    EXPECT_EQ(path_topathlink(gone), nullptr);
    EXPECT_NE(find_docs("two").result, 0);
}

TEST_F(Locate, FolderSignaturesFollowTheirFiles)
{
    tree.file("a/x.txt", "1");
    search("a");
    t_pathcache_fast *cache = path_getcache();
    // Each successful call hands back text that the caller frees with sysmem_freeptr.
    char *first = nullptr, *second = nullptr, *third = nullptr;
    ASSERT_EQ(pathcache_fast_getfoldersignature(cache, tree.id("a"), &first), 0);
    // Taking the folder out and adding it again indexes it afresh. With nothing changed on disk
    // the signature must come out the same.
    pathcache_fast_removefolder(cache, tree.id("a"));
    pathcache_fast_addfolder(cache, tree.id("a"));
    pathcache_fast_getfoldersignature(cache, tree.id("a"), &second);
    EXPECT_STREQ(first, second);
    EXPECT_EQ(strlen(first), 32u);
    // The file keeps its name but grows from one byte to two, so a signature made from names alone
    // would not change.
    tree.file("a/x.txt", "12");
    pathcache_fast_removefolder(cache, tree.id("a"));
    pathcache_fast_addfolder(cache, tree.id("a"));
    pathcache_fast_getfoldersignature(cache, tree.id("a"), &third);
    EXPECT_STRNE(first, third);
    sysmem_freeptr(first);
    sysmem_freeptr(second);
    sysmem_freeptr(third);
    char *none = nullptr;
    // The default folder is not among the cache's folders, so it has no signature.
    EXPECT_EQ(pathcache_fast_getfoldersignature(cache, tree.id("default"), &none), -1);
}

TEST_F(Locate, UserFilesAreIndexedAndRemembered)
{
    tree.file("mine/solo.kivpat", "{}");
    tree.file("a/inpath.kivpat", "{}");
    search("a");
    std::string solo = full("mine/solo.kivpat");
    EXPECT_EQ(path_addfiletosearchpath(gensym(solo.c_str())), 0);
    // The folder "mine" was not added to the search path; the one file was indexed by itself.
    EXPECT_EQ(find_docs("solo").path, tree.id("mine"));
    EXPECT_EQ(read_file(filepaths_json()), "{\n\t\"filepaths\" : [ \"" + solo + "\" ]\n}\n");
    // A file whose folder is indexed already is not remembered.
    EXPECT_EQ(path_addfiletosearchpath(gensym(full("a/inpath.kivpat").c_str())), 0);
    EXPECT_EQ(read_file(filepaths_json()).find("inpath"), std::string::npos);
    // The file was not remembered, so there is nothing to remove: the call answers -1 and the
    // index entry made through its folder stays.
    EXPECT_EQ(path_removefilefromsearchpath(gensym(full("a/inpath.kivpat").c_str())), -1);
    EXPECT_EQ(find_docs("inpath").result, 0);

    // Removal has to undo both halves: the index entry, checked by the failed lookup, and the line
    // in the settings file.
    EXPECT_EQ(path_removefilefromsearchpath(gensym(solo.c_str())), 0);
    EXPECT_NE(find_docs("solo").result, 0);
    EXPECT_EQ(read_file(filepaths_json()), "{\n\t\"filepaths\" : [  ]\n}\n");

    atom names[2];
    atom_setsym(names, gensym(solo.c_str()));
    atom_setsym(names + 1, gensym(full("mine/none.kivpat").c_str()));
    // One of the two names does not exist on disk, and the answer counts the files added, so 1 and
    // not 2.
    EXPECT_EQ(path_addfiles(2, names), 1);
    path_removepath(tree.id("a"));
    t_pathcache_fast *cache = path_getcache();
    // Takes the file out of the index but not out of the settings, which lets the reload below
    // show that the remembered list alone brings it back.
    pathcache_fast_removefile(cache, "solo.kivpat", tree.id("mine"));
    EXPECT_NE(find_docs("solo").result, 0);
    EXPECT_EQ(path_loadfilepaths(), 1);
    EXPECT_EQ(find_docs("solo").path, tree.id("mine"));
}

TEST_F(Locate, AbsolutePathsOfFoundFiles)
{
    tree.file("a/foo.kivpat", "{}");
    search("a");
    symbol *out = nullptr;
    EXPECT_EQ(path_absolutepath(&out, gensym("foo"), docs, ndocs), 0);
    EXPECT_STREQ(out->name, full("a/foo.kivpat").c_str());
    // With no types given, a name can also match a folder on the search path, and the answer is
    // that folder's path.
    EXPECT_EQ(path_absolutepath(&out, gensym("a"), nullptr, 0), 0);
    EXPECT_STREQ(out->name, full("a").c_str());
    EXPECT_EQ(path_absolutepath(&out, gensym("Root:/no/such/dir/x"), nullptr, 0), 1);
}

TEST_F(Locate, AliasesAreFollowedToTheirTargets)
{
    tree.file("target/real.kivpat", "{}");
    // The folder "target" is not on the search path, so the lookup can reach it through the link
    // alone. It reports the target's folder and name, not those of the link.
    fs::create_symlink(tree.root / "target/real.kivpat", tree.root / "default/alias.kivpat");
    Found f = find("alias.kivpat");
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.path, tree.id("target"));
    EXPECT_EQ(f.name, "real.kivpat");
    // The link itself exists in the default folder, but its target does not, and that counts as a
    // miss.
    fs::create_symlink(tree.root / "target/missing.kivpat", tree.root / "default/broken.kivpat");
    EXPECT_NE(find("broken.kivpat").result, 0);
}

// The cache start-up builds watches its folders only after a while, so a
// folder that changes before its watch begins is walked again when it does.
TEST_F(Locate, TheStartUpCacheCatchesUpOnChangesBeforeItsWatchesBegin)
{
    tree.dir("a");
    search("a", 1);
    path_buildcache();
    tree.file("a/early/one.kivpat", "{}");
    for (const char *sub : {"a/early", "a/late"}) {
        // The second folder is made after the wait for the first one, so the two changes reach the
        // cache at different times: one made right after the build, one later.
        if (!strcmp(sub, "a/late"))
            tree.file("a/late/two.kivpat", "{}");
        bool found = false;
        // Waits at most 100 times 50 ms, about 5 seconds for each folder, and stops as soon as the
        // folder has a link. The queue is run on each pass to let pending work happen.
        for (int i = 0; i < 100 && !found; i++) {
            usleep(50 * 1000);
            sched_dequeue();
            found = path_topathlink(tree.id(sub)) != nullptr;
        }
        EXPECT_TRUE(found) << sub;
    }
    EXPECT_EQ(find_docs("one").path, tree.id("a/early"));
    EXPECT_EQ(find_docs("two").path, tree.id("a/late"));
}

TEST_F(Locate, TheFolderWatcherBringsNewSubfoldersIn)
{
    tree.dir("a");
    search("a", 1);
    // Written after the folder was added and with no notice sent by the test, so the change has to
    // be picked up from the disk.
    tree.file("a/fresh/new.kivpat", "{}");
    bool found = false;
    for (int i = 0; i < 100 && !found; i++) {
        usleep(50 * 1000);
        sched_dequeue();
        found = find_docs("new").result == 0;
    }
    EXPECT_TRUE(found);
    EXPECT_NE(path_topathlink(tree.id("a/fresh")), nullptr);
}

// The search path's cache as start-up leaves it, to be built on its first
// use: what a run finds must not depend on when that use comes. The phase
// runs as a program of its own, started with a remembered file in its
// settings; the folders' tree lies beside them.
namespace {

// Both phases build their paths through this, so parent and child agree on where the folders lie.
fs::path later_tree(const fs::path &home) { return home / "tree"; }

std::string slurp_log(const fs::path &p) { return read_file(p); }

}  // namespace

TEST(StartUpCache, IsBuiltOnFirstUseAsStartUpWouldHaveBuiltIt)
{
    kivtest::TempTree home;
    const fs::path tree = later_tree(home.root);
    home.file("tree/mine/same.kivpat", "{}");
    home.file("tree/late/same.kivpat", "{}");
    home.file("tree/late/other.kivpat", "{}");
    fs::path json = home.root / "config" / "Orvane" / "Kiv 7" / "kivfilepaths.json";
    // The settings must be in place before the child starts, because it reads them at start-up.
    // They remember same.kivpat in "mine", while "late" holds another file of that name.
    home.file("config/Orvane/Kiv 7/kivfilepaths.json",
              "{\n\t\"filepaths\" : [ \"Root:" + (tree / "mine" / "same.kivpat").string() +
                  "\" ]\n}\n");
    // The child is this very test program, found through Linux's /proc.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    fs::path log = home.root / "phase.log";
    // The variable hands the child its home. The test it runs is disabled so that ordinary runs
    // pass it by, hence the flag that allows disabled tests.
    std::string command = "KIV_TEST_SHARED_HOME='" + home.root.string() + "' '" + self +
                          "' --gtest_also_run_disabled_tests"
                          " --gtest_filter='StartUpCache.DISABLED_FirstUse' > '" +
                          log.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << slurp_log(log);
    // A filter that matches no test can also end with status 0, so the log must show that one test
    // really ran and passed.
    EXPECT_NE(slurp_log(log).find("[  PASSED  ] 1 test."), std::string::npos) << slurp_log(log);
}

TEST(StartUpCache, DISABLED_FirstUse)
{
    const char *shared = std::getenv("KIV_TEST_SHARED_HOME");
    ASSERT_NE(shared, nullptr);
    const fs::path tree = later_tree(shared);
    auto id = [&](const char *rel) {
        short out = 0;
        path_fromnativefolder((tree / rel).c_str(), &out);
        return out;
    };
    // The ids of the folders start-up put on the list, in list order, noted before the list is
    // changed.
    std::vector<short> listed;
    for (t_pathlink *p = g_path_pathlist_search; p; p = p->next)
        listed.push_back(p->id);
    // The checks need one folder that stays and another that leaves.
    ASSERT_GE(listed.size(), 2u);
    // Before the first use: one start-up folder leaves the list, one joins.
    path_remove(&g_path_pathlist_search, listed.back(), 0);
    path_addpath(id("late"), 0, 0);

    // This first use builds the cache, so it must come after both changes to the list.
    t_pathcache_fast *cache = path_getcache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(pathcache_fast_hasfolder(cache, listed.front()), 1);
    EXPECT_EQ(pathcache_fast_hasfolder(cache, listed.back()), 0);
    EXPECT_EQ(pathcache_fast_hasfolder(cache, id("late")), 1);
    // Remembering a file indexes that file, not the folder around it.
    EXPECT_EQ(pathcache_fast_hasfolder(cache, id("mine")), 0);
    // The remembered file was indexed at start-up, before the folder that
    // joined later, so its copy of the name is the one found.
    t_fourcc docs[TYPELIST_SIZE];
    short ndocs = 0;
    typelist_make(docs, TYPELIST_DOCUMENTS, &ndocs);
    for (const auto &[name, folder] :
         {std::pair<const char *, const char *>{"same", "mine"}, {"other", "late"}}) {
        char buf[KIV_PATH_MAX];
        snprintf(buf, sizeof buf, "%s", name);
        short path = 0;
        t_fourcc type = 0;
        // Asks the cache itself. "same" exists in "mine" and in "late" and must come from "mine";
        // "other" exists in "late" alone and shows that the added folder was indexed too.
        EXPECT_EQ(pathcache_fast_locatefile_noentry(cache, buf, &path, &type, docs, ndocs), 0)
            << name;
        EXPECT_EQ(path, id(folder)) << name;
    }
}
