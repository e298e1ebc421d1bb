// The file database: the db_ layer over the "sqlite" class, the scan and the
// watches that fill "__kivdb__", and typed searches run against a fixture of
// rows whose names hold the characters SQL and LIKE treat specially.

#include "kiv/filedb.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/categoryowner.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

extern "C" long z_sysinit(long);

namespace {

// The file names a search found.
std::set<std::string> found(const char *text, long *err = nullptr)
{
    t_dictionary *results = dictionary_new();
    long e = unibrowser_search_dosearch(text, results);
    if (err)
        *err = e;
    std::set<std::string> names;
    object *rows = nullptr;
    if (e == 0 && dictionary_getatomarray(results, gensym("sqlresult"), &rows) == 0 && rows) {
        long n = 0;
        atom *atoms = nullptr;
        atomarray_getatoms((t_atomarray *)rows, &n, &atoms);
        for (long i = 0; i < n; ++i) {
            const char *name = nullptr;
            dictionary_getstring((t_dictionary *)atom_getobj(atoms + i), gensym("_filename"),
                                 &name);
            if (name)
                names.insert(name);
        }
    }
    object_free(results);
    return names;
}

void add_row(const char *filename, const char *kind, const char *tags = "")
{
    object *db = (object *)kivdb_getdb();
    ASSERT_NE(db, nullptr);
    // The test's own quoting: each value's single quotes doubled.
    auto q = [](std::string s) {
        for (size_t i = 0; (i = s.find('\'', i)) != std::string::npos; i += 2)
            s.insert(i, "'");
        return "'" + s + "'";
    };
    std::string name = filename;
    name = name.substr(0, name.find('.'));
    std::string sql = "INSERT INTO _things (_name, _kind, _filename, _path, _native, _tags) "
                      "VALUES (" +
                      q(name) + ", " + q(kind) + ", " + q(filename) + ", 'Root:/fixture', " +
                      "'/fixture', " + q(tags) + ")";
    ASSERT_EQ(db_query_direct(db, nullptr, sql.c_str()), 0) << sql;
}

class FileDbSearch : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const char *name : {"it's.kivpat", "its.kivpat", "50%.kivpat", "500.kivpat",
                                 "a_b.kivpat", "axb.kivpat", "\"_path\".kivpat", "_path.kivpat",
                                 "xpath.kivpat", "x' OR 1=1 --.kivpat", "loop.kivpat"})
            add_row(name, "patcher");
        add_row("drums.wav", "audiofile", "Ambient, drone");
        add_row("drone.mov", "moviefile", "ambient");
        add_row("ambient pad.wav", "audiofile", "Ambient, ambient");
    }
};

TEST_F(FileDbSearch, SpecialCharactersFindExactlyTheirRows)
{
    struct Case {
        const char *search;
        std::set<std::string> expected;
    } cases[] = {
        {"it's", {"it's.kivpat"}},
        {"50%", {"50%.kivpat"}},
        {"a_b", {"a_b.kivpat"}},
        {"\"_path\"", {"\"_path\".kivpat", "_path.kivpat"}},
        {"\"x' OR 1=1 --\"", {"x' OR 1=1 --.kivpat"}},
        {"x' OR 1=1 --", {"x' OR 1=1 --.kivpat"}},
        {"name:a_b", {"a_b.kivpat"}},
        {"path:50%", {}},
        {"kind:foo'bar", {}},
        {"package:it's", {}},
    };
    for (const Case &c : cases) {
        long err = 0;
        std::set<std::string> names = found(c.search, &err);
        EXPECT_EQ(err, 0) << c.search;
        EXPECT_EQ(names, c.expected) << c.search;
    }
}

