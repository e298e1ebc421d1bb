// Projects: names relative to a project folder, the document's keys and its
// round trip through the project folder, the places a project refuses, the
// open-projects registry, items and their categories, search folders, and
// files found project first.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jsonfile.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns the call's status into text so a table can compare one string. A failure reads "<fail>",
// which matches no expected path, and the uninitialised buffer is not read.
std::string relative_text(const fs::path &base, const fs::path &target)
{
    char out[2048];
    if (path_torelativepath(base.c_str(), target.c_str(), out) != 0)
        return "<fail>";
    return out;
}

TEST(ProjectRelativePath, TargetsRelativeToAFolder)
{
    kivtest::TempTree tree;
    tree.dir("proj/media");
    tree.dir("other/deep");
    tree.file("proj/a.txt");
    // Targets are written relative to the tree, and the base is proj throughout. "other" lies
    // beside proj, so its path climbs one step and comes down again as "../other", while what lies
    // inside proj starts with "./".
    struct Case {
        const char *target;
        const char *expected;
    } cases[] = {
        {"proj", "."},         {"proj/media", "./media"},       {"proj/a.txt", "./a.txt"},
        {"other", "../other"}, {"other/deep", "../other/deep"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(relative_text(tree.root / "proj", tree.root / c.target), c.expected) << c.target;
    // A base that is a file stands for its folder.
    EXPECT_EQ(relative_text(tree.root / "proj/a.txt", tree.root / "proj/media"), "./media");
}

TEST(ProjectRelativePath, TextsResolveSegmentBySegment)
{
    kivtest::TempTree tree;
    tree.file("proj/media/x.wav");
    tree.file("proj/b.txt");
    tree.file("side/c.txt");
    // The base is passed as a folder id here, not as text as in path_torelativepath, so the two
    // helpers do not take the same kind of argument.
    short base = tree.id("proj");
    // Traced from proj, "./media/../b.txt" stays, goes down into media, comes back up to proj and
    // leaves b.txt as the file. A last segment that is a folder, as in "./media", belongs to the
    // folder result and not to the file name. Backslashes separate segments just as slashes do.
    struct Case {
        const char *text;
        const char *folder;  // relative to the tree
        const char *file;
    } cases[] = {
        {"./media/x.wav", "proj/media", "x.wav"},
        {"media/x.wav", "proj/media", "x.wav"},
        {"./media/../b.txt", "proj", "b.txt"},  // ".." pops only the segment before it
        {"../side/c.txt", "side", "c.txt"},
        {"..\\side\\c.txt", "side", "c.txt"},
        {".", "proj", ""},
        {"..", "", ""},
        {"./media", "proj/media", ""},
    };
    for (const Case &c : cases) {
        // The name starts as "?", which no case expects, so a call that reports success without
        // writing the name fails the comparison below.
        char file[KIV_PATH_MAX] = "?";
        short folder = 0;
        ASSERT_EQ(path_fromrelativepath(base, c.text, file, &folder), 0) << c.text;
        EXPECT_EQ(folder, tree.id(c.folder)) << c.text;
        EXPECT_STREQ(file, c.file) << c.text;
    }
    char file[KIV_PATH_MAX];
    short folder = 0;
    EXPECT_NE(path_fromrelativepath(base, "", file, &folder), 0);
}

// From p/s to p/q/r the path climbs to p and goes down again, giving "../q/r". Resolving that text
// from the same base must lead back to the folder it was made from.
TEST(ProjectRelativePath, RoundTripThroughBothHelpers)
{
    kivtest::TempTree tree;
    tree.file("p/q/r/file.txt");
    tree.dir("p/s");
    char rel[2048];
    ASSERT_EQ(path_torelativepath((tree.root / "p/s").c_str(), (tree.root / "p/q/r").c_str(), rel),
              0);
    EXPECT_STREQ(rel, "../q/r");
    char file[KIV_PATH_MAX];
    short folder = 0;
    ASSERT_EQ(path_fromrelativepath(tree.id("p/s"), rel, file, &folder), 0);
    EXPECT_EQ(folder, tree.id("p/q/r"));
}

// A project folder "Song" inside a fresh tree, its document written by hand.
class Project : public ::testing::Test
{
protected:
    // Frees the projects still listed in made, while the tree holding their folders exists. A test
    // that closes a project itself must go through forget, or keep the project out of made, or it
    // would be freed twice.
    void TearDown() override
    {
        for (object *p : made)
            object_free(p);
    }
    // A refused project comes back null and is not listed, so tests of refusals need no cleanup.
    // With flags left at 0 the project writes its document as it changes, and the tests that
    // reopen a project rely on that.
    object *make(const char *name, const std::string &folder, long flags = 0)
    {
        object *p = project_new(gensym(name), tree.id(folder), flags);
        if (p)
            made.push_back(p);
        return p;
    }
    void forget(object *p)
    {
        // The pointer leaves the list before the object is freed, so TearDown cannot reach it
        // again. Tests use this to close a project and then reopen it from its document alone.
        made.erase(std::remove(made.begin(), made.end(), p), made.end());
        object_free(p);
    }
    // A project whose one patcher, main.kivpat, saved sub.kivpat as its
    // dependency; null when it could not be made or take the patcher.
    object *with_dependent_patcher()
    {
        // The dependency lies in a subfolder while main.kivpat's cache gives just its name, so the
        // project has to search below its own folder to find it.
        tree.file("Song/lib/sub.kivpat", "{\"patcher\":{}}");
        tree.file("Song/main.kivpat", "{\"patcher\":{\"dependency_cache\":[{\"name\":"
                                      "\"sub.kivpat\",\"type\":\"JSON\"}]}}");
        object *p = make("Song", "Song", PROJECT_FLAG_NOSAVE);
        // 1 means a new item was made; a name the project already holds gives 0. On failure the
        // project stays in made, so returning null here leaks nothing.
        if (p && project_add_file(p, "main.kivpat", tree.id("Song"), -1, nullptr) != 1)
            return nullptr;
        return p;
    }
    // Returns the keys in the dictionary's own order, because the tests compare sequences and not
    // sets. The names are copied into strings and so outlast the dictionary, which callers often
    // free soon after.
    static std::vector<std::string> keys(t_dictionary *d)
    {
        long n = 0;
        symbol **k = nullptr;
        dictionary_getkeys_ordered(d, &n, &k);
        std::vector<std::string> out;
        for (long i = 0; i < n; i++)
            out.push_back(k[i]->name);
        // The key array was allocated for this caller, but the symbols it points to were not, so
        // just the array is freed.
        if (k)
            sysmem_freeptr(k);
        return out;
    }
    // The result is borrowed from d: the tests free the outer dictionary alone and must be done
    // with the inner one by then.
    static t_dictionary *sub(t_dictionary *d, const char *key)
    {
        object *o = nullptr;
        dictionary_getdictionary(d, gensym(key), &o);
        return (t_dictionary *)o;
    }
    // Looks a name up through the project. local is read and written: 1 on entry prefers the
    // project's file and 0 the system's, and on return it tells whether the file came from the
    // project. Reset it before the next call if the preference matters.
    long locate(object *p, const char *name, long *local, std::string *found = nullptr,
                short *where = nullptr)
    {
        // The search may rewrite the name, as when "abc.pat" comes back as "abc.kivpat", so it
        // works on a copy of the caller's literal. The copy is handed back through found whether
        // or not the search succeeds.
        char buf[KIV_PATH_MAX];
        snprintf(buf, sizeof buf, "%s", name);
        short path = 0;
        t_fourcc type = 0;
        long r = project_locatefile_flags(p, buf, &path, &type, nullptr, 0, local, 0);
        if (found)
            *found = buf;
        if (where)
            *where = path;
        return r;
    }

    // The kinds the init files give audio files and scripts.
    static void register_kinds()
    {
        // The last argument is the kind, and the kind decides the category: drum.wav is expected
        // under "media" and c.js under "code". Tests that check those categories must register the
        // kinds before they add the files.
        fileformat_add(gensym(".wav"), gensym("WAVE"), 0, gensym("WAVE audio"),
                       gensym("audiofile"));
        fileformat_add(gensym(".js"), gensym("TEXT"), 0, gensym("Script"), gensym("javascript"));
    }

    // Removed after TearDown has closed the listed projects, so a project that writes to its
    // folder while closing still finds it there.
    kivtest::TempTree tree;
    // Projects that TearDown has to free. A pointer may be listed once at most.
    std::vector<object *> made;
};

TEST_F(Project, NewProjectWritesEveryKeyInOrderAndEmptyParts)
{
    tree.dir("Song");
    object *p = make("Song", "Song");
    ASSERT_NE(p, nullptr);
    t_dictionary *d = project_serialize(p);
    ASSERT_NE(d, nullptr);
    // The comparison is of ordered lists, so a key that moves in the document fails here as surely
    // as a missing one.
    EXPECT_EQ(keys(d),
              (std::vector<std::string>{"name", "version", "creationdate", "modificationdate",
                                        "viewrect", "autoorganize", "hideprojectwindow",
                                        "showdependencies", "autolocalize", "contents", "layout",
                                        "searchpath", "detailsvisible", "akvdtype", "readonly"}));
    // The key list above shows that these three parts are present, so what is checked now is that
    // a new project leaves them empty.
    EXPECT_TRUE(keys(sub(d, "contents")).empty());
    EXPECT_TRUE(keys(sub(d, "layout")).empty());
    EXPECT_TRUE(keys(sub(d, "searchpath")).empty());  // its own folder is never written
    object_free(d);
}

TEST_F(Project, SavedProjectReopensWithItemsFoldersAndDates)
{
    tree.file("Song/patchers/main.kivpat", "{\"patcher\":{\"boxes\":[]}}");
    tree.file("Song/media/drum.wav", "RIFF");
    // Must come before drum.wav is added, or the file would not have the kind that puts it under
    // "media" in the reopened document.
    register_kinds();
    tree.file("Extra/notes.txt", "n");
    object *p = make("Song", "Song");
    ASSERT_NE(p, nullptr);
    long flags = 0;
    EXPECT_EQ(project_add_file(p, "main.kivpat", tree.id("Song/patchers"), -1, &flags), 1);
    EXPECT_TRUE(flags & PROJECT_ITEM_TOPLEVEL);  // the first patcher opens with the project
    EXPECT_EQ(project_add_file(p, "drum.wav", tree.id("Song/media"), -1, nullptr), 1);
    // Adding a file that is already held gives 0 and makes no second item, which is why the
    // reopened project counts 2 and not 3.
    EXPECT_EQ(project_add_file(p, "main.kivpat", tree.id("Song/patchers"), -1, nullptr), 0);
    // The third argument makes the folder recursive, and the -1 names no particular slot. Extra
    // lies outside the project folder, so nothing but this entry leads the project to notes.txt.
    ASSERT_EQ(project_searchpath_doadd(p, gensym((tree.root / "Extra").c_str()), 1, -1, 1,
                                       gensym("extra")),
              0);
    t_dictionary *before = project_serialize(p);
    int64_t created = 0;
    // The date is noted before closing, so that the reopened project can be shown to have read it
    // and not stamped a new one.
    dictionary_getlong(before, gensym("creationdate"), &created);
    object_free(before);
    // Every change was written to the document; no explicit save is needed.
    ASSERT_TRUE(fs::exists(tree.root / "Song/Song.kivproj"));
    // Closes the project first, since a project still open could answer from memory and prove
    // nothing about the document.
    forget(p);

    object *again = make("Song", "Song");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(project_getitemcount(again), 2);
    // The names match although the case differs. 0 means the name is taken and 1 that it is free,
    // and for a taken name flags receives the item's flags.
    EXPECT_EQ(project_itemname_is_unique(again, "MAIN.kivpat", &flags), 0);
    EXPECT_TRUE(flags & PROJECT_ITEM_TOPLEVEL);
    t_dictionary *d = project_serialize(again);
    EXPECT_EQ(keys(sub(d, "contents")), (std::vector<std::string>{"patchers", "media"}));
    t_dictionary *search = sub(d, "searchpath");
    // Entries in the document count from "0" without the project's own folder. Extra is therefore
    // "0" here, though "listsearchpath" would show it in slot 1, after the project's folder.
    ASSERT_EQ(keys(search), std::vector<std::string>{"0"});
    const char *rel = nullptr;
    dictionary_getstring(sub(search, "0"), gensym("projectrelativepath"), &rel);
    // Song and Extra are siblings, so the saved path climbs out of Song once. Saved this way, the
    // entry still holds when both folders move together.
    EXPECT_STREQ(rel, "../Extra");
    int64_t reread = 0;
    dictionary_getlong(d, gensym("creationdate"), &reread);
    EXPECT_EQ(reread, created);
    object_free(d);
    std::string found;
    long local = 1;
    EXPECT_EQ(locate(again, "notes.txt", &local, &found), 0);  // the extra folder came back
}

TEST_F(Project, DocumentRulesOnReading)
{
    tree.dir("Song");
    object *p = make("Song", "Song");
    ASSERT_NE(p, nullptr);
    // A document that does not mention readonly is read as read-only, and an explicit 0 turns that
    // off. Both are read into the same project, so the second case also shows that an earlier 1
    // does not stick.
    struct Case {
        const char *json;
        int64_t readonly;
    } cases[] = {{"{\"name\":\"Song\"}", 1}, {"{\"name\":\"Song\",\"readonly\":0}", 0}};
    for (const Case &c : cases) {
        t_dictionary *d = nullptr;
        fs::path f = tree.file("doc.json", c.json);
        ASSERT_EQ(dictionary_read("doc.json", tree.id(), &d), 0);
        project_deserialize(p, d);
        object_free(d);
        t_dictionary *out = project_serialize(p);
        // Starts at a value neither case expects, so a missing key cannot pass for a 0.
        int64_t ro = -1;
        dictionary_getlong(out, gensym("readonly"), &ro);
        EXPECT_EQ(ro, c.readonly) << c.json;
        object_free(out);
    }
    kivtest::ConsoleCapture console;
    // Built in memory with a name other than the project's. The mismatch must be reported, and
    // this document must bring no message about a newer version.
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("name"), gensym("Other"));
    dictionary_appendlong(d, gensym("version"), 2);
    project_deserialize(p, d);
    object_free(d);
    EXPECT_TRUE(console.contains("wrong name"));
    EXPECT_FALSE(console.contains("project Song created with a newer version of Kiv"));
}

// Names and paths read from a document are composed (NFC), so a name
// written decomposed finds the same file and project as the composed one.
TEST(ProjectDocumentText, ReadTextIsComposed)
{
    t_dictionary *d = dictionary_new();
    // The bytes CC 81 are the combining acute accent U+0301 after a plain e, and C3 A9 is the
    // single character U+00E9. Composing turns the eight bytes of this text into seven. The
    // escapes end where they should because l is not a hex digit.
    dictionary_appendstring(d, gensym("decomposed"), "Ame\xCC\x81lie");
    // Stored as a symbol where the other is a string: the reader has to accept both. Text with
    // nothing to compose comes back unchanged.
    dictionary_appendsym(d, gensym("plain"), gensym("plain"));
    struct Case {
        const char *key, *want;
    } cases[] = {{"decomposed", "Am\xC3\xA9lie"}, {"plain", "plain"}};
    for (const Case &c : cases) {
        // The text is a fresh allocation owned by the caller, so it is freed in each round and
        // does not depend on the dictionary's life.
        char *text = project_dictionary_getconformedstring(d, gensym(c.key));
        ASSERT_NE(text, nullptr) << c.key;
        EXPECT_STREQ(text, c.want);
        sysmem_freeptr(text);
    }
    // A missing key gives null, so callers must test the result before using or freeing it.
    EXPECT_EQ(project_dictionary_getconformedstring(d, gensym("missing")), nullptr);
    object_free(d);
}

TEST_F(Project, RefusedPlacesAndMissingNames)
{
    kivtest::ConsoleCapture console;
    // This folder lies inside the test's own tree, so bearing the name Desktop is enough to have
    // it refused.
    tree.dir("Desktop");
    EXPECT_EQ(make("Song", "Desktop"), nullptr);
    EXPECT_TRUE(console.contains("Please put the Song.kivproj file back in its original enclosing "
                                 "folder and try again."));
    // The home folder itself is refused too. It lies outside the tree, so it is turned into a
    // folder id here and project_new is called directly instead of through make.
    short home = 0;
    path_fromnativefolder(getenv("HOME"), &home);
    EXPECT_EQ(project_new(gensym("Song"), home, 0), nullptr);
    tree.dir("ok");
    EXPECT_EQ(make("", "ok"), nullptr);
    EXPECT_TRUE(
        console.contains("a project without a name is like a day without sunshine. fatal."));
}

TEST_F(Project, LoadingTheSameDocumentTwiceGivesOneProject)
{
    // Neither folder holds a Song.kivproj yet. project_load is still expected to give a project
    // for each of them.
    tree.dir("A/Song");
    tree.dir("B/Song");
    object *a = project_load("Song.kivproj", tree.id("A/Song"));
    object *again = project_load("Song.kivproj", tree.id("A/Song"));
    object *b = project_load("Song.kivproj", tree.id("B/Song"));
    ASSERT_NE(a, nullptr);
    // A document already open is answered with its open project. Name and folder together decide
    // what counts as the same document, so the equally named one under B gets a project of its
    // own.
    EXPECT_EQ(a, again);
    EXPECT_NE(a, b);
    // The count takes in whatever is open in the process, so it relies on earlier tests having
    // closed their projects.
    EXPECT_EQ(linklist_getsize(project_getopenprojects()), 2);
    // again is the same pointer as a, so it is not freed separately. These projects did not come
    // from make, so nothing else would free them, and closing must also take them off the open
    // list.
    object_free(a);
    object_free(b);
    EXPECT_EQ(linklist_getsize(project_getopenprojects()), 0);
}

TEST_F(Project, ItemsGoToTheCategoryOfTheirKind)
{
    tree.file("Song/a.kivpat", "{}");
    tree.file("Song/b.kivpat", "{}");
    tree.file("Song/c.js", "x");
    register_kinds();
    object *p = make("Song", "Song", PROJECT_FLAG_NOSAVE);
    ASSERT_NE(p, nullptr);
    long flags = 0;
    EXPECT_EQ(project_add_file(p, "a.kivpat", tree.id("Song"), -1, &flags), 1);
    EXPECT_TRUE(flags & PROJECT_ITEM_TOPLEVEL);
    // flags still holds the first patcher's bits here, so the check below also shows that the call
    // overwrites the value and does not merely add bits to it.
    EXPECT_EQ(project_add_file(p, "b.kivpat", tree.id("Song"), -1, &flags), 1);
    EXPECT_FALSE(flags & PROJECT_ITEM_TOPLEVEL);  // only the first patcher
    EXPECT_EQ(project_add_file(p, "c.js", tree.id("Song"), -1, nullptr), 1);
    t_dictionary *contents = project_serialize_contents(p, 0);
    // A category appears once it has an item: this project has no audio file, so "media" is
    // absent.
    EXPECT_EQ(keys(contents), (std::vector<std::string>{"patchers", "code"}));
    EXPECT_EQ(keys(sub(contents, "patchers")), (std::vector<std::string>{"a.kivpat", "b.kivpat"}));
    object_free(contents);
    // Removal ignores case as lookup does, so "B.KIVPAT" takes away b.kivpat. Afterwards the name
    // is free again, and removing it a second time gives -1.
    EXPECT_EQ(project_remove_item(p, "B.KIVPAT"), 0);
    EXPECT_EQ(project_itemname_is_unique(p, "b.kivpat", nullptr), 1);
    EXPECT_EQ(project_remove_item(p, "b.kivpat"), -1);
}

// Entries of a saved dependency cache that are not dictionaries (a nested
// list, a number, a string) name nothing and are passed by; the one
// well-formed entry still makes its item.
TEST_F(Project, DependencyCacheEntriesThatAreNotDictionariesArePassedBy)
{
    tree.file("Song/lib/sub.kivpat", "{\"patcher\":{}}");
    // The odd entries include a list wrapping a well-formed dictionary for other.kivpat, and the
    // bare string "sub.kivpat". Neither may be unwrapped or taken as a name; the dictionary at the
    // end is what makes the item.
    tree.file("Song/main.kivpat",
              R"({"patcher":{"dependency_cache":[[{"name":"other.kivpat"}],[1,2],3,"sub.kivpat",
                 {"name":"sub.kivpat","type":"JSON"}]}})");
    object *p = make("Song", "Song", PROJECT_FLAG_NOSAVE);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(project_add_file(p, "main.kivpat", tree.id("Song"), -1, nullptr), 1);
    // One item for main.kivpat and one for sub.kivpat, which the bare string and the dictionary
    // both mention.
    EXPECT_EQ(project_getitemcount(p), 2);
    EXPECT_EQ(project_itemname_is_unique(p, "sub.kivpat", nullptr), 0);
    EXPECT_EQ(project_itemname_is_unique(p, "other.kivpat", nullptr), 1);
}

