// Kiv Runtime's database beside its scan: which files a folder filter keeps,
// metadata exported and imported back, and table dumps.

#include "kiv/pathcache_db.h"
#include "kiv/runonly.h"
#include "support/console_capture.h"
#include "support/file_text.h"
#include "runtime/pathcache_support.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace kivtest;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> filenames_in(const fs::path &folder)
{
    return rows("SELECT filename FROM files JOIN paths ON files.path_id_ext = paths.path_id "
                "WHERE paths.fullpath = '" +
                folder.string() + "' AND validity = 1 ORDER BY filename");
}

}  // namespace

TEST(RunOnlyDatabase, FolderFiltersTakeOrSkipKinds)
{
    pathcache_clearfilters();
    EXPECT_EQ(pathcache_setfilter("ignore", "/lib/docs/", "reffile"), 0);
    EXPECT_EQ(pathcache_setfilter("include", "/lib/patches/*", "patcher"), 0);
    EXPECT_EQ(pathcache_setfilter("ignore", "/lib/patches/*", "helpfile"), 0);
    EXPECT_EQ(pathcache_setfilter("include", "/lib/patches/deep", "reffile"), 0);
    // Refused: no such mode, an empty folder, a folder that is only a pattern.
    EXPECT_EQ(pathcache_setfilter("skip", "/lib/docs", "patcher"), -1);
    EXPECT_EQ(pathcache_setfilter("ignore", "", "patcher"), -1);
    EXPECT_EQ(pathcache_setfilter("include", "/*", ""), -1);

    struct Case {
        const char *folder, *kind;
        bool skipped;
    } cases[] = {
        {"/lib/docs", "reffile", true},  // ignore mode skips only what it names
        {"/lib/docs", "patcher", false},
        {"/lib/docs/inner", "reffile", false},     // a plain entry is for that folder alone
        {"/lib/patches", "helpfile", false},       // a pattern is not for its own folder
        {"/lib/patches/a", "patcher", false},      // include mode takes what it names...
        {"/lib/patches/a", "reffile", true},       // ...and nothing else
        {"/lib/patches/a/b/c", "helpfile", true},  // every folder below
        {"/lib/patches/deep", "reffile", false},   // a folder's own entry comes first
        {"/lib/patches/deep", "patcher", true},
        {"/elsewhere", "reffile", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pathcache_filterskips(c.folder, c.kind), c.skipped ? 1 : 0)
            << c.folder << " " << c.kind;
    pathcache_clearfilters();
}

TEST(RunOnlyDatabase, AScanFilesOnlyWhatTheFolderFilterKeeps)
{
    open_database();
    TempTree tree;
    for (const char *name : {"a/one.kivpat", "a/one.kivref.xml", "a/notes.txt", "b/two.kivpat",
                             "b/two.kivref.xml", "b/sub/three.kivpat", "b/sub/three.kivhelp"})
        tree.file(name, "{}");
    pathcache_clearfilters();
    pathcache_setfilter("ignore", (tree.root / "a").c_str(), "reffile");
    pathcache_setfilter("include", (tree.root / "b/*").c_str(), "patcher");
    ASSERT_EQ(scan({tree.id("a"), tree.id("b"), tree.id("b/sub")}), 0);
    EXPECT_EQ(filenames_in(tree.root / "a"), (std::vector<std::string>{"notes.txt", "one.kivpat"}));
    EXPECT_EQ(filenames_in(tree.root / "b"),
              (std::vector<std::string>{"sub", "two.kivpat", "two.kivref.xml"}));
    EXPECT_EQ(filenames_in(tree.root / "b/sub"), std::vector<std::string>{"three.kivpat"});

    // A filter set later drops, at the next update, what it no longer keeps.
    pathcache_setfilter("ignore", (tree.root / "a").c_str(), "file");
    ASSERT_EQ(scan({tree.id("a")}), 0);
    EXPECT_EQ(filenames_in(tree.root / "a"), std::vector<std::string>{"one.kivpat"});
    pathcache_clearfilters();
}

TEST(RunOnlyDatabase, ExportedMetadataImportsBackAfterAReset)
{
    open_database();
    TempTree tree;
    tree.file("voices.kivpat", "{}");
    tree.file("drums.kivpat", "{}");
    ASSERT_EQ(scan({tree.id()}), 0);
    const std::string patcherrole = rows("SELECT role_id FROM roles WHERE rolename = 'patcher'")[0];
    pathcache_addmetadata("voices", "patcher", 0, "tag", "velk");
    pathcache_addmetadata("drums", nullptr, std::atol(patcherrole.c_str()), "description",
                          "a \"loud\" \\ kit, ünïcode");
    pathcache_addmetadata("drums", "patcher", 0, "tag", "midi");
    // The update harvested the search path's pages too; these are ours.
    const std::string metadata = "SELECT object_name, object_role_id_ext, class, data FROM "
                                 "metadata WHERE object_name IN ('voices', 'drums') ORDER BY "
                                 "metadata_id";
    const std::vector<std::string> before = rows(metadata);
    ASSERT_EQ(before.size(), 3u);

    const fs::path prefs = fs::path(pathcache_filepath()).parent_path();
    const std::string file = (prefs / "meta.json").string();
    ASSERT_EQ(pathcache_exportmetadata("meta.json"), 0);
    pathcache_reset();
    pathcache_update_wait();
    ASSERT_EQ(scan({tree.id()}), 0);
    ASSERT_TRUE(rows(metadata).empty());
    EXPECT_GE(pathcache_importmetadata(file.c_str()), 3);
    EXPECT_EQ(rows(metadata), before);

    // Without a file name both go to the preferences folder's file.
    ASSERT_EQ(pathcache_exportmetadata(nullptr), 0);
    EXPECT_TRUE(
        fs::exists(fs::path(pathcache_filepath()).parent_path() / "exported-metadata.json"));
}

TEST(RunOnlyDatabase, AnImportNeedsTheFourColumns)
{
    struct Case {
        const char *text;
        long expected;
    } cases[] = {
        {R"({"fields": ["class", "data", "object_name", "object_role_id_ext"],
             "records": [["tag", "a", "x", 3], ["tag", "b", "y", "4"], ["tag", "short"], 7]})",
         2},  // a short record and one that is no record are passed over
        {R"({"fields": ["object_role_id_ext", "object_name", "class", "data", "extra"],
             "records": [[3, "x", "tag", "a", 1]]})",
         1},  // the columns in any order, others beside them
        {R"({"fields": ["class", "data", "object_name"], "records": [["tag", "a", "x"]]})", -1},
        {R"({"records": []})", -1},
        {R"(["class", "data"])", -1},
        {"{\"fields\": [", -1},
        {"", -1},
    };
    struct Seen {
        std::vector<std::string> entries;
    };
    for (const Case &c : cases) {
        Seen seen;
        auto collect = [](void *arg, const char *name, long role, const char *cls,
                          const char *data) {
            ((Seen *)arg)
                ->entries.push_back(std::string(name) + "|" + std::to_string(role) + "|" + cls +
                                    "|" + data);
        };
        EXPECT_EQ(pathcache_metadata_fromjson(c.text, (long)strlen(c.text), collect, &seen),
                  c.expected)
            << c.text;
        if (c.expected > 0) {
            EXPECT_EQ((long)seen.entries.size(), c.expected);
        }
    }
    TempTree tree;
    EXPECT_EQ(pathcache_importmetadata((tree.root / "missing.json").c_str()), -1);
}