TEST_F(FileDbSearch, KindsTagsAndOperators)
{
    EXPECT_EQ(found("kind:audio"), (std::set<std::string>{"drums.wav", "ambient pad.wav"}));
    EXPECT_EQ(found("kind:audio OR kind:video"),
              (std::set<std::string>{"drums.wav", "drone.mov", "ambient pad.wav"}));
    EXPECT_EQ(found("tag:drone"), std::set<std::string>{"drums.wav"});
    EXPECT_EQ(found("tag:ambient NOT kind:audio"), std::set<std::string>{"drone.mov"});
    // A leading NOT excludes; a top-level OR stays inside the search's own conditions.
    std::set<std::string> notloop = found("NOT loop");
    EXPECT_EQ(notloop.count("loop.kivpat"), 0u);
    EXPECT_GT(notloop.size(), 5u);
    EXPECT_EQ(found("loop OR drums"), (std::set<std::string>{"loop.kivpat", "drums.wav"}));
    long err = 0;
    found("factory:true", &err);
    EXPECT_EQ(err, -1);
    found("   ", &err);
    EXPECT_EQ(err, -1);
    // An empty group writes nothing, never "()".
    EXPECT_EQ(found("loop (foo:x bar:y)"), std::set<std::string>{"loop.kivpat"});
}

TEST_F(FileDbSearch, NormalizedTextAndElements)
{
    t_dictionary *results = dictionary_new();
    ASSERT_EQ(unibrowser_search_dosearch("kind:audio kind:video tag:x loop", results), 0);
    const char *optimized = nullptr;
    dictionary_getstring(results, gensym("optimized"), &optimized);
    ASSERT_NE(optimized, nullptr);
    EXPECT_STREQ(optimized, "kind:(video OR audio) tag:x loop");
    object *elements = nullptr;
    dictionary_getdictionary(results, gensym("elements"), &elements);
    ASSERT_NE(elements, nullptr);
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered((t_dictionary *)elements, &count, &keys);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(keys[0]->name, "kind");
    EXPECT_STREQ(keys[1]->name, "tags");
    EXPECT_STREQ(keys[2]->name, "other");
    dictionary_freekeys((t_dictionary *)elements, count, keys);
    object_free(results);
}

// A client reading a row's keys gets them in the order of the columns.
TEST_F(FileDbSearch, RowsKeepTheColumnsOrder)
{
    t_dictionary *results = dictionary_new();
    ASSERT_EQ(unibrowser_search_dosearch("loop", results), 0);
    object *rows = nullptr;
    ASSERT_EQ(dictionary_getatomarray(results, gensym("sqlresult"), &rows), 0);
    long n = 0;
    atom *atoms = nullptr;
    atomarray_getatoms((t_atomarray *)rows, &n, &atoms);
    ASSERT_EQ(n, 1);
    const std::vector<std::string> columns = {
        "_filename", "_kind", "_type", "_typedesc", "_added",   "_created", "_modified",
        "_tags",     "_path", "_name", "_desc",     "_package", "_icon"};
    auto *row = (t_dictionary *)atom_getobj(atoms);
    long count = 0;
    symbol **keys = nullptr;
    ASSERT_EQ(dictionary_getkeys(row, &count, &keys), 0);
    std::vector<std::string> got;
    for (long i = 0; i < count; i++)
        got.push_back(keys[i]->name);
    dictionary_freekeys(row, count, keys);
    EXPECT_EQ(got, columns);
    object_free(results);
}

TEST_F(FileDbSearch, AutocompleteNamesAndTags)
{
    t_dictionary *results = dictionary_new();
    EXPECT_EQ(unibrowser_search_autocomplete_dosearch(1, "am", results), 0);
    object *tags = nullptr;
    dictionary_getatomarray(results, gensym("sqlresult"), &tags);
    ASSERT_NE(tags, nullptr);
    std::set<std::string> seen;
    long n = 0;
    atom *atoms = nullptr;
    atomarray_getatoms((t_atomarray *)tags, &n, &atoms);
    for (long i = 0; i < n; ++i)
        seen.insert(atom_getsym(atoms + i)->name);
    // The tag texts as the records hold them, blank and case included.
    EXPECT_EQ(seen, (std::set<std::string>{"Ambient", " ambient"}));
    object_free(results);
    results = dictionary_new();
    EXPECT_EQ(unibrowser_search_autocomplete_dosearch(0, "it'", results), 0);
    object_free(results);
    results = dictionary_new();
    EXPECT_EQ(unibrowser_search_autocomplete_dosearch(7, "x", results), -1);
    EXPECT_EQ(unibrowser_search_autocomplete_dosearch(0, ",,", results), -1);
    object_free(results);
}