TEST_F(Project, DependencyCacheMakesImplicitItemsThatFollowTheirParent)
{
    object *p = with_dependent_patcher();
    ASSERT_NE(p, nullptr);
    long flags = 0;
    // The cache gave a bare name, and the file was found in Song/lib. The item is therefore held
    // but neither explicit, as nobody added it, nor missing.
    ASSERT_EQ(project_itemname_is_unique(p, "sub.kivpat", &flags), 0);
    EXPECT_FALSE(flags & PROJECT_ITEM_EXPLICIT);
    EXPECT_FALSE(flags & PROJECT_ITEM_MISSING);
    // Implicit items are not written to the document.
    t_dictionary *contents = project_serialize_contents(p, 0);
    // The document lists main.kivpat alone. Its dependency can be left out because it is gathered
    // again from the patcher's own cache.
    EXPECT_EQ(keys(sub(contents, "patchers")), std::vector<std::string>{"main.kivpat"});
    object_free(contents);
    // Including the dependency and then un-including it keeps it while its
    // parent needs it; removing the parent removes it.
    EXPECT_EQ(project_add_file(p, "sub.kivpat", tree.id("Song/lib"), -1, &flags), 0);
    EXPECT_TRUE(flags & PROJECT_ITEM_EXPLICIT);
    // Removing succeeds with 0 although the item stays, so a caller cannot take 0 to mean that the
    // name is now free.
    EXPECT_EQ(project_remove_item(p, "sub.kivpat"), 0);
    EXPECT_EQ(project_itemname_is_unique(p, "sub.kivpat", nullptr), 0);
    EXPECT_EQ(project_remove_item(p, "main.kivpat"), 0);
    EXPECT_EQ(project_itemname_is_unique(p, "sub.kivpat", nullptr), 1);
}

