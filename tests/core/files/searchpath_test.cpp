// The user search-folder table, folders found by name and the path
// messages' console texts.

#include "kiv/atom.h"
#include "kiv/path.h"
#include "kiv/pathname.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "support/fresh_process.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Spells the expected name by hand from the tree's native path, so it does not depend on the
// conversions under test.
std::string full(const kivtest::TempTree &tree, const std::string &rel)
{
    return "Root:" + (tree.root / rel).string();
}

// Builds the message's arguments in the order row, path, label. Row 0 and a null label are left
// out instead of being sent, so setsearchpath(0, p, "L") passes two atoms and leaves the choice of
// row to the message.
void setsearchpath(long row, const std::string &path, const char *label = nullptr)
{
    atom args[3];
    long n = 0;
    if (row)
        atom_setlong(args + n++, row);
    atom_setsym(args + n++, gensym(path.c_str()));
    if (label)
        atom_setsym(args + n++, gensym(label));
    path_setsearchpath(gensym("setsearchpath"), n, args);
}

}  // namespace

TEST(SearchFolders, TheTableGrowsByTenWhenFull)
{
    // Needs the process as start-up left it.
    kivtest::in_fresh_process([] {
        // The size counts the rows in use, while the search count is the room in the table, so 1
        // and 16 can both hold at start-up.
        EXPECT_EQ(path_getprefsize(PATH_LIST_SEARCH), 1);
        EXPECT_EQ(path_getsearchcount(), 16);
        for (long row = 1; row <= 16; row++)
            path_setprefstring(PATH_LIST_SEARCH, row,
                               gensym(("Disk:/f" + std::to_string(row)).c_str()), 0,
                               gensym("<none>"), 0);
        // With all 16 rows taken, -1 asks for room for one more and gets ten. A positive number is
        // granted as given, and 0 gives 0.
        EXPECT_EQ(path_expandsearchnames(-1), 26);
        EXPECT_EQ(path_getsearchcount(), 26);
        EXPECT_EQ(path_expandsearchnames(40), 40);
        EXPECT_EQ(path_expandsearchnames(0), 0);
    });
}

TEST(SearchFolders, ARowNumberNeverSizesAHugeTable)
{
    kivtest::in_fresh_process([] {
        long before = path_getsearchcount();
        // The first value is one past the bound and the last does not fit in 32 bits. Its message
        // must show the number in full, so the row may not be narrowed before the check.
        for (int64_t row :
             {(int64_t)4097, (int64_t)100000000, (int64_t)2000000000, (int64_t)INT64_MAX}) {
            SCOPED_TRACE(row);
            // A new capture for each row, so that an earlier row's message cannot satisfy the
            // check.
            kivtest::ConsoleCapture console;
            atom args[2];
            atom_setlong(args, row);
            atom_setsym(args + 1, gensym("Root:/tmp"));
            path_setsearchpath(gensym("setsearchpath"), 2, args);
            EXPECT_TRUE(console.contains("setsearchpath: row " + std::to_string(row) +
                                         " out of range (1 to 4096)"))
                << ::testing::PrintToString(console.texts());
            // The direct call is refused as well, and the table keeps its old room.
            EXPECT_EQ(path_expandsearchnames((long)row), 0);
            EXPECT_EQ(path_getsearchcount(), before);
        }
        // The last row of the bound is a row like any other.
        EXPECT_EQ(path_expandsearchnames(4096), 4096);
    });
}

TEST(SearchFolders, SizeAndClampedRows)
{
    // Needs the process as start-up left it.
    kivtest::in_fresh_process([] {
        path_setprefstring(PATH_LIST_SEARCH, 5, gensym("Disk:a:b"), 1, gensym("mine"), 0);
        EXPECT_EQ(path_getprefsize(PATH_LIST_SEARCH), 5);
        EXPECT_EQ(path_getprefsize(PATH_LIST_HELP), 1);
        symbol *out = nullptr;
        EXPECT_EQ(path_getprefstring(PATH_LIST_SEARCH, 5, &out), 0);
        EXPECT_STREQ(out->name, "Disk:/a/b");  // stored conformed
        EXPECT_EQ(path_getprefstring(PATH_LIST_SEARCH, 4, &out), 1);
        EXPECT_STREQ(out->name, "<none>");
        path_setprefstring(PATH_LIST_SEARCH, 1, gensym("Disk:/first"), 0, gensym("one"), 0);
        path_getpreflabel(0, 0, &out);
        EXPECT_STREQ(out->name, "one");
        path_getpreflabel(0, 99, &out);
        EXPECT_STREQ(out->name, "<none>");
        long flags = -1;
        path_getprefflags(0, 5, &flags);
        EXPECT_EQ(flags, 1);
        EXPECT_EQ(path_getprefstring(PATH_LIST_STARTUP, 0, &out), 0);
        EXPECT_STREQ(out->name, "kiv-startup:/");
    });
}

