// The swatches file: what the program writes reads back to the same bytes;
// a damaged file is refused with a console line and the swatches stay; at
// most 56 entries are taken and an entry without four numbers keeps its
// swatch; the old file name is tried when the new file is unusable; the
// table goes back to the file at shutdown only when it changed.

#include "support/console_capture.h"
#include "support/file_text.h"

#include "kiv/fileops.h"
#include "kiv/preferences.h"
#include "kiv/swatches.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

namespace {

// Gives a test the preferences folder and the means to plant or inspect files there. The default
// initialiser of path runs before the constructor body, so preferences_path has the last word on
// its value.
struct Prefs {
    Prefs() { EXPECT_EQ(preferences_path("", 1, &path), 0); }
    std::string file(const char *name) const
    {
        char full[4096];
        path_toabsolutesystempath(path, name, full);
        return full;
    }
    void put(const char *name, const std::string &text) const
    {
        // The stream is a temporary, closed at the end of this statement, so the text is complete
        // on disk before a test reads it. Binary mode keeps the bytes as given.
        std::ofstream(file(name), std::ios::binary) << text;
    }
    short path = 0;
};

// Starts from four zeros, which differ from the opaque black {0, 0, 0, 1} that swatch 0 has after
// a reset.
std::array<double, 4> swatch(long i)
{
    std::array<double, 4> c{};
    swatches_getcolor(i, c.data());
    return c;
}

// Builds a file of n equal entries. std::to_string gives six decimals, so 0.125 becomes 0.125000;
// a first value needing more digits would not compare equal after reading.
std::string entries(int n, double first)
{
    std::string s = "{\"swatches\":[";
    for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + std::string("{\"color\":[") + std::to_string(first) +
             ",0.5,0.25,1.0]}";
    return s + "]}";
}

TEST(SwatchesFile, WhatItWritesReadsBackByteForByte)
{
    swatches_reset();
    Prefs prefs;
    // Values such as 1/3 have no exact decimal form, so the exact comparison below fails if the
    // writer drops digits.
    const double odd[] = {0.1, 1.0 / 3.0, 2.0 / 3.0, 0.987654321};
    swatches_setcolor(12, odd);
    ASSERT_EQ(swatches_write("a.kivswatches", prefs.path), 0);
    const std::string first = kivtest::read_text(prefs.file("a.kivswatches"));
    EXPECT_NE(first.find("\"swatches\""), std::string::npos);
    // Without this reset the colour could simply be left over in memory instead of coming from the
    // file.
    swatches_reset();
    ASSERT_EQ(swatches_read("a.kivswatches", prefs.path), 0);
    EXPECT_EQ(swatch(12), (std::array<double, 4>{odd[0], odd[1], odd[2], odd[3]}));
    ASSERT_EQ(swatches_write("b.kivswatches", prefs.path), 0);
    EXPECT_EQ(kivtest::read_text(prefs.file("b.kivswatches")), first);
}

TEST(SwatchesFile, ADamagedFileIsRefusedAndTheSwatchesStay)
{
    Prefs prefs;
    // The second text breaks off after a complete red entry. Swatch 0 staying black shows that
    // nothing is applied before the whole text is accepted.
    const char *damaged[] = {"",
                             "{\"swatches\":[{\"color\":[1,0,0,1]}",
                             "[1,2,3]",
                             "{\"other\":1}",
                             "{\"swatches\":\"red\"}",
                             "not json at all"};
    for (const char *text : damaged) {
        swatches_reset();
        const double mark[] = {0.5, 0.5, 0.5, 0.5};
        swatches_setcolor(3, mark);
        prefs.put("bad.kivswatches", text);
        kivtest::ConsoleCapture console;
        EXPECT_NE(swatches_read("bad.kivswatches", prefs.path), 0) << text;
        EXPECT_TRUE(console.contains(
            "swatches: bad.kivswatches is not a swatches file; the swatches are unchanged"))
            << text;
        EXPECT_EQ(swatch(3), (std::array<double, 4>{0.5, 0.5, 0.5, 0.5})) << text;
        EXPECT_EQ(swatch(0), (std::array<double, 4>{0, 0, 0, 1})) << text;
    }
}

TEST(SwatchesFile, EntriesBeyondTheTableAndIncompleteEntries)
{
    Prefs prefs;
    swatches_reset();
    // Of the 60 entries, 0 to 55 fill the table and the last four are dropped, yet the read still
    // succeeds.
    prefs.put("long.kivswatches", entries(60, 0.75));
    ASSERT_EQ(swatches_read("long.kivswatches", prefs.path), 0);
    EXPECT_EQ(swatch(55), (std::array<double, 4>{0.75, 0.5, 0.25, 1.0}));
    EXPECT_EQ(swatches_getcolor(56, nullptr), -1);

    swatches_reset();
    // A skipped entry still uses up its index: the entries at 0, 1 and 2 lack four numbers, and
    // the complete fourth one lands in swatch 3.
    prefs.put("some.kivswatches",
              "{\"swatches\":[{\"color\":[0.1,0.2,0.3]},{},{\"color\":[0.1,\"x\",0.3,1]},"
              "{\"color\":[0.4,0.3,0.2,0.1]}]}");
    ASSERT_EQ(swatches_read("some.kivswatches", prefs.path), 0);
    EXPECT_EQ(swatch(0), (std::array<double, 4>{0, 0, 0, 1}));
    EXPECT_EQ(swatch(1), (std::array<double, 4>{1, 1, 1, 1}));
    EXPECT_EQ(swatch(3), (std::array<double, 4>{0.4, 0.3, 0.2, 0.1}));
    // An empty list is a valid file that changes nothing, unlike a missing one.
    prefs.put("empty.kivswatches", "{\"swatches\":[]}");
    ASSERT_EQ(swatches_read("empty.kivswatches", prefs.path), 0);
    EXPECT_EQ(swatch(3), (std::array<double, 4>{0.4, 0.3, 0.2, 0.1}));
}

TEST(SwatchesFile, FirstUseFallsBackToTheOldNameAndShutdownWritesOnlyAChange)
{
    Prefs prefs;
    swatches_reset();
    // Valid JSON without a "swatches" list, so swatches_init turns to the old name, whose first
    // colour starts with 0.125.
    prefs.put("swatches.kivswatches", "{\"colours\":[]}");
    prefs.put("swatches.kivpref", entries(1, 0.125));
    kivtest::ConsoleCapture console;
    swatches_init();
    EXPECT_EQ(swatch(0), (std::array<double, 4>{0.125, 0.5, 0.25, 1.0}));

    const std::string before = kivtest::read_text(prefs.file("swatches.kivswatches"));
    swatches_shutdown();  // read, not changed: the file stays
    EXPECT_EQ(kivtest::read_text(prefs.file("swatches.kivswatches")), before);
    const double blue[] = {0, 0, 1, 1};
    swatches_setcolor(5, blue);
    swatches_shutdown();
    // Clears the table so that both colours below must come from the file: the one set at 5 and
    // the one loaded under the old name.
    swatches_reset();
    ASSERT_EQ(swatches_read("swatches.kivswatches", prefs.path), 0);
    EXPECT_EQ(swatch(5), (std::array<double, 4>{0, 0, 1, 1}));
    EXPECT_EQ(swatch(0), (std::array<double, 4>{0.125, 0.5, 0.25, 1.0}));
}

}  // namespace