// Items made and held one record at a time: a record is located only when
// created (a missing file keeps the given kind), pinned records need their
// file, a held name cannot be added twice, and deleting a needed item only
// makes it implicit while deleting its parent takes it away.
TEST_F(Project, ItemRecordsAreMadeLocatedAddedAndRemoved)
{
    tree.file("Song/notes.txt", "x");
    object *p = with_dependent_patcher();
    ASSERT_NE(p, nullptr);

    // This call makes the record without searching for the file. The search waits until
    // project_locate_dataspec, which fills in the folder.
    t_project_dataspec *loose = project_init_dataspec(p, "notes.txt", nullptr, 1, 1, 0, 0);
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(project_dataspec_getflags(loose) & PROJECT_ITEM_MISSING);  // not looked for
    char name[KIV_PATH_MAX];
    short folder = 0;
    // local goes in as a preference for the project's files and comes back saying where the file
    // was found.
    long local = 1;
    ASSERT_EQ(project_locate_dataspec(p, loose, name, &folder, &local), 0);
    EXPECT_STREQ(name, "notes.txt");
    EXPECT_EQ(folder, tree.id("Song"));
    EXPECT_EQ(local, 1);  // found in the project's own folder
    // A record that was made but not added still belongs to the test, so it has to be freed here.
    project_free_dataspec(p, loose);

    // Unlike the call above, this one searches at once. Not finding the file is no failure: the
    // record is returned, marked missing, with the kind that was passed in.
    t_project_dataspec *missing = project_create_dataspec(p, "gone.kivpat", "patcher", 1, 1, 0, 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(project_dataspec_getflags(missing) & PROJECT_ITEM_MISSING);
    EXPECT_STREQ(project_dataspec_getkind(missing), "patcher");
    EXPECT_EQ(project_locate_dataspec(p, missing, name, &folder, &local), -1);
    EXPECT_EQ(project_add_dataspec(p, missing), 0);
    EXPECT_EQ(project_find_dataspec(p, "GONE.kivpat"), missing);
    EXPECT_EQ(project_add_dataspec(p, missing), -1);  // held already
    // A different record with the same name, so the refusal that follows rests on the name and not
    // on the pointer. A refused record is not taken over and must still be freed by its maker.
    t_project_dataspec *twin = project_init_dataspec(p, "gone.kivpat", nullptr, 1, 1, 0, 0);
    EXPECT_EQ(project_add_dataspec(p, twin), -1);  // the name is held
    project_free_dataspec(p, twin);
    // Freeing a record that the project holds also takes it out of the project, as the lookup by
    // name then shows.
    project_free_dataspec(p, missing);
    EXPECT_EQ(project_find_dataspec(p, "gone.kivpat"), nullptr);

    // A record tied to a folder is not made when its file is absent. That is stricter than
    // project_create_dataspec, which returned a record marked missing for gone.kivpat.
    EXPECT_EQ(project_create_dataspec_forfile(p, "nothere.txt", tree.id("Song"), 1, 1, 0,
                                              tree.id("Song")),
              nullptr);
    EXPECT_EQ(project_create_dataspec_forfile(p, "notes.txt", 5, 1, 1, 0, 0), nullptr);
    t_project_dataspec *pinned =
        project_create_dataspec_forfile(p, "notes.txt", tree.id("Song"), 1, 1, 0, tree.id("Song"));
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(project_dataspec_getfolder(pinned), tree.id("Song"));
    project_free_dataspec(p, pinned);

    // A linklist serves as the patcher here, since the call accepts it as an object. The record
    // gets PROJECT_EMBEDDED_FOLDER where a real folder id would be, so code that reads the folder
    // must expect that value.
    object *patcher = (object *)object_new(gensym("nobox"), gensym("linklist"));
    t_project_dataspec *own = project_create_dataspec_forjpatcher(p, patcher);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(project_dataspec_getfolder(own), PROJECT_EMBEDDED_FOLDER);
    EXPECT_EQ(project_dataspec_getflags(own) & 7, 7);  // top-level, explicit, local
    project_free_dataspec(p, own);
    object_free(patcher);

    // sub.kivpat is main.kivpat's dependency: included, then deleted without
    // the remove flag, it stays implicit; deleting main takes it too.
    t_project_dataspec *sub = project_find_dataspec(p, "sub.kivpat");
    t_project_dataspec *main = project_find_dataspec(p, "main.kivpat");
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(project_add_file(p, "sub.kivpat", tree.id("Song/lib"), -1, nullptr), 0);
    EXPECT_TRUE(project_dataspec_getflags(sub) & PROJECT_ITEM_EXPLICIT);
    project_delete_dataspec(p, sub, 0);
    EXPECT_EQ(project_find_dataspec(p, "sub.kivpat"), sub);
    EXPECT_FALSE(project_dataspec_getflags(sub) & PROJECT_ITEM_EXPLICIT);
    // Nothing needs sub.kivpat once main.kivpat is gone, and it is no longer explicit, so this one
    // call empties the project.
    project_delete_dataspec(p, main, 0);
    EXPECT_EQ(project_find_dataspec(p, "main.kivpat"), nullptr);
    EXPECT_EQ(project_find_dataspec(p, "sub.kivpat"), nullptr);
    EXPECT_EQ(project_getitemcount(p), 0);
}

TEST_F(Project, SearchFoldersKeepTheProjectFolderFirst)
{
    tree.dir("Song");
    tree.dir("X");
    object *p = make("Song", "Song", PROJECT_FLAG_NOSAVE);
    ASSERT_NE(p, nullptr);
    symbol *x = gensym((tree.root / "X").c_str());
    EXPECT_EQ(project_searchpath_doadd(p, x, 0, -1, 1, nullptr), 0);
    // Adding a folder that is already listed makes no second slot but takes on the new settings:
    // the listing below shows X as recursive, which the first call had left off.
    EXPECT_EQ(project_searchpath_doadd(p, x, 1, -1, 1, nullptr), 0);  // one slot, moved
    // A folder that does not exist is refused with -1 and takes up no slot.
    EXPECT_EQ(
        project_searchpath_doadd(p, gensym((tree.root / "nothing").c_str()), 0, -1, 1, nullptr),
        -1);
    kivtest::ConsoleCapture console;
    object_method(p, gensym("removesearchpath"), 0L);  // slot 0 is the project's own
    object_method(p, gensym("listsearchpath"));
    auto lines = console.texts();
    // Two lines prove three things at once: the repeated X made no second slot, the missing folder
    // made none, and removing slot 0 was ignored.
    ASSERT_EQ(lines.size(), 2u);
    // In a listed line e tells whether the folder is enabled and r whether its subfolders are
    // searched too.
    EXPECT_EQ(lines[1], "1: " + std::string(x->name) + " (e: 1, r: 1)");
}

TEST_F(Project, AnswersEveryMessageAndCommandOfItsProtocol)
{
    tree.dir("Song");
    object *p = make("Song", "Song", PROJECT_FLAG_NOSAVE);
    ASSERT_NE(p, nullptr);
    // These names are looked up and not sent, so the loop proves that a method exists and nothing
    // about what it does. A message that is renamed or dropped fails here with its name.
    const char *const messages[] = {"add",
                                    "addfolder",
                                    "update",
                                    "getdefaultpath",
                                    "locatefile",
                                    "addsearchpath",
                                    "removesearchpath",
                                    "listsearchpath",
                                    "reordersearchpath",
                                    "recursivesearchpath",
                                    "enablesearchpath",
                                    "addtoplevelpatcher",
                                    "setfilewantsglobal",
                                    "filewantsglobal",
                                    "updatecommand",
                                    "getsearchpath",
                                    "exportakvd_internal",
                                    "exportakvdenable_internal",
                                    "inspector_title",
                                    "inspector_customize",
                                    "inspector_rect",
                                    "notify",
                                    "vis",
                                    "unvis",
                                    "buildtohandle",
                                    "filechanged",
                                    "deleteitem",
                                    "getfoldername",
                                    "getnumcategories",
                                    "getcategoryreference",
                                    "getnumitemsforcategory",
                                    "getitemincategory",
                                    "getcategoryheadername",
                                    "getcategoryheadericon",
                                    "categoryitemclicked",
                                    "headeritemclicked",
                                    "categoryitemdoubleclicked",
                                    "categoryitemselected",
                                    "headeritemselected",
                                    "getitempathname",
                                    "regenerate_cacheselection",
                                    "regenerate_restoreselection",
                                    "linkaction",
                                    "candropfiles",
                                    "dropfiles",
                                    "item_acceptsdrag",
                                    "item_dragdrop",
                                    "getdragdescription",
                                    "getcontextualmenu",
                                    "contextualmenuresult",
                                    "getheadercontextualmenu",
                                    "headercontextualmenuresult",
                                    "pathslot_getname",
                                    "pathslot_listpaths",
                                    "addfile",
                                    "addfilename",
                                    "addfiletype",
                                    "addpathname",
                                    "copyfolder",
                                    "makefolder",
                                    "serialize",
                                    "deserialize",
                                    "parentpatcher_changed",
                                    "releaseresources",
                                    "setakvdtype",
                                    "getakvdtype",
                                    "getcoverimage",
                                    "showprojectfolder",
                                    "showprojectinspector",
                                    "projectsearchpaths",
                                    "showopenactions",
                                    "consolidate",
                                    "snapshot",
                                    "deconsolidate",
                                    "savecoll",
                                    "exportakvd",
                                    "choosecoverimage",
                                    "addnewfile",
                                    "addexistingfile",
                                    "showitemdetails",
                                    "reloadproject"};
    for (const char *m : messages)
        EXPECT_NE(object_getmethod(p, gensym(m)), nullptr) << m;

    symbol *title = nullptr;
    // The answers to this message and the next ones come back through pointers the caller passes,
    // so the variables must have the exact types the methods write.
    object_method(p, gensym("inspector_title"), &title);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->name, "Project Inspector");
    double x = 0, y = 0, w = 0, h = 0;
    // Just the size is checked; the position the method writes is left open.
    object_method(p, gensym("inspector_rect"), &x, &y, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 280);
    char folder[KIV_PATH_MAX] = "";
    object_method(p, gensym("getfoldername"), folder);
    EXPECT_STREQ(folder, "Song");
    // A method's result comes back as a pointer-sized value. It goes through intptr_t first and is
    // then narrowed to the short a folder id is kept in.
    EXPECT_EQ((short)(intptr_t)object_method(p, gensym("getdefaultpath")),
              project_get_defaultpath(p));
    EXPECT_EQ((intptr_t)object_method(p, gensym("buildtohandle")), 0);
}

