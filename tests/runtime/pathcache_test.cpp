// Kiv Runtime's file and documentation database: its file and schema, the
// validity of files across scans, what a JSON patcher is tagged with, the
// search result files, and statements from several threads at once.

#include "kiv/pathcache_db.h"
#include "support/console_capture.h"
#include "support/file_text.h"
#include "runtime/pathcache_support.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace kivtest;
namespace fs = std::filesystem;

namespace {

// The backslashes are JSON escapes, since the C++ string is raw. The comment box has a run of
// spaces, quotes and a tab to be tidied, and "noteout" sits in a nested patcher, so finding it
// proves that the harvest goes down into subpatchers.
const char *kPatcher = R"({"patcher": {"digest": "sums things", "boxes": [
  {"box": {"kivclass": "newobj", "text": "in~ 1"}},
  {"box": {"kivclass": "comment", "text": "say   \"hi\"\tthere"}},
  {"box": {"kivclass": "newobj", "text": "p inner", "patcher": {"boxes": [
    {"box": {"kivclass": "newobj", "text": "noteout"}}]}}}]}})";

}  // namespace

// Needs a start with no database file and the database not yet enabled: the first half checks that
// creating and initialising leave the disk alone until open_database() enables it.
TEST(RunOnlyDatabase, IsMadeOnlyWhenEnabledWithItsSchemaAndVersion)
{
    pathcache_new();
    pathcache_init();
    EXPECT_FALSE(fs::exists(pathcache_filepath()));
    const std::string name = fs::path(pathcache_filepath()).filename().string();
    // Eight is the length of ".x64.db3".
    EXPECT_EQ(name.substr(name.size() - 8), ".x64.db3");
    EXPECT_EQ(name.find('/'), std::string::npos);

    open_database();
    // The whole table is compared, so a second key beside the version would fail here too.
    EXPECT_EQ(rows("SELECT key, value FROM environment"),
              std::vector<std::string>{"version|6.1.0"});
    // These ids are fixed numbers that other queries rely on: the virtual object test below
    // selects role 3 directly and means "object".
    EXPECT_EQ(rows("SELECT role_id, rolename, show_suffix FROM roles WHERE role_id <= 3"),
              (std::vector<std::string>{"1|file|1", "2|folder|1", "3|object|0"}));
    // Sorting by name keeps the check independent of the order of creation. An added table fails
    // it, even one SQLite makes itself, such as sqlite_sequence for an AUTOINCREMENT column.
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              (std::vector<std::string>{"docs", "environment", "files", "metadata", "objects",
                                        "paths", "roles", "types"}));
    // The same code and suffix twice is one row.
    long id = pathcache_gettypekey("TEST", ".t", "");
    EXPECT_EQ(pathcache_gettypekey("TEST", ".t", ""), id);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM types WHERE fcc = 'TEST'"), std::vector<std::string>{"1"});
}

TEST(RunOnlyDatabase, AnOldVersionIsBackedUpAndRebuilt)
{
    // Run for the path alone: the file must not exist yet, because the sqlite3_open() below is to
    // create it with old contents.
    pathcache_init();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(pathcache_filepath(), &db), SQLITE_OK);
    // The planted file holds nothing but an environment table with version 5.0, so that row is all
    // the program has to judge its age by.
    sqlite3_exec(db,
                 "CREATE TABLE environment (id INTEGER PRIMARY KEY NOT NULL, key VARCHAR(256), "
                 "value TEXT); INSERT INTO environment (key, value) VALUES ('version', '5.0');",
                 nullptr, nullptr, nullptr);
    // Closed before the program opens the file, so that the test's own connection holds nothing
    // while the file is set aside and rebuilt.
    sqlite3_close(db);
    // The capture has to exist before open_database(), which is when the warning is logged.
    SystemLogCapture log;
    open_database();
    EXPECT_NE(log.text().find("WARNING! Your database is old."), std::string::npos);
    // The old file stays beside the new one, under its full name with ".old" appended. The single
    // 6.1.0 row below shows that the usual path now holds a fresh database and not an upgraded
    // copy with both versions.
    EXPECT_TRUE(fs::exists(std::string(pathcache_filepath()) + ".old"));
    EXPECT_EQ(rows("SELECT value FROM environment"), std::vector<std::string>{"6.1.0"});
}

