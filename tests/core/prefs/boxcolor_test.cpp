// Box colours: the built-in tables, which indexes can change, and the
// preference file in the test's own preferences folder, read back as a
// restarted program would.

#include "kiv/boxcolor.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Checks the box colour table in memory and the text form it takes in the preferences file. The
// tests share that table and the file under XDG_CONFIG_HOME, so within one process their order
// matters: the built-in values are compared before later tests replace entries 5 and 15, and the
// file's absence is checked before a save creates it. Lookups go through one helper, while the
// file is read and written directly, so saving and loading are each tested against literal text.
std::filesystem::path prefs_file()
{
    return std::filesystem::path(getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7" /
           "kivboxcolors.txt";
}

std::string read_file(const std::filesystem::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, because an ofstream does not make them and would fail
// silently. The temporary stream closes at the end of its statement, so the text is on disk before
// the caller loads it.
void write_file(const std::filesystem::path &p, const std::string &text)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Starts from 1, 2, 3, so a lookup that leaves its output alone shows up as a mismatch.
t_rgbcolor box(long index)
{
    t_rgbcolor c{1, 2, 3};
    box_getcolor(nullptr, index, &c);
    return c;
}

bool same(const t_rgbcolor &a, const t_rgbcolor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(BoxColor, BuiltInTablesAndLookups)
{
    struct Case {
        long index;
        t_rgbcolor palette;
    } cases[] = {{0, {0xffff, 0xffff, 0xffff}},
                 {1, {0, 0, 0}},
                 {39, {0x7000, 0x1c69, 0x4d6b}},
                 {47, {0x5eb3, 0xcddd, 0xcddd}}};
    for (const Case &c : cases) {
        t_rgbcolor got{}, also{};
        palette_getcolor(nullptr, c.index, &got);
        patcher_getcolor(nullptr, c.index, &also);
        EXPECT_TRUE(same(got, c.palette)) << c.index;
        EXPECT_TRUE(same(also, c.palette)) << c.index;
    }
    t_rgbcolor grey{0xaaaa, 0xaaaa, 0xaaaa}, nowhere{1, 2, 3}, last{0xffff, 0x8a3c, 0xd709};
    EXPECT_EQ(boxcolor_rgb2index(&grey), 0);
    EXPECT_EQ(boxcolor_rgb2index(&last), 15);
    EXPECT_EQ(boxcolor_rgb2index(&nowhere), -1);
    EXPECT_EQ(boxcolor_rgb2index(nullptr), -1);

    // The capture has to exist before the lookup, which prints the expected message.
    kivtest::ConsoleCapture console;
    EXPECT_TRUE(same(box(9), {0x9c28, 0xb332, 0xffff}));
    EXPECT_TRUE(console.contains("box_getcolor: we need a simple way to do this."));
}

TEST(BoxColor, OnlyIndexesOneToFifteenChange)
{
    t_rgbcolor red{0xffff, 0, 0};
    for (long index : {0L, 16L, -1L})
        boxcolor_setcolor(index, &red, 1);
    EXPECT_TRUE(same(box(0), {0xaaaa, 0xaaaa, 0xaaaa}));
    EXPECT_FALSE(std::filesystem::exists(prefs_file()));  // nothing was saved either
    // A last argument of 0 changes the colour in memory only, so there is still no file.
    boxcolor_setcolor(15, &red, 0);
    EXPECT_TRUE(same(box(15), red));
    EXPECT_FALSE(std::filesystem::exists(prefs_file()));
}

TEST(BoxColor, SavedColoursReadBackWithoutTheirLowByte)
{
    // Only the high byte of a component is saved: 0xffff is written as 255 and returns as 0xff00,
    // while 0x00ff is written as 0.
    t_rgbcolor red{0xffff, 0x00ff, 0x0000};
    boxcolor_setcolor(5, &red, 1);
    std::string text = read_file(prefs_file());
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(text.rfind("kiv boxcolor 0 170 170 170 0;\nkiv boxcolor 1 204 156 97 0;\n", 0), 0u);
    EXPECT_NE(text.find("kiv boxcolor 5 255 0 0 0;\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);

    // Replaces the colour without saving, so the red found after loading must come from the file.
    t_rgbcolor other{1, 1, 1};
    boxcolor_setcolor(5, &other, 0);
    boxcolor_init();  // as the next start-up does
    EXPECT_TRUE(same(box(5), {0xff00, 0x0000, 0x0000}));
    EXPECT_TRUE(same(box(1), {0xcc00, 0x9c00, 0x6100}));  // every line is read back
}

// Runs in a fresh process: it needs the built-in box colours, which other
// tests change.
TEST(BoxColor, ReadingIgnoresIndexZeroAndLinesForOthers)
{
    kivtest::in_fresh_process([&] {
        write_file(prefs_file(), "kiv boxcolor 0 1 2 3 0;\n"
                                 "kiv setdialogpath a b c;\n"
                                 "other boxcolor 4 9 9 9 0;\n"
                                 "kiv boxcolor 3 16 32 48 0;\n"
                                 "kiv boxcolor 2 1;\n");
        boxcolor_init();
        EXPECT_TRUE(same(box(0), {0xaaaa, 0xaaaa, 0xaaaa}));
        EXPECT_TRUE(same(box(4), {0xffff, 0x9c28, 0x9c28}));
        EXPECT_TRUE(same(box(3), {0x1000, 0x2000, 0x3000}));
        EXPECT_TRUE(same(box(2), {0x0100, 0, 0}));  // missing components are 0
    });
}

TEST(BoxColor, SaveFailsWhenThePreferencesFolderCannotBeMade)
{
    std::filesystem::path blocker = std::filesystem::path(getenv("HOME")) / "not-a-folder";
    write_file(blocker, "x");
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    std::string config = getenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    EXPECT_EQ(boxcolor_saveprefs(), -1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);  // later tests keep their preferences
}

}  // namespace