// The list after each edit, as "listsearchpath" posts it.
TEST_F(Project, SearchFoldersAreReorderedEnabledAndMadeRecursiveButTheOwnStays)
{
    tree.dir("Song");
    tree.dir("A");
    // Makes B and the folder inside it, which is needed to tell a recursive entry from a plain
    // one.
    tree.dir("B/inner");
    object *p = make("Song", "Song", PROJECT_FLAG_NOSAVE);
    ASSERT_NE(p, nullptr);
    const std::string a = (tree.root / "A").string(), b = (tree.root / "B").string();
    ASSERT_EQ(project_searchpath_doadd(p, gensym(a.c_str()), 0, -1, 1, nullptr), 0);
    ASSERT_EQ(project_searchpath_doadd(p, gensym(b.c_str()), 0, -1, 1, nullptr), 0);
    // A new capture for each call keeps earlier listings out of the result. The line for slot 0 is
    // dropped, so what remains starts at slot 1.
    auto listed = [&] {
        kivtest::ConsoleCapture console;
        object_method(p, gensym("listsearchpath"));
        std::vector<std::string> lines = console.texts();
        if (!lines.empty())
            lines.erase(lines.begin());  // the project's own folder
        return lines;
    };
    // Sends a message with its two numbers as atoms: the slot first, then the new slot or the
    // on/off value.
    auto call2 = [&](const char *m, long i, long j) {
        atom args[2];
        atom_setlong(args, i);
        atom_setlong(args + 1, j);
        object_method_typed(p, gensym(m), 2, args, nullptr);
    };
    // Slot 2, which is B, moves to slot 1 and pushes A down, so the list turns from A, B into B,
    // A.
    call2("reordersearchpath", 2, 1);
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"1: " + b + " (e: 1, r: 0)", "2: " + a + " (e: 1, r: 0)"}));
    call2("reordersearchpath", 1, 0);  // below 1: to the end
    // Slots are numbered as they stand after the move above, which put A back in slot 1 and B in
    // slot 2. So A is the one switched off and B the one made recursive.
    call2("enablesearchpath", 1, 0);
    call2("recursivesearchpath", 2, 1);
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"1: " + a + " (e: 0, r: 0)", "2: " + b + " (e: 1, r: 1)"}));
    call2("enablesearchpath", 0, 0);  // the project's own folder stays on
    // Moving the project's own folder is ignored as well: the listing must still begin with Song,
    // enabled and recursive.
    call2("reordersearchpath", 0, 2);
    {
        kivtest::ConsoleCapture console;
        object_method(p, gensym("listsearchpath"));
        ASSERT_FALSE(console.texts().empty());
        EXPECT_NE(console.texts()[0].find("(e: 1, r: 1)"), std::string::npos);
        EXPECT_NE(console.texts()[0].find("Song"), std::string::npos);
    }

    // Each enabled folder once, a recursive one with its subfolders; the
    // disabled A is left out.
    long count = 0;
    short *folders = nullptr;
    // The count comes back both as the result and through the pointer. The array is allocated for
    // the caller, so it is copied into a vector before being freed.
    long n = (long)(intptr_t)object_method(p, gensym("getsearchpath"), &count, &folders);
    ASSERT_EQ(n, count);
    std::vector<short> got(folders, folders + count);
    sysmem_freeptr(folders);
    // The order follows the slots: the project's folder first, then B with its subfolder right
    // behind it. Song is recursive as well but has nothing below it.
    EXPECT_EQ(got, (std::vector<short>{tree.id("Song"), tree.id("B"), tree.id("B/inner")}));
}