// The limit counts the terminating zero: 4095 characters and the zero fill 4096 bytes and pass,
// one character more is refused.
TEST(RunOnlyDatabase, StatementsStopShortOf4096Bytes)
{
    open_database();
    struct Case {
        size_t length;
        long expected;
    } cases[] = {{4095, 0}, {4096, -1}};
    for (const Case &c : cases) {
        const std::string head = "SELECT '", tail = "'";
        // Pads a valid statement to the exact length: head and tail take 8 + 1 characters, so 4095
        // needs 4086 of 'x' and 4096 needs 4087. The accepted case must be real SQL, as it is run.
        const std::string sql =
            head + std::string(c.length - head.size() - tail.size(), 'x') + tail;
        ASSERT_EQ(sql.size(), c.length);
        SystemLogCapture log;
        // The text goes in through "%s", so the length that counts is that of the formatted
        // statement, not of the two-character format.
        EXPECT_EQ(pathcache_sql(nullptr, "%s", sql.c_str()), c.expected) << c.length;
        // Compares both ways: the message must appear for the refused statement and must be absent
        // for the accepted one. The capture is made anew for each case, so one case's log can't
        // answer for the other.
        EXPECT_EQ(log.text().find("DB: Query Overrun!") != std::string::npos, c.expected == -1);
    }
}

