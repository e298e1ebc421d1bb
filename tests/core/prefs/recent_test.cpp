// Recent files: each use moves the file to the front of its list (projects
// to their own list), the lists go to "recentitems.txt" in the line form
// "kiv recentfile <type> <path> <time>;" and read back the same, and lines
// that do not parse are skipped.

#include "kiv/atom.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/path.h"
#include "kiv/recent.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// XDG_CONFIG_HOME must be set, because a null result from getenv cannot be turned into a path.
fs::path recent_file()
{
    return fs::path(getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7" / "recentitems.txt";
}

// Taking the getter as a parameter lets one helper read both the file list and the project list.
// The names are copied into strings before the array is freed, so callers own nothing from the
// library. If the getter leaves n at -1 and av null, the result is empty and nothing is freed.
std::vector<std::string> names(void (*get)(long *, atom **))
{
    long n = -1;
    atom *av = nullptr;
    get(&n, &av);
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(atom_getsym(av + i)->name);
    if (av)
        sysmem_freeptr(av);
    return out;
}

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Recent, UsesAreRecordedNewestFirstAndReadBackFromTheFile)
{
    kivtest::TempTree tree;
    tree.file("a.kivpat", "{}");
    tree.file("with space.kivpat", "{}");
    tree.file("demo.kivproj", "{}");
    short folder = tree.id();
    std::string base = "Root:" + tree.root.string() + "/";

    // The lists live in the process, so earlier tests may have filled them. Reading with no file
    // on disk must leave them empty, which gives the counts below a known start.
    fs::remove(recent_file());
    recent_read();
    EXPECT_TRUE(names(recent_getlist).empty());

    const uint32_t patcher = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
    ASSERT_EQ(recent_add("a.kivpat", folder, patcher), 0);
    ASSERT_EQ(recent_add("with space.kivpat", folder, patcher), 0);
    ASSERT_EQ(recent_add("demo.kivproj", folder, FOUR_CHAR_CODE('m', 'P', 'r', 'j')), 0);
    // A second use of the same file must move its entry, not add another: the four successful adds
    // leave two patchers, with a.kivpat first, and one project.
    ASSERT_EQ(recent_add("a.kivpat", folder, patcher), 0);
    EXPECT_EQ(recent_add("", folder, patcher), -1);

    std::vector<std::string> files = {base + "a.kivpat", base + "with space.kivpat"};
    std::vector<std::string> projects = {base + "demo.kivproj"};
    EXPECT_EQ(names(recent_getlist), files);
    EXPECT_EQ(names(recent_project_getlist), projects);

    std::string text = slurp(recent_file());
    // Searching backwards from position 0 can match only at the very start of the text, so this
    // also proves that the newest entry is the first line.
    EXPECT_EQ(text.rfind("kiv recentfile JSON " + base + "a.kivpat ", 0), 0u) << text;
    // A space separates the fields of a line, so a path that contains one has to be quoted.
    EXPECT_NE(text.find("kiv recentfile JSON \"" + base + "with space.kivpat\" "),
              std::string::npos)
        << text;

    // Reading replaces the lists in memory; if it appended, every entry would show up twice here.
    recent_read();
    EXPECT_EQ(names(recent_getlist), files);
    EXPECT_EQ(names(recent_project_getlist), projects);
    t_recentitem *item = recent_fromname(gensym((base + "with space.kivpat").c_str()));
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->name->name, "with space.kivpat");
    EXPECT_EQ(item->path, folder);
    EXPECT_EQ(item->type, patcher);
    recent_setcmd(item->fullpath, 7);
    EXPECT_EQ(recent_fromcmd(7), item);
    EXPECT_EQ(recent_fromcmd(8), nullptr);

    // The handle starts empty and the call fills it; the check reads its contents as a
    // null-terminated string.
    char **h = sysmem_newhandleclear(0);
    recent_savefile(item, h);
    EXPECT_EQ(std::string(*h).rfind("kiv recentfile JSON \"", 0), 0u);
    sysmem_freehandle(h);
}

TEST(Recent, LinesThatDoNotParseAreSkipped)
{
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before it is read.
    std::ofstream(recent_file(), std::ios::binary)
        << "kiv recentfile JSON Root:/gone/one.kivpat 12;\n"
           "kiv recentfile JSON \"Root:/open quote 13;\n"
           "kiv recentfile JSON Root:/x.kivpat notanumber;\n"
           "kiv other JSON Root:/y.kivpat 14;\n"
           "kiv recentfile JSON Root:/gone/two.kivpat 15;\n";
    recent_read();
    // The line with the unclosed quote runs into the next one, and both are
    // lost; the lines around them stand.
    std::vector<std::string> expected = {"Root:/gone/one.kivpat", "Root:/gone/two.kivpat"};
    // The order of the file is kept, not sorted by time: one.kivpat at 12 stays ahead of
    // two.kivpat at 15.
    EXPECT_EQ(names(recent_getlist), expected);
    // Emptying the lists again keeps these made-up paths out of tests that run later in the same
    // process.
    fs::remove(recent_file());
    recent_read();
}
