// The browser's snippet actions through the "kiv" messages: names from a
// message never leave the snippet folder, a package's snippet is never
// changed or deleted, a delete happens only after the question, a duplicate
// that was written reports success, and an edit never writes over another
// snippet.

#include "kiv/atom.h"
#include "kiv/categoryowner.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/linklist.h"
#include "kiv/fileops.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"
#include "kiv/symbol.h"
#include "kiv/sysalert.h"
#include "probes/probes.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path user_snippets()
{
    snippets_createfolder();
    char native[2048];
    short folder = 0;
    path_getpath(path_userkivfolder(), "Snippets", &folder);
    path_tonativefolder(folder, native, sizeof native);
    return native;
}

void write_snippet(const fs::path &folder, const std::string &name)
{
    fs::create_directories(folder);
    std::ofstream(folder / (name + ".kivsnip"))
        << "{\"patcher\": {\"snippetinfo\": {\"name\": \"" << name << "\"}, \"boxes\": []}}";
    short path = 0;
    path_fromnativefolder(folder.c_str(), &path);
    kivdb_addfile((name + ".kivsnip").c_str(), path);
}

// Sends the action for the snippet named by id (when not 0) or name; the
// answer stored as "error".
long action(const char *message, const std::string &name, long id = 0)
{
    t_dictionary *request = dictionary_new();
    t_dictionary *snippet = dictionary_new();
    dictionary_appendstring(snippet, gensym("name"), name.c_str());
    if (id)
        dictionary_appendlong(snippet, gensym("id"), id);
    dictionary_appenddictionary(request, gensym("snippet"), (object *)snippet);
    atom a;
    atom_setobj(&a, request);
    object_method_typed(gensym("kiv")->thing, gensym(message), 1, &a, nullptr);
    int64_t err = 99;
    dictionary_getlong(request, gensym("error"), &err);
    object_free(request);
    return (long)err;
}

// A snippet of the user's own and one a package ships, both in the database.
struct TwoSnippets {
    explicit TwoSnippets(const std::string &own)
    {
        write_snippet(mine, own);
        write_snippet(package, "Shipped");
    }
    fs::path mine = user_snippets();
    kivtest::TempTree tree;
    fs::path package = tree.root / "packages" / "tools" / "snippets";
};

// The page's delete message removes a file of the user's own snippets (the
// page has asked already) and never one elsewhere.
TEST(Snippets, DeleteRemovesTheUsersOwnAndKeepsOtherFolders)
{
    TwoSnippets two("Keep Me");
    const fs::path &mine = two.mine, &package = two.package;

    EXPECT_EQ(action("snippet_delete", "Shipped"), -1);
    EXPECT_TRUE(fs::exists(package / "Shipped.kivsnip"));

    EXPECT_EQ(action("snippet_delete", "Keep Me"), 0);
    EXPECT_FALSE(fs::exists(mine / "Keep Me.kivsnip"));
    EXPECT_EQ(action("snippet_delete", "Keep Me"), -1);  // gone
}

// The browser a snippet row's menu asks for the row: the rows it was given.
struct FakeBrowser {
    object ob;
    std::vector<t_dictionary *> *rows;
};

void fakebrowser_getnthresult(FakeBrowser *x, long row, t_dictionary **out)
{
    *out = row >= 0 && row < (long)x->rows->size() ? (*x->rows)[(size_t)row] : nullptr;
}

FakeBrowser *fake_browser()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("snippets_test.browser", nullptr, nullptr, sizeof(FakeBrowser), nullptr, 0);
        class_addmethod(
            k, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fakebrowser_getnthresult)),
            "getnthresult", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = (FakeBrowser *)object_alloc(c);
    x->rows = new std::vector<t_dictionary *>;
    return x;
}

// The snippet browser's row as the browser keeps it: its file, name and folder.
t_dictionary *snippet_row(const std::string &file)
{
    object *result = nullptr;
    std::string sql = "SELECT _path FROM _things WHERE _filename = '" + file + "'";
    EXPECT_EQ(db_query_direct((object *)kivdb_getdb(), &result, sql.c_str()), 0);
    std::string path = result && db_result_numrecords(result) ? db_result_string(result, 0, 0) : "";
    if (result)
        object_free(result);
    t_dictionary *row = dictionary_new(), *metadata = dictionary_new();
    dictionary_appendsym(row, gensym("filename"), gensym(file.c_str()));
    dictionary_appendsym(row, gensym("displayname"),
                         gensym(file.substr(0, file.rfind('.')).c_str()));
    dictionary_appendstring(metadata, gensym("path"), path.c_str());
    dictionary_appenddictionary(row, gensym("metadata"), (object *)metadata);
    return row;
}