TEST_F(Project, AddFolderTakesInEveryFileBelowIt)
{
    tree.dir("Song");
    // Drop lies beside Song and not inside it, so files from outside the project folder can become
    // items too.
    tree.file("Drop/one.kivpat", "{\"patcher\":{}}");
    tree.file("Drop/deeper/notes.txt", "text");
    // What lies in a .git folder must not be taken in. "config" appears nowhere else in the tree,
    // so finding that name free later shows the folder was skipped.
    tree.file("Drop/.git/config", "x");
    object *p = make("Song", "Song", PROJECT_FLAG_NOSAVE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((intptr_t)object_method(p, gensym("addfolder"), (void *)(intptr_t)tree.id("Drop")),
              1);
    EXPECT_EQ(project_itemname_is_unique(p, "one.kivpat", nullptr), 0);
    EXPECT_EQ(project_itemname_is_unique(p, "notes.txt", nullptr), 0);
    EXPECT_EQ(project_itemname_is_unique(p, "config", nullptr), 1);
}

TEST_F(Project, FilesAreFoundProjectFirst)
{
    // The same name exists in the project and on the search path, so the folder that comes back
    // tells which search won.
    tree.file("Song/media/loop.txt", "project");
    tree.file("Song/abc.kivpat", "{}");
    tree.file("Global/loop.txt", "global");
    tree.file("Global/onlyglobal.txt", "global");
    // The default folder is pointed at an empty one of the test's own, so that what it would
    // otherwise hold cannot answer these searches.
    path_setdefault(tree.id(tree.dir("default").filename().string()), 0);
    path_addpath(tree.id("Global"), 0, 0);
    object *p = make("Song", "Song", PROJECT_FLAG_NOSAVE);
    ASSERT_NE(p, nullptr);
    short where = 0;
    long local = 1;
    ASSERT_EQ(locate(p, "loop.txt", &local, nullptr, &where), 0);
    EXPECT_EQ(where, tree.id("Song/media"));
    EXPECT_EQ(local, 1);
    local = 0;  // the system's version
    ASSERT_EQ(locate(p, "loop.txt", &local, nullptr, &where), 0);
    EXPECT_EQ(where, tree.id("Global"));
    // The last call left 0 here, which would ask for the system's version first. Set back to 1,
    // the project is preferred, has no such file, and the search falls through to Global and
    // reports 0.
    local = 1;
    ASSERT_EQ(locate(p, "onlyglobal.txt", &local, nullptr, &where), 0);
    EXPECT_EQ(local, 0);
    std::string found;
    // local is still 0 from the call before. A file that exists in the project alone is thus found
    // even when the system's version is preferred.
    ASSERT_EQ(locate(p, "abc.pat", &local, &found), 0);  // an older name finds the newer file
    EXPECT_EQ(found, "abc.kivpat");
    // A failed search must leave the name as it was given, so that a caller can still report it.
    ASSERT_NE(locate(p, "nowhere.txt", &local, &found), 0);
    EXPECT_EQ(found, "nowhere.txt");

    // The system's search asks the project of the current event.
    char name[KIV_PATH_MAX] = "loop.txt";
    t_fourcc type = 0;
    // No event is under way, so the system's search knows of no project and takes the file from
    // Global. The same call inside the event context below finds the project's file instead.
    ASSERT_EQ(locatefile_extended(name, &where, &type, nullptr, 0), 0);
    EXPECT_EQ(where, tree.id("Global"));
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, 0, p);
    EXPECT_EQ(event_getproject(), p);
    ASSERT_EQ(locatefile_extended(name, &where, &type, nullptr, 0), 0);
    EXPECT_EQ(where, tree.id("Song/media"));
    // The context has to be closed again, or searches made later in the process would still go
    // through this project, even after it is freed.
    eventcontext_end();
    EXPECT_EQ(event_getproject(), nullptr);
}

}  // namespace