// '#' is the escape character and so has to escape itself. LIKE in SQLite has no escape character
// by default, so a query using such a pattern must say ESCAPE '#'.
TEST(RunOnlyDatabase, LikePatternsEscapeTheirWildcards)
{
    struct Case {
        const char *in, *out;
    } cases[] = {{"plain", "plain"}, {"50%", "50#%"}, {"my_folder", "my#_folder"}, {"#1", "##1"}};
    for (const Case &c : cases) {
        // The function is given no size. Escaping can double the text, so the buffer needs twice
        // the input's length plus one: at most 19 bytes for "my_folder".
        char out[64];
        pathcache_escape(out, c.in);
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST(RunOnlyDatabase, FilesStayValidWhileTheyExistAndAreGoneAfterwards)
{
    open_database();
    TempTree tree;
    tree.file("keep.txt");
    tree.file("lose.txt");
    // Has no row in the expected result: a file whose name begins with a dot is not filed.
    tree.file(".hidden");
    // The two folder names differ just where '_' stands, which LIKE reads as any one character. An
    // unescaped pattern for my_folder would match myXfolder as well and mix up the validity of
    // their files.
    tree.file("my_folder/inside.txt");
    tree.file("myXfolder/inside.txt");
    ASSERT_EQ(scan({tree.id(), tree.id("my_folder"), tree.id("myXfolder")}), 0);
    fs::remove(tree.root / "lose.txt");
    fs::remove(tree.root / "myXfolder" / "inside.txt");
    // The second scan finds two files missing. Their rows are kept and marked -1, not deleted.
    ASSERT_EQ(scan({tree.id(), tree.id("my_folder"), tree.id("myXfolder")}), 0);
    const std::string where = "FROM files JOIN paths ON files.path_id_ext = paths.path_id WHERE "
                              "paths.fullpath LIKE '" +
                              tree.root.string() + "%' ORDER BY paths.fullpath, filename";
    // Subfolders are filed as entries of their parent, so they appear beside keep.txt. The order
    // is by byte value, in which 'X' comes before '_', hence myXfolder before my_folder.
    EXPECT_EQ(rows("SELECT paths.pathname, filename, validity " + where),
              (std::vector<std::string>{std::string(tree.root.filename()) + "|keep.txt|1",
                                        std::string(tree.root.filename()) + "|lose.txt|-1",
                                        std::string(tree.root.filename()) + "|myXfolder|1",
                                        std::string(tree.root.filename()) + "|my_folder|1",
                                        "myXfolder|inside.txt|-1", "my_folder|inside.txt|1"}));
}

TEST(RunOnlyDatabase, AJsonPatcherIsHarvestedWithItsTagsAndText)
{
    open_database();
    TempTree tree;
    tree.file("voices.kivpat", kPatcher);
    ASSERT_EQ(scan({tree.id()}), 0);
    // The description is the patcher's digest, and the tags come from its contents, joined by a
    // comma and a space.
    EXPECT_EQ(rows("SELECT name, tags, description FROM objects WHERE name = 'voices'"),
              std::vector<std::string>{"voices|poly, midi|sums things"});
    const std::vector<std::string> docs =
        rows("SELECT doc_title, doc_type, doc_content FROM docs WHERE doc_title = 'voices'");
    ASSERT_EQ(docs.size(), 1u);
    // rows() joins the columns with '|', so this matches the title, the type and the start of the
    // content in one string.
    EXPECT_NE(docs[0].find("voices|patcher|"), std::string::npos);
    // Double quotes become single ones, and the three spaces and the tab each shrink to one space.
    EXPECT_NE(docs[0].find("say 'hi' there"), std::string::npos) << docs[0];
    EXPECT_NE(docs[0].find("noteout"), std::string::npos) << docs[0];
}

TEST(RunOnlyDatabase, AReferencePageIsHarvestedUnlessItIsPrivate)
{
    open_database();
    TempTree tree;
    // The page mixes in what the harvest must clean up: line breaks and a tab around the text,
    // double quotes, and a <b> element inside a sentence, whose word has to stay in place.
    tree.file("tickler.kivref.xml",
              "<?xml version=\"1.0\"?>\n<oqzobject name=\"tickler\">\n"
              "  <digest>\n\tOutput a \"bang\" regularly </digest>\n"
              "  <description>Ticks <b>on</b> time.</description>\n"
              "  <metadatalist><metadata name=\"tag\">timing</metadata></metadatalist>\n"
              "</oqzobject>\n");
    tree.file("hush.kivref.xml", "<oqzobject name=\"hush\" private=\"1\">"
                                 "<digest>Hidden</digest><metadatalist>"
                                 "<metadata name=\"tag\">quiet</metadata></metadatalist>"
                                 "</oqzobject>");
    // Cut off in the middle of a tag. It must cost one console line and not the scan, which still
    // has to return 0 and file the other pages.
    tree.file("broken.kivref.xml", "<oqzobject name=");
    ConsoleCapture console;
    ASSERT_EQ(scan({tree.id()}), 0);
    EXPECT_EQ(
        rows("SELECT doc_title, doc_type, doc_content FROM docs WHERE doc_type = 'reffile' AND "
             "doc_title IN ('tickler Reference', 'hush Reference')"),
        std::vector<std::string>{
            "tickler Reference|reffile|Output a 'bang' regularly Ticks on time. timing"});
    // The private page is still filed as an object, with an empty description. The public one is
    // described by its lower-case title, not by its digest.
    EXPECT_EQ(rows("SELECT name, description FROM objects WHERE name IN ('tickler', 'hush') "
                   "ORDER BY name"),
              (std::vector<std::string>{"hush|", "tickler|tickler reference"}));
    const std::string metadata =
        "SELECT object_name, class, data FROM metadata WHERE object_name IN ('tickler', 'hush') "
        "ORDER BY object_name, class";
    // The object's description is filed as metadata too, next to the tag the page gives.
    EXPECT_EQ(rows(metadata), (std::vector<std::string>{"tickler|description|tickler reference",
                                                        "tickler|tag|timing"}));
    const std::vector<std::string> texts = console.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "pathcache: could not parse xml document broken.kivref.xml"),
              texts.end())
        << ::testing::PrintToString(texts);

    // Made private after it was filed: still an object, no longer a doc.
    const fs::path page = tree.root / "tickler.kivref.xml";
    // Sets the page an hour back and scans it, so that the rewrite below surely has a different
    // modification time from the one on record, even if both happen within the same clock tick.
    fs::last_write_time(page, fs::last_write_time(page) - std::chrono::hours(1));
    ASSERT_EQ(scan({tree.id()}), 0);
    // The tag is still in the page, so its metadata can go away only because the page is now
    // private.
    tree.file("tickler.kivref.xml", "<oqzobject name=\"tickler\" private=\"1\">"
                                    "<digest>Hidden</digest><metadatalist>"
                                    "<metadata name=\"tag\">timing</metadata></metadatalist>"
                                    "</oqzobject>");
    ASSERT_EQ(scan({tree.id()}), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM docs WHERE doc_title = 'tickler Reference'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM objects WHERE name = 'tickler'"),
              std::vector<std::string>{"1"});
    // Nor does it keep the metadata it gave, nor the description taken from it.
    EXPECT_EQ(rows(metadata), std::vector<std::string>{});
    // Two empty columns, joined by '|'.
    EXPECT_EQ(rows("SELECT tags, description FROM objects WHERE name = 'tickler'"),
              std::vector<std::string>{"|"});
}