TEST(RunOnlyDatabase, ADumpWritesSevenTables)
{
    TempTree tree;
    EXPECT_EQ(pathcache_dump("dump.json"), -1);  // no database yet
    open_database();
    const std::string base = (fs::path(pathcache_filepath()).parent_path() / "dump.json").string();
    tree.file("metro.kivpat", "{}");
    ASSERT_EQ(scan({tree.id()}), 0);
    pathcache_addmetadata("metro", "patcher", 0, "tag", "timing");
    ASSERT_EQ(pathcache_dump("dump.json"), 0);
    for (const char *table :
         {"environment", "files", "metadata", "objects", "paths", "roles", "types"}) {
        const std::string text = read_text(base + "." + table + ".kivdbtable");
        EXPECT_NE(text.find("\"fields\""), std::string::npos) << table;
    }
    EXPECT_NE(read_text(base + ".metadata.kivdbtable").find("timing"), std::string::npos);
    EXPECT_FALSE(fs::exists(base + ".docs.kivdbtable"));
}

// A document names where the exchange writes: only files of its own inside
// the database's folder are written, never a user's file elsewhere, never
// through a link.
TEST(RunOnlyDatabase, NamesFromMessagesStayInTheDatabaseFolder)
{
    open_database();
    TempTree tree;
    const fs::path prefs = fs::path(pathcache_filepath()).parent_path();
    const fs::path bashrc = tree.file(".bashrc", "export PATH=/bin\n");
    const fs::path outside_new = tree.root / "new.json";
    fs::create_directory_symlink(tree.root, prefs / "out");
    const fs::path theirs = prefs / "notes.json";
    std::ofstream(theirs) << "{\"mine\": 1}";  // not as this program writes it
    std::ofstream(prefs / "theirs.metadata.kivdbtable") << "[1]";
    struct Case {
        std::string name;
        fs::path untouched;
        const char *dumpname;  // the base whose dump would replace it
    } cases[] = {
        {bashrc.string(), bashrc, nullptr},
        {outside_new.string(), outside_new, nullptr},
        {"../" + bashrc.filename().string(), bashrc, nullptr},
        {"out/x.json", tree.root / "x.json", nullptr},
        {theirs.filename().string(), theirs, "theirs"},  // not a file of the exchange's
        {"theirs.metadata.kivdbtable", prefs / "theirs.metadata.kivdbtable", "theirs"},
    };
    for (const Case &c : cases) {
        const bool existed = fs::exists(c.untouched);
        const std::string before = existed ? read_text(c.untouched.string()) : "";
        EXPECT_EQ(pathcache_exportmetadata(c.name.c_str()), -1) << c.name;
        EXPECT_EQ(pathcache_dump(c.dumpname ? c.dumpname : c.name.c_str()), -1) << c.name;
        EXPECT_EQ(fs::exists(c.untouched), existed) << c.name;
        if (existed) {
            EXPECT_EQ(read_text(c.untouched.string()), before) << c.name;
        }
    }
    for (const auto &entry : fs::directory_iterator(tree.root))
        EXPECT_EQ(entry.path().filename().string().find(".kivdbtable"), std::string::npos)
            << entry.path();
    // A file of its own there is replaced.
    ASSERT_EQ(pathcache_exportmetadata("again.json"), 0);
    EXPECT_EQ(pathcache_exportmetadata("again.json"), 0);
    for (const auto &entry : fs::directory_iterator(prefs))
        if (entry.path().filename().string().rfind("theirs.", 0) == 0)
            fs::remove(entry.path());
    fs::remove(prefs / "out");
    fs::remove(theirs);
    fs::remove(prefs / "again.json");
}

// A name from a message is read only as a regular file of at most 64 MiB: a
// device that never ends, a pipe no one writes, a folder or a larger file is
// refused unread with one console line.
TEST(RunOnlyDatabase, AnImportReadsOnlyARegularFileOfBoundedSize)
{
    TempTree tree;
    const fs::path large = tree.root / "large.json";
    {
        std::ofstream out(large, std::ios::binary);
        out.seekp((std::streamoff)(64 << 20));
        out.put(' ');
    }
    const fs::path pipe = tree.root / "pipe.json";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string name;
        const char *why;
    } cases[] = {
        {"/dev/zero", "not a regular file"},
        {pipe.string(), "not a regular file"},
        {tree.root.string(), "not a regular file"},
        {large.string(), "larger than 67108864 bytes"},
    };
    for (const Case &c : cases) {
        ConsoleCapture console;
        EXPECT_EQ(pathcache_importmetadata(c.name.c_str()), -1) << c.name;
        EXPECT_TRUE(console.contains("kiv: db.importmetadata: " + c.name + ": not read: " + c.why))
            << c.name;
    }
}