namespace {

TEST_F(Project, ACloneKeepsEverySearchFolder)
{
    tree.dir("Song");
    tree.file("Extra/a.txt");
    tree.file("More/b.txt");
    object *p = make("Song", "Song");
    ASSERT_NE(p, nullptr);
    for (const char *f : {"Extra", "More"})
        ASSERT_EQ(project_searchpath_doadd(p, gensym((tree.root / f).c_str()), 0, -1, 1, nullptr),
                  0);
    // The clone is given a parent folder and makes its own folder there, named after the copy. Its
    // document is named after the copy too, and the original's document must not come along.
    object *copy = project_clone(p, gensym("Copy"), tree.id());
    ASSERT_NE(copy, nullptr);
    // Listed by hand because the clone did not come from make; TearDown then frees it with the
    // original.
    made.push_back(copy);
    EXPECT_TRUE(fs::exists(tree.root / "Copy/Copy.kivproj"));
    EXPECT_FALSE(fs::exists(tree.root / "Copy/Song.kivproj"));
    t_dictionary *d = project_serialize(copy);
    EXPECT_EQ(keys(sub(d, "searchpath")), (std::vector<std::string>{"0", "1"}));
    object_free(d);
    long local = 1;
    // Both files lie outside the two project folders, so the copy can reach them only through the
    // search folders it took over.
    EXPECT_EQ(locate(copy, "a.txt", &local), 0);
    EXPECT_EQ(locate(copy, "b.txt", &local), 0);
    // An existing folder of that name makes cloning fail with null. project_newatpath behaves
    // differently and picks the next free name.
    EXPECT_EQ(project_clone(p, gensym("Copy"), tree.id()), nullptr);  // the name is taken
}

// Without replace an existing folder keeps its files and the project takes
// the next free name; with it, a plain folder of that name goes first, but
// a link, the folder behind it and another project's folder never do.
TEST_F(Project, ANewProjectFolderReplacesOnlyAPlainFolderOfItsName)
{
    // keptfile tells whether the file put in place beforehand must survive. expected is the name
    // the project ends up with, both in the buffer and on disk.
    struct Case {
        const char *what;
        long replace;
        const char *expected;
        bool keptfile;
    };
    // With a plain folder in the way, replace 0 leaves it alone and makes Song-1, while replace 1
    // deletes it along with keep.txt and uses Song. In the other two cases replace is 1 and must
    // still give way.
    const Case cases[] = {
        {"plain", 0, "Song-1", true},
        {"plain", 1, "Song", false},
        {"project", 1, "Song-1", true},
        {"link", 1, "Song-1", true},
    };
    for (const Case &c : cases) {
        // A new tree for each case, because a Song-1 left over from one case would push the next
        // to another name.
        kivtest::TempTree where;
        fs::path kept;
        if (!strcmp(c.what, "link")) {
            // The file to be kept sits behind the link and not under Parent, so the check also
            // covers deleting through the link into the folder it points to.
            kept = where.file("Elsewhere/keep.txt", "mine");
            where.dir("Parent");
            fs::create_directory_symlink(where.root / "Elsewhere", where.root / "Parent/Song");
        } else {
            kept = where.file("Parent/Song/keep.txt", "mine");
            // A document with another name is what marks the folder as belonging to another
            // project.
            if (!strcmp(c.what, "project"))
                where.file("Parent/Song/Other.kivproj", "{}");
        }
        kivtest::ConsoleCapture console;
        // Read and written: the wanted name goes in, and the name really used comes out, for
        // example "Song-1". It therefore has to be a full-size buffer and not a literal.
        char chosen[KIV_PATH_MAX] = "Song";
        object *p = project_newatpath(chosen, where.id("Parent"), PROJECT_FLAG_NOSAVE, c.replace);
        ASSERT_NE(p, nullptr) << c.what;
        made.push_back(p);
        EXPECT_STREQ(chosen, c.expected) << c.what << " " << c.replace;
        EXPECT_EQ(fs::exists(kept), c.keptfile) << c.what << " " << c.replace;
        // Both sides are truth values, so this checks that the message appears when the name was
        // changed and also that it stays away when "Song" could be used.
        EXPECT_EQ(
            console.contains("The project Song already exists. Using the name Song-1 instead"),
            strcmp(c.expected, "Song") != 0)
            << c.what;
        EXPECT_TRUE(fs::is_directory(where.root / "Parent" / c.expected));
        // Closes the project while its folder still exists, since the tree of this round is
        // removed at the end of the loop body.
        forget(p);
    }
}

TEST_F(Project, SavecollBuildsTheCollectiveOfTheTopLevelPatcher)
{
    tree.file("Song/patchers/main.kivpat",
              "{\"patcher\":{\"fileversion\":1,\"rect\":[0.0,0.0,200.0,200.0],\"boxes\":[],"
              "\"lines\":[]}}");
    object *p = make("Song", "Song", PROJECT_FLAG_NOSAVE);
    ASSERT_NE(p, nullptr);
    kivtest::ConsoleCapture console;
    EXPECT_EQ((long)(intptr_t)object_method(p, gensym("savecoll")), -1);  // nothing to build yet
    // The first patcher added becomes top-level, and that is the one the next "savecoll" builds
    // from. The same message gave -1 a moment ago, when the project was empty.
    EXPECT_EQ(project_add_file(p, "main.kivpat", tree.id("Song/patchers"), -1, nullptr), 1);
    EXPECT_EQ((long)(intptr_t)object_method(p, gensym("savecoll")), 0);
    // The collective takes the project's name and is written to the project's own folder.
    EXPECT_TRUE(fs::exists(tree.root / "Song/Song.kvf"));
}

// Each attribute reads back what was set (or what the project keeps, for
// those no one may set), and a setting reaches the document.
TEST_F(Project, AttributesSetTheProjectsSettingsAndTheDocument)
{
    tree.dir("Song");
    object *p = make("Song", "Song");
    ASSERT_NE(p, nullptr);
    // The expected value of the filepath attribute, which must keep naming the project's own
    // document whatever is set.
    const std::string doc = (tree.root / "Song/Song.kivproj").string();
    struct Case {
        const char *attr;
        atom value;
        const char *reads;  // a symbol's text, or null for a number
        int64_t number;     // the number read back
        const char *key;    // the document's key, or null when it has none
        int64_t written;    // its number, for a number
    };
    auto lng = [](int64_t v) {
        atom a;
        atom_setlong(&a, v);
        return a;
    };
    auto sym = [](const char *v) {
        atom a;
        atom_setsym(&a, gensym(v));
        return a;
    };
    // On/off settings are reduced to 0 or 1, so autolocalize set to 5 reads back 1. A device type
    // out of range, such as 7, falls back to 0. name, pluginvol and filepath ignore what is set.
    // The cases share one project, so browsertext, set after readonly, shows that readonly does
    // not keep later settings from being written.
    const Case cases[] = {
        {"autoorganize", lng(1), nullptr, 1, "autoorganize", 1},
        {"hideprojectwindow", lng(1), nullptr, 1, "hideprojectwindow", 1},
        {"autolocalize", lng(5), nullptr, 1, "autolocalize", 1},
        {"readonly", lng(1), nullptr, 1, "readonly", 1},
        {"browsertext", sym("drums and bass"), "drums and bass", 0, "browsertext", 0},
        // The device type is chosen by index and written as its code.
        {"akvdtype", lng(2), nullptr, 2, "akvdtype", (int64_t)FOUR_CHAR_CODE('m', 'm', 'm', 'm')},
        {"akvdtype", lng(7), nullptr, 0, "akvdtype", 0},
        {"name", sym("Other"), "Song", 0, nullptr, 0},
        {"pluginvol", lng(7), nullptr, 0, nullptr, 0},
        {"filepath", sym("/elsewhere"), doc.c_str(), 0, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attr);
        // The setter takes a pointer to a changeable atom and the table is const, so a copy is
        // passed.
        atom v = c.value;
        object_attr_setvalueof(p, gensym(c.attr), 1, &v);
        if (c.reads)
            EXPECT_STREQ(object_attr_getsym(p, gensym(c.attr))->name, c.reads);
        else
            EXPECT_EQ(object_attr_getlong(p, gensym(c.attr)), c.number);
        if (!c.key)
            continue;
        // The document is read from disk anew after each setting and no save is asked for, so this
        // proves that the setting itself wrote the file.
        t_dictionary *d = nullptr;
        ASSERT_EQ(dictionary_read("Song.kivproj", tree.id("Song"), &d), 0);
        if (c.reads) {
            const char *text = nullptr;
            dictionary_getstring(d, gensym(c.key), &text);
            EXPECT_STREQ(text, c.reads);
        } else {
            // Starts at -1 so that a key missing from the document fails and does not pass for a
            // 0.
            int64_t n = -1;
            dictionary_getlong(d, gensym(c.key), &n);
            EXPECT_EQ(n, c.written);
        }
        object_free(d);
    }
    // The last device type tried was 7, which fell back to 0, and for that type the code is 0 as
    // well.
    EXPECT_EQ((t_fourcc)(intptr_t)object_method(p, gensym("getakvdtype")), 0u);
    // The device type's code comes back as its index from the document.
    atom audio = lng(1);
    // Index 1 is written to the document as a code, so the reopened project must map the code back
    // to get 1 again.
    object_attr_setvalueof(p, gensym("akvdtype"), 1, &audio);
    forget(p);
    object *again = make("Song", "Song");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(object_attr_getlong(again, gensym("akvdtype")), 1);
    // This was set early in the loop, so it has lived through the later settings as well as
    // through closing and reopening.
    EXPECT_STREQ(object_attr_getsym(again, gensym("browsertext"))->name, "drums and bass");
}

TEST_F(Project, ShowDependenciesOffDropsImplicitItemsAndOnGathersThemAgain)
{
    object *p = with_dependent_patcher();
    ASSERT_NE(p, nullptr);
    // Repeated values are deliberate: setting 0 twice must not drop a further item, and setting 1
    // twice must not add sub.kivpat again. The step from 0 to 1 has to bring back an item that was
    // really gone.
    struct Step {
        int64_t set;
        long items;  // main.kivpat and, while dependencies show, sub.kivpat
    } steps[] = {{1, 2}, {0, 1}, {0, 1}, {1, 2}, {1, 2}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.set);
        object_attr_setlong(p, gensym("showdependencies"), s.set);
        EXPECT_EQ(object_attr_getlong(p, gensym("showdependencies")), s.set);
        EXPECT_EQ(project_getitemcount(p), s.items);
    }
}