// A page's metadata tags the objects it names (its own, or the one an
// element names); one that names no filed object yet waits unattached. A
// private page harvested by hand still gets no searchable text.
TEST(RunOnlyDatabase, AReferencePagesMetadataTagsItsObjects)
{
    open_database();
    // Files an object by hand for the page to tag. The role id is looked up by name, and the tags
    // start empty, so what the query below finds in them came from the page.
    pathcache_sql(nullptr, "INSERT INTO objects (name, file_id_ext, role_id_ext, "
                           "typed_usage_count, flags, tags, description) SELECT 'ticker', 0, "
                           "role_id, 0, 2, '', '' FROM roles WHERE rolename = 'object'");
    TempTree tree;
    // Four elements, four cases: a plain tag, one with white space to trim, one meant for another
    // object, and one with neither a name nor a value.
    tree.file("ticker.kivref.xml",
              "<oqzobject name=\"ticker\"><digest>Counts</digest><metadatalist>"
              "<metadata name=\"tag\">timing</metadata>"
              "<metadata name=\"tag\">\n  Kiv </metadata>"
              "<metadata name=\"tag\" object=\"tock\">timing</metadata>"
              "<metadata name=\"\"></metadata></metadatalist></oqzobject>");
    tree.file("secret.kivref.xml", "<oqzobject name=\"secret\" private=\"1\">"
                                   "<digest>Hidden words</digest></oqzobject>");
    ASSERT_EQ(scan({tree.id()}), 0);
    // Tags are joined in page order. The one addressed to "tock" is not added here.
    EXPECT_EQ(rows("SELECT tags FROM objects WHERE name = 'ticker' AND role_id_ext = "
                   "(SELECT role_id FROM roles WHERE rolename = 'object')"),
              std::vector<std::string>{"timing, Kiv"});
    // No object "tock" is filed, so its entry keeps 0 as the object's id.
    EXPECT_EQ(rows("SELECT object_id_ext, class, data FROM metadata WHERE object_name = 'tock'"),
              std::vector<std::string>{"0|tag|timing"});
    EXPECT_EQ(rows("SELECT class, data FROM metadata WHERE object_name = 'ticker' AND class = "
                   "'bogus' AND object_id_ext != 0"),
              std::vector<std::string>{"bogus|no value"});
    // Calls the harvest directly, past whatever the scan decides, so the harvest itself has to
    // respect the private mark.
    pathcache_harvest_xml("secret.kivref.xml", tree.id(), 0, "secret", "reffile");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM docs WHERE doc_content LIKE '%Hidden words%'"),
              std::vector<std::string>{"0"});
}

TEST(RunOnlyDatabase, SearchResultsAreValidJsonWhateverTheNames)
{
    open_database();
    TempTree tree;
    // A quote and a backslash, which JSON must escape, and a two-byte UTF-8 letter, which has to
    // come through unchanged.
    const std::string name = "q\"uo\\te \xc3\xbc";
    tree.file(name + ".kivpat", kPatcher);
    // Same name and contents as the patcher, so the kind alone tells the two records apart in the
    // searches.
    tree.file(name + ".kivhelp", kPatcher);
    ASSERT_EQ(scan({tree.id()}), 0);
    const std::string found = (tree.root / "found.json").string();
    ASSERT_EQ(pathcache_db_search(found.c_str(), "patcher", "noteout"), 0);
    // Only the patcher is listed, though the help file has the same text. Each box's text is
    // followed by a space, which leaves one at the end, and the nested box comes right after the
    // "p inner" that holds it.
    EXPECT_EQ(read_text(found), "{\n"
                                "\t\"results\" : [\n"
                                "\t\t{\n"
                                "\t\t\t\"name\" : \"q\\\"uo\\\\te \xc3\xbc\",\n"
                                "\t\t\t\"filename\" : \"q\\\"uo\\\\te \xc3\xbc.kivpat\",\n"
                                "\t\t\t\"text\" : \"in~ 1 say 'hi' there p inner noteout \"\n"
                                "\t\t}\n"
                                "\t]\n"
                                "}\n");
    // A wildcard in the text is a character, not a wildcard.
    ASSERT_EQ(pathcache_db_search(found.c_str(), "patcher", "%"), 0);
    // Unescaped, '%' would match the patcher. With no hit the file is still written, as a complete
    // document with an empty list.
    EXPECT_EQ(read_text(found), "{\n\t\"results\" : [\n\t]\n}\n");
    // The simple search finds titles too, takes the text out of its quotes and
    // gives a help file's record no text.
    ASSERT_EQ(pathcache_db_simpledocsearch(found.c_str(), "'uo\\te'"), 0);
    // Here "results" is an object with one list for each kind, not a plain list. Both files bear
    // the title, yet just the help file is reported.
    EXPECT_EQ(read_text(found), "{\n"
                                "\t\"results\" : {\n"
                                "\t\t\"helpfile\" : [\n"
                                "\t\t\t{\n"
                                "\t\t\t\t\"name\" : \"q\\\"uo\\\\te \xc3\xbc\",\n"
                                "\t\t\t\t\"filename\" : \"q\\\"uo\\\\te \xc3\xbc.kivhelp\",\n"
                                "\t\t\t\t\"text\" : \"\"\n"
                                "\t\t\t}\n"
                                "\t\t]\n"
                                "\t}\n"
                                "}\n");
    ASSERT_EQ(pathcache_db_simpledocsearch(found.c_str(), "nothing like it"), 0);
    // Without a hit no kind is listed, not even with an empty list.
    EXPECT_EQ(read_text(found), "{\n\t\"results\" : {\n\t}\n}\n");
}