std::set<std::string> symbols_of(object *array)
{
    std::set<std::string> out;
    long n = 0;
    atom *atoms = nullptr;
    if (array)
        atomarray_getatoms((t_atomarray *)array, &n, &atoms);
    for (long i = 0; i < n; ++i)
        out.insert(atom_getsym(atoms + i)->name);
    return out;
}

// A collection term finds what the collection holds: the files of a list,
// what a saved search finds, the program's own "Patchers" search; its names
// complete in the search field.
TEST_F(FileDbSearch, CollectionsFindTheirFiles)
{
    t_dictionary *d = dictionary_fromjson(
        R"({"collections": [
              {"name": "Loop Set", "type": "filelist", "contents": ["drums.wav", "loop.kivpat"]},
              {"name": "Films", "type": "query", "contents": ["kind:video"]},
              {"name": "Ring", "type": "query", "contents": ["collection:Ring", "OR", "loop"]}]})");
    ASSERT_EQ(collection_updatefromdictionary(d), 0);
    object_free(d);
    const struct {
        const char *search;
        std::set<std::string> expected;
    } cases[] = {
        {"collection:\"Loop Set\"", {"drums.wav", "loop.kivpat"}},
        {"collection:\"Loop Set@user\"", {"drums.wav", "loop.kivpat"}},
        {"collection:Films", {"drone.mov"}},
        {"collection:\"Loop Set\" NOT collection:Films kind:audio", {"drums.wav"}},
        {"kind:audio NOT collection:\"Loop Set\"", {"ambient pad.wav"}},
        // A search that names itself ends, and finds what its other words find.
        {"collection:Ring", {"loop.kivpat"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(c.search), c.expected) << c.search;
    std::set<std::string> patchers = found("collection:Patchers");
    EXPECT_EQ(patchers.count("loop.kivpat"), 1u);
    EXPECT_EQ(patchers.count("drums.wav"), 0u);
    long err = 0;
    EXPECT_EQ(found("collection:Nowhere", &err), std::set<std::string>{});
    EXPECT_EQ(err, -1);

    const struct {
        const char *typed;
        std::set<std::string> user;
    } completions[] = {
        {"lo", {"Loop Set"}},
        {"set", {"Loop Set"}},
        {"pat@user", {"Patchers"}},
        {"kind:audio, fil", {"Films"}},
        {"zz", {}},
    };
    for (const auto &c : completions) {
        t_dictionary *results = dictionary_new();
        EXPECT_EQ(unibrowser_search_autocomplete_dosearch(2, c.typed, results), 1) << c.typed;
        object *names = nullptr;
        dictionary_getdictionary(results, gensym("sqlresult"), &names);
        ASSERT_NE(names, nullptr) << c.typed;
        object *user = nullptr;
        dictionary_getatomarray((t_dictionary *)names, gensym("collections"), &user);
        EXPECT_EQ(symbols_of(user), c.user) << c.typed;
        EXPECT_EQ(user != nullptr, !c.user.empty()) << c.typed;
        object_free(results);
    }
    for (const char *name : {"Loop Set", "Films", "Ring"})
        collection_deletenamed(name);
}

// The database lists every file the user has: its folder and files are the
// user's alone from the moment they exist.
TEST(FileDbLayer, TheDatabaseIsTheUsersAlone)
{
    ASSERT_NE(kivdb_getdb(), nullptr);
    const char *cache = std::getenv("XDG_CACHE_HOME");
    const std::string folder =
        (cache && *cache ? std::string(cache) : std::string(std::getenv("HOME")) + "/.cache") +
        "/kiv";
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The file the runs share, or this run's own when another run holds that.
    const std::string main = folder + "/kivdb-main.sqlite",
                      own = folder + "/kivdb-" + std::to_string((long)getpid()) + ".sqlite";
    EXPECT_TRUE(stat(main.c_str(), &st) == 0 || stat(own.c_str(), &st) == 0);
    for (const std::string &file :
         {main, main + "-wal", main + "-shm", own, own + "-wal", own + "-shm"})
        if (stat(file.c_str(), &st) == 0) {
            EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
        }
}

TEST(FileDbLayer, NullDatabaseAndOverrun)
{
    object *result = nullptr;
    EXPECT_EQ(db_query(nullptr, &result, "SELECT 1"), 0);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(db_query_direct(nullptr, &result, "SELECT 1"), -1);
    EXPECT_EQ(db_result_numrecords(nullptr), 0);
    EXPECT_EQ(db_result_string(nullptr, 0, 0), nullptr);

    object *db = nullptr;
    ASSERT_EQ(db_open(gensym("layertest"), nullptr, &db), 0);
    // "SELECT '" + x... + "'" of exactly 4095 bytes runs; one more is refused.
    std::string fill(4095 - 9, 'x');
    EXPECT_EQ(db_query(db, &result, "SELECT '%s'", fill.c_str()), 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(db_result_numrecords(result), 1);
    object_free(result);
    result = nullptr;
    kivtest::ConsoleCapture capture;
    fill += "x";
    EXPECT_EQ(db_query(db, &result, "SELECT '%s'", fill.c_str()), -1);
    EXPECT_EQ(result, nullptr);
    db_close(&db);
    EXPECT_EQ(db, nullptr);
}

TEST(FileDbLayer, TablesRowsAndDates)
{
    object *db = nullptr;
    ASSERT_EQ(db_open(gensym("tabletest"), nullptr, &db), 0);
    EXPECT_EQ(db_query_table_new(db, "things"), 0);
    EXPECT_EQ(db_query_table_new(db, "box"), 0);
    EXPECT_EQ(db_query_table_addcolumn(db, "things", "label", "TEXT", nullptr), 0);
    // A column that exists is refused quietly, and "log" comes back as it was.
    object_attr_setlong(db, gensym("log"), 1);
    EXPECT_NE(db_query_table_addcolumn(db, "things", "label", "TEXT", nullptr), 0);
    EXPECT_EQ(object_attr_getlong(db, gensym("log")), 1);
    object_attr_setlong(db, gensym("log"), 0);
    EXPECT_EQ(db_query(db, nullptr, "INSERT INTO things (label) VALUES ('42abc')"), 0);
    long id = 0;
    db_query_getlastinsertid(db, &id);
    EXPECT_EQ(id, 1);
    object *result = nullptr;
    ASSERT_EQ(db_query(db, &result, "SELECT thing_id, label, NULL FROM things"), 0);
    EXPECT_EQ(db_result_numfields(result), 3);
    EXPECT_STREQ(db_result_fieldname(result, 0), "thing_id");
    EXPECT_EQ(db_result_long(result, 0, 1), 42);
    EXPECT_EQ(db_result_long(result, 0, 2), 0);
    EXPECT_EQ(db_result_string(result, 0, 2), nullptr);
    EXPECT_NE(db_result_nextrecord(result), nullptr);
    EXPECT_EQ(db_result_nextrecord(result), nullptr);
    object_free(result);
    result = nullptr;
    EXPECT_EQ(db_query(db, &result, "SELECT box_id FROM box"), 0);
    EXPECT_EQ(db_result_numrecords(result), 0);
    object_free(result);

    object *view = nullptr;
    ASSERT_EQ(db_view_create(db, "SELECT label FROM things", &view), 0);
    object *rows = nullptr;
    EXPECT_EQ(db_view_getresult(view, &rows), 0);
    EXPECT_EQ(db_result_numrecords(rows), 1);
    db_view_remove(db, &view);
    EXPECT_EQ(view, nullptr);
    db_close(&db);

    char text[32];
    uint64_t seconds = 3'700'000'000ULL;
    EXPECT_EQ(db_util_datetostring(seconds, text), 19);
    uint64_t back = 0;
    EXPECT_EQ(db_util_stringtodate(text, &back), seconds);
    EXPECT_EQ(back, seconds);
}

TEST(FileDbLayer, OpenConvertsTheSystemsPathForms)
{
    kivtest::TempTree tree;
    object *db = nullptr;
    std::string file = (tree.root / "x.db").string();
    ASSERT_EQ(db_open(gensym("onfile"), ("Root:" + file).c_str(), &db), 0);
    EXPECT_STREQ(object_attr_getsym(db, gensym("filename"))->name, file.c_str());
    EXPECT_EQ(db_query_table_new(db, "things"), 0);
    // Opening into a handle that holds a database replaces it.
    ASSERT_EQ(db_open(gensym("onfile2"), nullptr, &db), 0);
    db_close(&db);
    EXPECT_TRUE(std::filesystem::exists(file));

    // The caller's buffer always comes back written, never as it was.
    char out[2048] = "leftover";
    kivdb_conformpath("", out);
    EXPECT_STREQ(out, "");
}

bool wait_for(const std::function<bool()> &done)
{
    // A generous bound: the watch answers in milliseconds, a loaded machine later.
    for (int i = 0; i < 3000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(FileDbScan, FindsFilesAndFollowsTheFolders)
{
    kivtest::TempTree tree;
    std::filesystem::create_directories(tree.root / "packages" / "mytools" / "help");
    std::ofstream(tree.root / "scanned_one.kivpat") << "{}";
    std::ofstream(tree.root / "packages" / "mytools" / "help" / "scanned_two.wav") << "RIFF";
    long before = kivdb_scancount();
    kivdb_watchfolder(tree.root.c_str());
    ASSERT_TRUE(wait_for([&] { return kivdb_scancount() > before; }));
    EXPECT_EQ(found("scanned_one"), std::set<std::string>{"scanned_one.kivpat"});
    EXPECT_EQ(found("package:mytools kind:audio"), std::set<std::string>{"scanned_two.wav"});

    // A file saved into a watched folder is found, a removed one goes.
    std::ofstream(tree.root / "packages" / "mytools" / "scanned_three.kivpat") << "{}";
    EXPECT_TRUE(wait_for([] { return found("scanned_three").size() == 1; }));
    std::filesystem::remove(tree.root / "scanned_one.kivpat");
    EXPECT_TRUE(wait_for([] { return found("scanned_one").empty(); }));
    kivdb_shutdown();
}

// A patcher file as the program saves one: its tags and its boxes, each box
// "class text".
std::string patcher_file(const std::string &tags, std::initializer_list<const char *> boxes,
                         const std::string &snippetinfo = "")
{
    std::string out = "{\n\t\"patcher\" : \t{\n\t\t\"fileversion\" : 1,\n\t\t\"tags\" : \"" + tags +
                      "\",\n\t\t\"boxes\" : [ ";
    bool first = true;
    for (std::string box : boxes) {
        size_t blank = box.find(' ');
        std::string cls = box.substr(0, blank),
                    text = blank == std::string::npos ? "" : box.substr(blank + 1);
        out += std::string(first ? "" : ", ") + "{ \"box\" : { \"kivclass\" : \"" + cls +
               "\", \"text\" : \"" + text + "\" } }";
        first = false;
    }
    out += " ]";
    if (!snippetinfo.empty())
        out += ",\n\t\t\"snippetinfo\" : " + snippetinfo;
    return out + "\n\t}\n}\n";
}

// The file names a fixed question of the Object Explorer answers, by its label.
std::set<std::string> query_kind(const char *label)
{
    t_linklist *kinds = nullptr;
    std::set<std::string> names;
    if (querykind_init(&kinds) != 0 || !kinds)
        return names;
    for (long i = 0, n = linklist_getsize(kinds); i < n; ++i) {
        auto *kind = (object *)linklist_getindex(kinds, i);
        symbol *shown = nullptr;
        object_method(kind, gensym("getlabel"), &shown);
        if (shown != gensym_tr(label))
            continue;
        long count = 0;
        symbol **files = nullptr, **fkinds = nullptr;
        object_method(kind, gensym("execute"), &count, &files, &fkinds);
        for (long r = 0; r < count; ++r)
            names.insert(files[r]->name);
        sysmem_freeptr(files);
        sysmem_freeptr(fkinds);
    }
    object_free(kinds);
    return names;
}

// The snippet file names a search by used object finds, with whether each
// is a code-generator snippet.
std::map<std::string, bool> snippets_using(const char *object_name)
{
    std::map<std::string, bool> out;
    t_dictionary *results = dictionary_new();
    if (unibrowser_search_snippets_dosearch(0, object_name, results, 1) == 0) {
        long count = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(results, &count, &keys);
        for (long i = 0; i < count; ++i) {
            object *info = nullptr;
            dictionary_getdictionary(results, keys[i], &info);
            out[keys[i]->name] =
                info && dictionary_hasentry((t_dictionary *)info, gensym("morlsnippet"));
        }
        dictionary_freekeys(results, count, keys);
    }
    object_free(results);
    return out;
}

// The snippet files the snippet browser of a patcher of that domain lists.
std::set<std::string> snippets_listed_for(const char *domain)
{
    std::set<std::string> names;
    object *owner = nullptr;
    categoryowner_get(gensym("browser_snippet"), gensym(domain), &owner);
    char *sql = nullptr;
    if (owner)
        object_method(owner, gensym("query"), gensym(""), nullptr, &sql);
    object *result = nullptr;
    if (sql && db_query_direct((object *)kivdb_getdb(), &result, sql) == 0 && result)
        for (long r = 0, n = db_result_numrecords(result); r < n; ++r)
            names.insert(db_result_string(result, r, 0));
    if (result)
        object_free(result);
    return names;
}

// What a file says of itself is in the database once the scan has read it:
// the tags typed into a patcher and the ones its boxes imply, a snippet's
// domain and the objects it uses; a file saved with new tags is found by them.
TEST(FileDbScan, FilesAreFoundByWhatTheySay)
{
    kivtest::TempTree tree;
    tree.file("said_tagged.kivpat", patcher_file("Drums, live", {"newobj metro 100"}));
    tree.file("said_abstraction.kivpat", patcher_file("", {"inlet", "newobj + 1", "outlet"}));
    tree.file("said_voice.kivpat", patcher_file("", {"newobj in~ 1", "newobj cycle~"}));
    tree.file("said_spectral.kivpat", patcher_file("", {"newobj fftin~ 1", "inlet"}));
    tree.file("said_keys.kivpat", patcher_file("", {"newobj notein", "outlet"}));
    tree.file("said_filter.kivpat", patcher_file("", {"inlet", "newobj biquad~"}));
    tree.file("said_frames.kivpat", patcher_file("", {"newobj rvl.matrix 4 char"}));
    tree.file("said_broken.kivpat", "{ \"patcher\" : { \"tags\" : \"drums");
    tree.file("said_tone.kivsnip",
              patcher_file("tone", {"newobj cycle~ 440", "newobj dac~"},
                           "{ \"name\" : \"said_tone\", \"objects\" : \"cycle~, dac~\", "
                           "\"type\" : \"morlaudio\" }"));
    tree.file("said_pulse.kivsnip", patcher_file("", {"newobj metro 5", "message bang"},
                                                 "{ \"name\" : \"said_pulse\" }"));
    long before = kivdb_scancount();
    kivdb_watchfolder(tree.root.c_str());
    ASSERT_TRUE(wait_for([&] { return kivdb_scancount() > before; }));

    const struct {
        const char *search;
        std::set<std::string> expected;
    } searches[] = {
        {"tag:drums", {"said_tagged.kivpat"}},
        {"tag:live said", {"said_tagged.kivpat"}},
        {"tag:tone", {"said_tone.kivsnip"}},
        {"tag:abstraction said",
         {"said_abstraction.kivpat", "said_filter.kivpat", "said_keys.kivpat"}},
    };
    for (const auto &c : searches)
        EXPECT_EQ(found(c.search), c.expected) << c.search;

    // A voice or spectral part is that kind of abstraction only.
    const struct {
        const char *label;
        std::set<std::string> expected;
    } kinds[] = {
        {"Abstractions", {"said_abstraction.kivpat", "said_filter.kivpat", "said_keys.kivpat"}},
        {"poly~ Abstractions", {"said_voice.kivpat"}},
        {"pfft~ Abstractions", {"said_spectral.kivpat"}},
        {"MIDI Abstractions", {"said_keys.kivpat"}},
        {"Audio Abstractions", {"said_filter.kivpat"}},
        {"Ravlen Abstractions", {"said_frames.kivpat"}},
    };
    for (const auto &c : kinds) {
        std::set<std::string> names;
        for (const std::string &n : query_kind(c.label))
            if (n.rfind("said_", 0) == 0)
                names.insert(n);
        EXPECT_EQ(names, c.expected) << c.label;
    }

    // The tag texts as the patcher's field holds them.
    t_dictionary *results = dictionary_new();
    EXPECT_EQ(unibrowser_search_autocomplete_dosearch(1, "liv", results), 0);
    object *tags = nullptr;
    dictionary_getatomarray(results, gensym("sqlresult"), &tags);
    long n = 0;
    atom *atoms = nullptr;
    if (tags)
        atomarray_getatoms((t_atomarray *)tags, &n, &atoms);
    std::set<std::string> completed;
    for (long i = 0; i < n; ++i)
        completed.insert(atom_getsym(atoms + i)->name);
    EXPECT_EQ(completed.count(" live"), 1u);
    object_free(results);

    EXPECT_EQ(snippets_using("dac~"), (std::map<std::string, bool>{{"said_tone.kivsnip", true}}));
    EXPECT_EQ(snippets_using("metro"),
              (std::map<std::string, bool>{{"said_pulse.kivsnip", false}}));
    // A code-generator snippet is offered in its own kind of patcher only.
    EXPECT_EQ(snippets_listed_for("box").count("said_tone.kivsnip"), 0u);
    EXPECT_EQ(snippets_listed_for("box").count("said_pulse.kivsnip"), 1u);
    EXPECT_EQ(snippets_listed_for("dsp.morl").count("said_tone.kivsnip"), 1u);
    EXPECT_EQ(snippets_listed_for("dsp.morl").count("said_pulse.kivsnip"), 0u);

    // Saved again with other tags, while the watch runs.
    tree.file("said_tagged.kivpat", patcher_file("techno", {"newobj metro 100"}));
    EXPECT_TRUE(wait_for([] { return found("tag:techno").size() == 1; }));
    EXPECT_EQ(found("tag:drums"), std::set<std::string>{});
    kivdb_shutdown();
}

// A downloaded patcher of a million tags (about 8 MB) is listed with its
// first few hundred, each once whatever its case, and the scan goes on to
// the next file; a million boxes of distinct classes are read the same way.
TEST(FileDbScan, AFileOfAMillionTagsListsABoundedFew)
{
    kivtest::TempTree tree;
    std::string tags = "Loud, loud, LOUD";
    for (int i = 0; i < 1000000; ++i)
        tags += ", t" + std::to_string(i);
    tree.file("said_many.kivpat", patcher_file(tags, {"newobj metro 100"}));
    tree.file("said_after.kivpat", patcher_file("after", {"newobj metro 100"}));
    long before = kivdb_scancount();
    kivdb_watchfolder(tree.root.c_str());
    ASSERT_TRUE(wait_for([&] { return kivdb_scancount() > before; }));
    EXPECT_EQ(found("tag:t0"), std::set<std::string>{"said_many.kivpat"});
    EXPECT_EQ(found("tag:t252"), std::set<std::string>{"said_many.kivpat"});
    EXPECT_EQ(found("tag:t999999"), std::set<std::string>{});
    EXPECT_EQ(found("tag:after"), std::set<std::string>{"said_after.kivpat"});
    object *result = nullptr;
    ASSERT_EQ(db_query_direct((object *)kivdb_getdb(), &result,
                              "SELECT _tags FROM _things WHERE _filename = 'said_many.kivpat'"),
              0);
    ASSERT_EQ(db_result_numrecords(result), 1);
    const std::string listed = db_result_string(result, 0, 0);
    object_free(result);
    EXPECT_EQ(listed.rfind("Loud, t0, t1, ", 0), 0u) << listed.substr(0, 80);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), ','), 255);
    kivdb_shutdown();
}

// A folder the "kiv" object puts on the search path joins the database,
// which scanned the search path once at start-up.
TEST(FileDbScan, AFolderAddedToTheSearchPathIsFound)
{
    z_sysinit(0);
    kivtest::TempTree tree;
    std::ofstream(tree.root / "latecomer.kivpat") << "{}";
    object *kiv = (object *)gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    atom folder;
    atom_setsym(&folder, gensym(tree.root.c_str()));
    typedmess(kiv, gensym("setsearchpath"), 1, &folder);
    EXPECT_TRUE(wait_for([] { return found("latecomer").size() == 1; }));
    kivdb_shutdown();
}

// The folders a user saves into with no setup, the documents folder and the
// music folder of the home, are scanned with the search path.
TEST(FileDbScan, TheUsersDocumentsAndMusicFoldersAreSearched)
{
    const std::filesystem::path home = std::getenv("HOME");
    const std::filesystem::path docs = home / "Documents", music = home / "Music";
    std::filesystem::create_directories(docs);
    std::filesystem::create_directories(music / "Loops");
    std::ofstream(docs / "homesaved_patch.kivpat") << "{}";
    std::ofstream(music / "Loops" / "homesaved_tune.wav") << "RIFF";
    kivdb_init();
    EXPECT_TRUE(wait_for([] { return found("homesaved_patch").size() == 1; }));
    EXPECT_TRUE(wait_for([] { return found("homesaved kind:audio").size() == 1; }));
    kivdb_shutdown();
    std::filesystem::remove(docs / "homesaved_patch.kivpat");
    std::filesystem::remove_all(music / "Loops");
}

// The user's own snippets are found where the program keeps them, when the
// documents folder is the home itself (which is never read whole), when it
// lies elsewhere, and when only user-dirs.dirs names it, as on a desktop
// whose folders have the names of its language; a snippet copied in after
// the scan is found as well.
TEST(FileDbScan, TheUsersSnippetsAreSearched)
{
    const std::string home = std::getenv("HOME");
    const std::filesystem::path userdirs =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "user-dirs.dirs";
    const char *was = std::getenv("XDG_DOCUMENTS_DIR");
    std::string saved = was ? was : "";
    const std::string elsewhere = home + "/Papers", listed = home + "/Dokumente";
    std::filesystem::create_directories(elsewhere);
    // Beside the home, not in it (the test's temporary folder is inside).
    const std::string outside = std::filesystem::path(home).parent_path().string() + "/documents-" +
                                std::to_string(getpid());
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(listed);
    std::filesystem::create_directories(userdirs.parent_path());
    struct Case {
        std::string documents;
        bool in_userdirs;
    } cases[] = {{home, false}, {elsewhere, false}, {outside, false}, {listed, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.documents);
        if (c.in_userdirs) {
            unsetenv("XDG_DOCUMENTS_DIR");
            std::ofstream(userdirs) << "# written by xdg-user-dirs-update\n"
                                    << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
        } else {
            setenv("XDG_DOCUMENTS_DIR", c.documents.c_str(), 1);
        }
        snippets_createfolder();
        short folder = 0;
        ASSERT_EQ(path_getpath(path_userkivfolder(), "Snippets", &folder), 0);
        char native[2048];
        ASSERT_EQ(path_tonativefolder(folder, native, sizeof native), 0);
        const std::filesystem::path dir(native);
        EXPECT_EQ(std::filesystem::canonical(dir),
                  std::filesystem::canonical(c.documents + "/Kiv 7/Snippets"));
        std::ofstream(dir / "usersnip_riff.kivsnip")
            << patcher_file("", {"newobj metro 5"}, "{ \"name\" : \"usersnip_riff\" }");
        kivdb_init();
        EXPECT_TRUE(wait_for([] { return found("usersnip_riff kind:snippet").size() == 1; }));
        std::ofstream(dir / "usersnip_copied.kivsnip")
            << patcher_file("", {"newobj metro 9"}, "{ \"name\" : \"usersnip_copied\" }");
        EXPECT_TRUE(wait_for([] { return found("usersnip_copied kind:snippet").size() == 1; }));
        kivdb_shutdown();
        std::filesystem::remove(dir / "usersnip_riff.kivsnip");
        std::filesystem::remove(dir / "usersnip_copied.kivsnip");
    }
    std::filesystem::remove(userdirs);
    std::filesystem::remove_all(elsewhere);
    std::filesystem::remove_all(outside);
    std::filesystem::remove_all(listed);
    if (was)
        setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
}

}  // namespace