// A folder becomes the default folder's place: its subfolder of the kind's
// name, or the folder itself when it already has that name.
TEST(DefaultFolders, AFolderOfTheDefaultNameIsTheDefaultFolderItself)
{
    kivtest::TempTree tree;
    // The default folders are shared by the whole process, so both are noted here, indexed by
    // kind, and put back at the end for the tests that follow.
    char before[2][KIV_PATH_MAX] = {"", ""};
    for (long devices : {0, 1})
        ASSERT_EQ(project_getdefaultpotentialpath(before[devices], devices), 0);
    // "Music" gets a Projects folder inside it, while "Projects" is used as it is. The name "Kiv 6
    // Projects" is also accepted as it stands for kind 0, but for kind 1 it is an ordinary folder
    // and gets "Kiv for Tarsk Devices" inside it.
    const struct {
        const char *given;
        long devices;
        const char *made;
    } cases[] = {
        {"Music", 0, "Music/Projects"},
        {"Projects", 0, "Projects"},
        {"Old/Kiv 6 Projects", 0, "Old/Kiv 6 Projects"},
        {"Studio", 1, "Studio/Kiv for Tarsk Devices"},
        {"Kiv for Tarsk Devices", 1, "Kiv for Tarsk Devices"},
        {"Devices/Kiv 6 Projects", 1, "Devices/Kiv 6 Projects/Kiv for Tarsk Devices"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        tree.dir(c.given);
        // The result is the id of the folder actually used, which may be the subfolder and not the
        // one passed in. It exists on disk by the time the call returns.
        const short made = project_setdefaultpath(tree.id(c.given), c.devices);
        ASSERT_TRUE(fs::is_directory(tree.root / c.made));
        EXPECT_EQ(made, tree.id(c.made));
        char now[KIV_PATH_MAX] = "";
        ASSERT_EQ(project_getdefaultpotentialpath(now, c.devices), 0);
        // Only the end is compared, so the stored text may carry something in front of the native
        // path.
        EXPECT_TRUE(std::string(now).ends_with(tree.root.string() + "/" + c.made)) << now;
    }
    EXPECT_EQ(project_setdefaultpath(0, 0), 0);
    for (long devices : {0, 1})
        project_setdefaultpotentialpath(before[devices], devices);
}

// At quit the default folder goes when nothing was put in it and stays
// when something was; a project needing it afterwards makes it again.
TEST(DefaultFolders, AnEmptyDefaultFolderGoesAtQuit)
{
    kivtest::TempTree tree;
    char before[KIV_PATH_MAX] = "";
    ASSERT_EQ(project_getdefaultpotentialpath(before, 0), 0);
    for (const char *parent : {"Empty", "Used"}) {
        SCOPED_TRACE(parent);
        const bool used = !strcmp(parent, "Used");
        tree.dir(parent);
        // This names the parent and makes nothing yet. The Projects folder inside it appears when
        // project_get_defaultpath is asked for it on the next line.
        project_setdefaultpotentialpath((tree.root / parent).string().c_str(), 0);
        ASSERT_NE(project_get_defaultpath(nullptr), 0);
        const fs::path folder = tree.root / parent / "Projects";
        ASSERT_TRUE(fs::is_directory(folder));
        // The file lies one level further down, so the folder counts as used even though it
        // directly contains just another folder.
        if (used)
            tree.file(std::string(parent) + "/Projects/Song/Song.kivproj", "{}");
        // Runs in the middle of the process and once per round, so it must leave things in a state
        // where the default folder can be asked for again.
        project_shutdown();
        EXPECT_EQ(fs::exists(folder), used);
        // In the empty case the folder has just been deleted, so an id remembered from before
        // would not do: the folder must be made anew.
        EXPECT_NE(project_get_defaultpath(nullptr), 0);
        EXPECT_TRUE(fs::is_directory(folder));
    }
    project_setdefaultpotentialpath(before, 0);
}

}  // namespace