// Run under ThreadSanitizer too: the folder thread's scans and the main
// thread's edits share the connection, each transaction whole.
TEST(RunOnlyDatabase, TheFolderThreadAndTheMainThreadShareTheDatabase)
{
    open_database();
    TempTree tree;
    for (int i = 0; i < 20; i++)
        tree.file("shared" + std::to_string(i) + ".kivpat", kPatcher);
    // Each round asks for the same folder and writes the same 50 titles again, so later rounds run
    // into rows that already exist.
    for (int round = 0; round < 3; round++) {
        pathcache_addfolder(tree.id(), 0);
        for (int i = 0; i < 50; i++)
            pathcache_addcontent(("main" + std::to_string(i)).c_str(), "patcher", 0, "text");
    }
    // The queries below read through a connection of their own, so the folder thread's work has to
    // be finished first.
    pathcache_update_wait();
    // 150 calls leave 50 rows: adding content under a known title and kind replaces it. In the
    // same way, repeated scans leave one valid row for each of the 20 files.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM docs WHERE doc_title LIKE 'main%'"),
              std::vector<std::string>{"50"});
    EXPECT_EQ(
        rows("SELECT COUNT(*) FROM files WHERE filename LIKE 'shared%.kivpat' AND validity = 1"),
        std::vector<std::string>{"20"});
}

TEST(RunOnlyDatabase, VirtualObjectsAreFiledOnceUnderTheirFile)
{
    open_database();
    TempTree tree;
    // Gives the name "vext" a filed file to belong to; requests name the file without its suffix.
    tree.file("vext.kvo", "external");
    ASSERT_EQ(scan({tree.id()}), 0);
    const struct {
        const char *kind, *name, *file;
    } asked[] = {
        {"internal", "vtrigger", nullptr}, {"internal", "vtrigger", nullptr},  // once
        {"alias", "vt", "vext"},           {"external", "vext.thing", "vext"},
        {"alias", "valias", "vmissing"},  // not filed: the program's own
        {"internal", "v50%", nullptr},     {"internal", "v50x", nullptr},  // '%' is no wildcard
        {"bogus", "vbogus", nullptr},      {"internal", "", nullptr},
    };
    for (const auto &a : asked)
        pathcache_addvirtual(a.kind, a.name, a.file);
    // Files the waiting requests at once, on this thread, with no update needed.
    pathcache_object_addvirtual_qfn();
    const std::string query = "SELECT objects.name, files.filename, objects.flags FROM objects "
                              "JOIN files ON objects.file_id_ext = files.file_id WHERE "
                              "objects.role_id_ext = 3 AND objects.name LIKE 'v%' ORDER BY "
                              "objects.name";
    // Flag 4 marks an alias and 2 an internal or external object. Requests with no file, or with
    // one that isn't filed, fall to Kiv.app. "vbogus" is missing because its kind is unknown.
    EXPECT_EQ(rows(query), (std::vector<std::string>{"v50%|Kiv.app|2", "v50x|Kiv.app|2",
                                                     "valias|Kiv.app|4", "vext.thing|vext.kvo|2",
                                                     "vt|vext.kvo|4", "vtrigger|Kiv.app|2"}));
    // One asked for while no update has run yet is filed by the next update.
    pathcache_addvirtual("internal", "vlater", nullptr);
    // The update has to be started before the wait, or there would be nothing to wait for and the
    // row might not be there yet.
    pathcache_update(nullptr);
    pathcache_update_wait();
    EXPECT_EQ(rows("SELECT name FROM objects WHERE name = 'vlater'"),
              (std::vector<std::string>{"vlater"}));
}