// The one item of a snippet row's menu names the row and removes its file,
// only after the user agrees, and never outside the user's snippets.
TEST(Snippets, BrowserRowMenuRemovesAfterAskingAndOnlyTheUsersOwn)
{
    TwoSnippets two("Riff");
    const fs::path &mine = two.mine, &package = two.package;
    object *owner = nullptr;
    categoryowner_get(gensym("browser_snippet"), gensym("box"), &owner);
    ASSERT_NE(owner, nullptr);
    FakeBrowser *browser = fake_browser();
    browser->rows->push_back(snippet_row("Riff.kivsnip"));
    browser->rows->push_back(snippet_row("Shipped.kivsnip"));
    object_method(owner, gensym("option_layout"), browser, nullptr, nullptr, nullptr);

    long count = 0;
    symbol **items = nullptr;
    object_method(owner, gensym("getcontextmenu"), (void *)0, &count, &items);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(items[0]->name, "Remove Riff");
    sysmem_freeptr(items);
    symbol *name = nullptr;
    object_method(owner, gensym("getname"), browser, (void *)0, gensym("Riff.kivsnip"), &name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(fs::path(name->name).filename(), "Riff.kivsnip");

    sysalert_answerprobe(1);  // "Cancel"
    object_method(owner, gensym("contextmenu"), (void *)0, (void *)0);
    EXPECT_TRUE(fs::exists(mine / "Riff.kivsnip"));
    sysalert_answerprobe(2);  // "Delete"
    object_method(owner, gensym("contextmenu"), (void *)1, (void *)0);
    EXPECT_TRUE(fs::exists(package / "Shipped.kivsnip"));
    object_method(owner, gensym("contextmenu"), (void *)0, (void *)0);
    EXPECT_FALSE(fs::exists(mine / "Riff.kivsnip"));
    sysalert_answerprobe(0);

    for (t_dictionary *row : *browser->rows)
        object_free(row);
    delete browser->rows;
    object_free(browser);
}

TEST(Snippets, DuplicateReportsTheWrittenCopy)
{
    fs::path mine = user_snippets();
    write_snippet(mine, "Loop");
    EXPECT_EQ(action("snippet_duplicate", "Loop"), 0);
    EXPECT_TRUE(fs::exists(mine / "Copy of Loop.kivsnip"));
    // A name that already starts with "Copy of " gets a free number, not a second prefix.
    EXPECT_EQ(action("snippet_duplicate", "Copy of Loop"), 0);
    EXPECT_TRUE(fs::exists(mine / "Copy of Loop 1.kivsnip"));
    EXPECT_EQ(action("snippet_duplicate", "No Such Snippet"), -1);
    // A copy just made is the user's own: it can be deleted at once.
    EXPECT_EQ(action("snippet_delete", "Copy of Loop 1"), 0);
    EXPECT_FALSE(fs::exists(mine / "Copy of Loop 1.kivsnip"));
}

TEST(Snippets, EditNeverOverwritesAnotherSnippet)
{
    fs::path mine = user_snippets();
    kivtest::TempTree tree;
    fs::path package = tree.root / "packages" / "tools" / "snippets";
    write_snippet(mine, "Arp");
    std::string before;
    std::getline(std::ifstream(mine / "Arp.kivsnip"), before);
    write_snippet(package, "Arp");
    // The package's "Arp" found by id would go to the user's folder: as "Arp 1".
    short path = 0;
    path_fromnativefolder(package.c_str(), &path);
    long id = kivdb_addfile("Arp.kivsnip", path);
    ASSERT_GT(id, 0);
    EXPECT_EQ(action("snippet_edit", "Arp", id), 0);
    EXPECT_TRUE(fs::exists(mine / "Arp 1.kivsnip"));
    std::string after;
    std::getline(std::ifstream(mine / "Arp.kivsnip"), after);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::exists(package / "Arp.kivsnip"));
}