// A downloaded project naming 30,000 items (each one missing, so each is
// looked for on the search path) loads the bound's number and says so.
TEST_F(Project, AProjectOfTooManyItemsLoadsTheBoundsNumber)
{
    tree.dir("Big");
    std::string items;
    // Writes entries such as "missing0.kivpat": {"kind": "patcher"}, with a comma before each but
    // the first. The names differ, so none is turned away as a duplicate and the bound alone
    // limits the count.
    for (int i = 0; i < 30000; i++)
        items += std::string(i ? ", " : "") + "\"missing" + std::to_string(i) +
                 ".kivpat\": {\"kind\": \"patcher\"}";
    tree.file("Big/Big.kivproj",
              "{\"name\": \"Big\", \"contents\": {\"patchers\": {" + items + "}}}");
    // Started before loading, because the message is posted while the document is being read.
    kivtest::ConsoleCapture console;
    object *p = project_load("Big.kivproj", tree.id("Big"));
    ASSERT_NE(p, nullptr);
    // The bound follows the "loadlimit" setting (10,000 items by default),
    // which another test may have lowered.
    long bound = -1;
    // Takes the number from the first message that fits. A line that does not fit puts bound back
    // to -1, so if the message never came, the check below fails and prints what the console held.
    for (const std::string &t : console.texts())
        if (bound < 0 &&
            sscanf(t.c_str(), "project Big: holds more than %ld items; the rest are not loaded",
                   &bound) != 1)
            bound = -1;
    EXPECT_GT(bound, 0) << ::testing::PrintToString(console.texts());
    EXPECT_LE(bound, 10000);
    // The number announced must be the number really held, whatever the limit is set to at the
    // time.
    EXPECT_EQ(project_getitemcount(p), bound);
    // Loaded directly and not through make, so it is not in made and has to be freed here.
    object_free(p);
}