TEST(SearchFolders, SetSearchPathBuildsTheFolderWithSubfolders)
{
    // Needs the process as start-up left it.
    kivtest::in_fresh_process([] {
        kivtest::TempTree tree;
        tree.dir("user/inner");
        // No row is given, so the path lands in row 1, the first free one.
        setsearchpath(0, full(tree, "user"), "My folder");
        EXPECT_NE(path_topathlink(tree.id("user")), nullptr);
        // The inner folder was never named; it joins the search path through its parent.
        EXPECT_NE(path_topathlink(tree.id("user/inner")), nullptr);
        symbol *out = nullptr;
        path_getprefstring(PATH_LIST_SEARCH, 1, &out);
        EXPECT_STREQ(out->name, full(tree, "user").c_str());
        path_getpreflabel(0, 1, &out);
        EXPECT_STREQ(out->name, "My folder");
        // A folder that cannot be found still takes its row.
        setsearchpath(3, "Root:/no/such/folder");
        path_getprefstring(PATH_LIST_SEARCH, 3, &out);
        EXPECT_STREQ(out->name, "Root:/no/such/folder");

        // Takes paths alone, without row numbers. Rows 1 and 3 are taken by now, so "more" fills
        // the gap at row 2 and, having no label, gets the folder's own name.
        atom args[1];
        tree.dir("more");
        atom_setsym(args, gensym(full(tree, "more").c_str()));
        path_addfolders(1, args);
        EXPECT_NE(path_topathlink(tree.id("more")), nullptr);
        path_getpreflabel(0, 2, &out);
        EXPECT_STREQ(out->name, "more");
    });
}

TEST(SearchFolders, NamedFoldersPreferTheSupportFolder)
{
    kivtest::TempTree tree;
    tree.dir("lib/help");
    path_addpath(tree.id("lib"), 1, 0);
    short id = 0;
    // Found as a subfolder of lib, the folder added to the search path.
    ASSERT_EQ(nameinpath("help", &id), 0);
    EXPECT_EQ(id, tree.id("lib/help"));
    char support[KIV_PATH_MAX];
    ASSERT_EQ(path_tonativefolder(path_getsupportpath(), support, sizeof support), 0);
    // A rival "help" in the support folder. Both now exist, and path_sysnameinpath has to pick
    // this one over lib/help.
    std::filesystem::path own = std::filesystem::path(support) / "help";
    // True only if this call created the folder, so the removal below spares one that was there
    // before.
    bool made = std::filesystem::create_directory(own);
    EXPECT_EQ(path_sysnameinpath("help", &id), 0);
    short expected = 0;
    path_fromnativefolder(own.c_str(), &expected);
    EXPECT_EQ(id, expected);
    if (made)
        std::filesystem::remove(own);
    EXPECT_EQ(path_sysnameinpath("", &id), -1);
    EXPECT_EQ(path_nameinpath("help", tree.id("lib"), &id), 0);
    // A folder id made from "lib/help/.." must serve as well as one made from "lib".
    EXPECT_EQ(path_nameinpath("help", tree.id("lib/help/.."), &id), 0);
    // The search starts from the given folder, and a missing name gives -1.
    EXPECT_EQ(path_nameinpath("nothere", tree.id("lib"), &id), -1);
}

TEST(SearchFolders, PathsMessagePrintsEveryList)
{
    // Needs the process as start-up left it.
    kivtest::in_fresh_process([] {
        // Must exist before the paths are printed, or their lines would be missed.
        kivtest::ConsoleCapture console;
        path_printpaths();
        std::vector<std::string> texts = console.texts();
        // Guards the indexed reads below, which would run past the end of a shorter list.
        ASSERT_GE(texts.size(), 6u);
        EXPECT_EQ(texts[0], "-- startup paths:");
        // An empty list prints this placeholder, so the next heading is always at index 2 here.
        EXPECT_EQ(texts[1], " <no named path>");
        EXPECT_EQ(texts[2], "-- search paths:");
        EXPECT_TRUE(console.contains("-- help paths:"));
        EXPECT_TRUE(console.contains("-- current default paths:"));
        char app[KIV_PATH_MAX];
        // Entries are printed as full names after one space, which the check includes.
        path_fullnameof(path_getapppath(), nullptr, app);
        EXPECT_TRUE(console.contains(std::string(" ") + app));
    });
}