TEST(Snippets, OpenCopiesAForeignSnippetInUnderItsOwnName)
{
    fs::path mine = user_snippets();
    kivtest::TempTree tree;
    fs::path package = tree.root / "packages" / "tools" / "snippets";
    write_snippet(mine, "Pad");
    write_snippet(package, "Pad");
    std::string before;
    std::getline(std::ifstream(mine / "Pad.kivsnip"), before);
    short path = 0;
    path_fromnativefolder(package.c_str(), &path);
    long id = kivdb_addfile("Pad.kivsnip", path);
    action("snippet_open", "Pad", id);
    // Whether a window can show it here or not, the user's own "Pad" stays.
    EXPECT_TRUE(fs::exists(mine / "Pad 1.kivsnip"));
    std::string after;
    std::getline(std::ifstream(mine / "Pad.kivsnip"), after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(action("snippet_open", "No Such Snippet"), -1);
}

TEST(Snippets, CopyNeedsAPatcher)
{
    fs::path mine = user_snippets();
    write_snippet(mine, "Riff");
    EXPECT_EQ(action("snippet_copy", "Riff"), 0);
    std::ofstream(mine / "Broken.kivsnip") << "{\"boxes\": []}";
    short path = 0;
    path_fromnativefolder(mine.c_str(), &path);
    kivdb_addfile("Broken.kivsnip", path);
    EXPECT_EQ(action("snippet_copy", "Broken"), -1);
    EXPECT_EQ(action("snippet_copy", "No Such Snippet"), -1);
}

TEST(Snippets, NamesFromMessagesStayInTheFolder)
{
    for (const char *name : {"../escape", "a/b", "..", ".hidden", "C:x", "a\\b", ""})
        EXPECT_EQ(snippet_nameisvalid(name), 0) << name;
    EXPECT_EQ(snippet_nameisvalid("Loop 2"), 1);
    EXPECT_EQ(snippet_nameisvalid("it's a loop"), 1);

    fs::path mine = user_snippets();
    write_snippet(mine, "Base");
    short path = 0;
    path_fromnativefolder(mine.c_str(), &path);
    long id = kivdb_addfile("Base.kivsnip", path);
    // Found by id, renamed by the request's "name": out of the folder is refused.
    EXPECT_EQ(action("snippet_edit", "../escape", id), -1);
    EXPECT_TRUE(fs::exists(mine / "Base.kivsnip"));
    EXPECT_FALSE(fs::exists(mine.parent_path() / "escape.kivsnip"));
}

}  // namespace

namespace {

void run(const std::string &sql)
{
    ASSERT_EQ(db_query_direct((object *)kivdb_getdb(), nullptr, sql.c_str()), 0) << sql;
}

std::string ootd_name()
{
    t_dictionary *d = dictionary_new();
    EXPECT_EQ(unibrowser_search_ootd(d), 0);
    const char *name = nullptr;
    dictionary_getstring(d, gensym("name"), &name);
    std::string found = name ? name : "";
    object_free(d);
    return found;
}

TEST(ObjectOfTheDay, EndsWithoutExamplesAndKeepsItsPickAllDay)
{
    // Objects with factory reference pages, none with an example yet.
    for (const char *name : {"metro", "line", "pack"})
        run(std::string("INSERT INTO _things (_name, _kind, _filename, _path, _native) VALUES ('") +
            name + "', 'object', NULL, 'OQZ:/objects', '/objects'), ('" + name + "', 'reffile', '" +
            name + ".kivref.xml', 'OQZ:/docs/refpages', '/docs')");
    run("UPDATE _things SET _package = 'Kiv' WHERE _kind IS 'reffile'");
    EXPECT_EQ(ootd_name(), "");

    kivtest::TempTree tree;
    for (const char *name : {"metro", "pack"})
        run(std::string("INSERT INTO _things (_name, _kind, _filename, _path, _native) VALUES ('") +
            name + " Example', 'snippetfile', '" + name +
            " Example.kivsnip', 'Root:" + tree.root.string() + "', '" + tree.root.string() + "')");
    std::string first = ootd_name();
    EXPECT_TRUE(first == "metro" || first == "pack") << first;
    EXPECT_EQ(ootd_name(), first);
    EXPECT_EQ(snippet_hasexample("metro"), 1);
    EXPECT_EQ(snippet_hasexample("line"), 0);
    EXPECT_EQ(snippet_hasexample("it's"), 0);
}

TEST(SnippetSearch, ByIdNameAndWords)
{
    fs::path mine = user_snippets();
    write_snippet(mine, "Pulse");
    write_snippet(mine, "Drum Loop");
    t_dictionary *results = dictionary_new();
    EXPECT_EQ(unibrowser_search_snippets_dosearch(0, "", results, 0), -1);
    EXPECT_EQ(unibrowser_search_snippets_dosearch(0, "pulse", results, 1), 0);
    EXPECT_EQ(dictionary_hasentry(results, gensym("Pulse.kivsnip")), 1);
    EXPECT_EQ(dictionary_hasentry(results, gensym("Drum Loop.kivsnip")), 0);
    object_free(results);
    results = dictionary_new();
    EXPECT_EQ(unibrowser_search_snippets_dosearch(0, "loop x'y", results, 0), 0);
    EXPECT_EQ(dictionary_hasentry(results, gensym("Drum Loop.kivsnip")), 1);
    object_free(results);
    results = dictionary_new();
    EXPECT_EQ(unibrowser_search_snippets_dosearch(0, "it's", results, 1), -1);
    object_free(results);
}

}  // namespace

namespace {

TEST(ObjectCollection, RecentTextsKeepTheirPlaceAndPersist)
{
    symbol *box = gensym("box"), *newobj = gensym("newobj"), *recent = gensym("recent");
    long count = -1;
    symbol **items = nullptr;
    objectcollection_getitems(box, gensym("neverseen"), recent, &count, &items);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(items, nullptr);
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(objectcollection_addtext(box, newobj, recent,
                                           gensym(("metro " + std::to_string(i)).c_str())),
                  0);
    EXPECT_EQ(objectcollection_addtext(box, newobj, recent, gensym("metro 5")), 0);
    EXPECT_EQ(objectcollection_addtext(box, newobj, recent, gensym("")), 0);
    // The 21st text takes the first place; the others stay where they were.
    EXPECT_NE(objectcollection_addtext(box, newobj, recent, gensym("line")), 0);
    objectcollection_getitems(box, newobj, recent, &count, &items);
    ASSERT_EQ(count, 20);
    EXPECT_STREQ(items[0]->name, "line");
    EXPECT_STREQ(items[1]->name, "metro 1");
    EXPECT_STREQ(items[19]->name, "metro 19");
    sysmem_freeptr(items);
    object *stored = nullptr;
    ASSERT_EQ(
        dictionary_getdictionary(simpleprefs_dictionary(), gensym("objectcollection"), &stored), 0);
    EXPECT_EQ(dictionary_hasentry((t_dictionary *)stored, gensym("box|newobj")), 1);
}

}  // namespace

namespace {

// A search term as an object: a term needs a value, a group holds a list,
// and outside callers reach the object of the day through its symbol.
TEST(SearchTermToken, TermsNeedAValueAndGroupsHoldAList)
{
    symbol *nobox = gensym("nobox"), *cls = gensym("searchterm_token");
    EXPECT_EQ(object_new(nobox, cls, (void *)1, nullptr, "tag", "", (void *)0), nullptr);
    EXPECT_EQ(object_new(nobox, cls, (void *)1, nullptr, "tag", nullptr, (void *)0), nullptr);
    auto *group = (object *)object_new(nobox, cls, (void *)0, nullptr, nullptr, nullptr, (void *)4);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(searchterm_tokenprobe(group, "leaf"), 0);
    EXPECT_EQ(searchterm_tokenprobe(group, "prefix"), 0);
    EXPECT_EQ(searchterm_tokenprobe(group, "children"), 0);
    EXPECT_EQ(searchterm_tokenprobe(group, "op"), 4);
    auto *term = (object *)object_new(nobox, cls, (void *)1, group, "tag", "drums", (void *)1);
    ASSERT_NE(term, nullptr);
    EXPECT_STREQ((const char *)searchterm_tokenprobe(term, "prefix"), "tag");
    EXPECT_STREQ((const char *)searchterm_tokenprobe(term, "value"), "drums");
    EXPECT_EQ(searchterm_tokenprobe(term, "parent"), (intptr_t)group);
    searchterm_tokenadopt(group, term);
    EXPECT_EQ(searchterm_tokenprobe(group, "children"), 1);

    EXPECT_EQ(searchterm_tokenmatchprobe(term, 1, nullptr), 1);
    EXPECT_EQ(searchterm_tokenmatchprobe(term, 1, "kind"), 0);
    EXPECT_EQ(searchterm_tokenmatchprobe(term, 1, "tag"), 1);
    EXPECT_EQ(searchterm_tokenmatchprobe(term, 0, nullptr), 0);
    object_free(group);  // and the term with it

    using ootd_fn = long (*)(t_dictionary *);
    object *bound = gensym("##unibrowser_search_ootd##")->thing;
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ((ootd_fn)(void *)bound, &unibrowser_search_ootd);
}

}  // namespace
