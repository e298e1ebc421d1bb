// Colour palettes read from palette patcher files: what a file's boxes give
// a palette, which palette a well for an attribute starts with, the
// built-in "Standard" palette when no file is the default, the menu order,
// and the bound on the colours one file may add.

#include "jpatcherlib/patcher_support.h"

#include "kiv/attribute_access.h"
#include "kiv/jfill.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "probes/probes.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::string palette_probe(const std::string &step)
{
    static char out[1 << 16];
    out[0] = 0;
    return colorpalette_probe(step.c_str(), out, sizeof out) < 0 ? "(refused)" : out;
}

// A palette patcher: one comment per setting (varname and text), then one
// panel per colour.
std::string palette_file(const std::vector<std::pair<std::string, std::string>> &settings,
                         const std::vector<std::string> &colours)
{
    std::string boxes;
    for (const auto &[varname, text] : settings)
        boxes += std::string(boxes.empty() ? "" : ",") +
                 R"({"box": {"kivclass": "comment", "varname": ")" + varname + R"(", "text": )" +
                 text + "}}";
    for (const std::string &c : colours)
        boxes += std::string(boxes.empty() ? "" : ",") +
                 R"({"box": {"kivclass": "panel", "bgcolor": )" + c + "}}";
    return R"({"patcher": {"fileversion": 1, "boxes": [)" + boxes + "]}}";
}

class ColourPalettes : public kivtest::OnePatcherTest
{
protected:
    void TearDown() override
    {
        if (object *open = colorpopup_getopen())
            object_free(open);
        palette_probe("load");  // later tests start with "Standard" alone
        OnePatcherTest::TearDown();
    }
    void write(const std::string &name, const std::string &text)
    {
        std::ofstream(folder / name) << text;
    }
    std::string load() { return palette_probe("load " + folder.string()); }

    kivtest::TempTree tree;
    std::filesystem::path folder = tree.dir("palettes");
};

TEST_F(ColourPalettes, WithoutPaletteFilesStandardIsTheDefaultWithItsThirtyColours)
{
    ASSERT_EQ(load(), "");
    EXPECT_EQ(palette_probe("list"),
              "Standard attrname= user=0 default=1 count=30 first=FFB36AE2\n");
    EXPECT_EQ(palette_probe("for bgcolor"), palette_probe("for color"));
    struct Case {
        long index;
        const char *shown;
    } const cases[] = {
        {0, "30 FFB36AE2"},  {5, "30 FF51A7F9"},  {23, "30 FF001452"},
        {29, "30 FF000000"}, {30, "30 FFFFFFFF"}, {-1, "30 FFFFFFFF"},  // white past the end
    };
    for (const Case &c : cases)
        EXPECT_EQ(palette_probe("nth " + std::to_string(c.index)), c.shown) << c.index;
}

// The boxes of a file: colours from "bgcolor" (white when they are not four
// numbers), settings from the boxes named attrname, label, user, default.
TEST_F(ColourPalettes, AFilesBoxesGiveTheColoursAndSettings)
{
    write("warm.kivpat",
          palette_file({{"attrname", R"("bgcolor")"}, {"label", R"("Warm")"}, {"user", R"("7")"}},
                       {"[1.0, 0.0, 0.0, 1.0]", "[0.0, 0.0, 1.0, 0.5]", "[0.5, 0.5]",
                        R"(["a", "b", "c", "d"])"}));
    write("nolabel.kivpat", palette_file({}, {"[0.0, 1.0, 0.0, 1.0]"}));
    write("notes.txt", palette_file({{"label", R"("Ignored")"}}, {}));
    write("broken.kivpat", "{\"patcher\": {\"boxes\": [");
    write("noboxes.kivpat", R"({"something": {}})");
    ASSERT_EQ(load(), "");

    const std::string warm = palette_probe("read " + (folder / "warm.kivpat").string());
    EXPECT_EQ(warm, "Warm attrname=bgcolor user=7 default=0 count=4 first=FFFF0000 FFFF0000 "
                    "800000FF FFFFFFFF FFFFFFFF");
    EXPECT_EQ(palette_probe("read " + (folder / "broken.kivpat").string()), "(refused)");
    EXPECT_EQ(palette_probe("read " + (folder / "noboxes.kivpat").string()), "(refused)");

    // Menu order is by label; a palette without one gets a name of its own,
    // and the unreadable files and other files are skipped.
    const std::string list = palette_probe("list");
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = list.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(list.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u) << list;
    EXPECT_EQ(lines[0], "Standard attrname= user=0 default=1 count=30 first=FFB36AE2");
    EXPECT_EQ(lines[1].substr(0, 5), "Warm ");
    const std::string unlabelled = lines[2].substr(0, lines[2].find(" attrname"));
    EXPECT_FALSE(unlabelled.empty());
    EXPECT_GT(unlabelled, "Warm");
    EXPECT_EQ(lines[2].substr(unlabelled.size()),
              " attrname= user=0 default=0 count=1 first=FF00FF00");

    // A well for "bgcolor" starts with the palette meant for it; others with
    // the default.
    EXPECT_EQ(palette_probe("for bgcolor").substr(0, 5), "Warm ");
    EXPECT_EQ(palette_probe("for color").substr(0, 9), "Standard ");
}

// A file marked default takes the place of "Standard"; of two files for one
// attribute, the later in name order wins.
TEST_F(ColourPalettes, ADefaultFileReplacesStandardAndALaterFileWinsItsKey)
{
    write("a.kivpat", palette_file({{"label", R"("Alpha")"}, {"attrname", R"("textcolor")"}},
                                   {"[0.1, 0.1, 0.1, 1.0]"}));
    write("b.kivpat", palette_file({{"label", R"("Beta")"}, {"attrname", R"("textcolor")"}},
                                   {"[0.2, 0.2, 0.2, 1.0]"}));
    write("c.kivpat",
          palette_file({{"label", R"("House")"}, {"default", "1"}}, {"[0.3, 0.3, 0.3, 1.0]"}));
    ASSERT_EQ(load(), "");
    EXPECT_EQ(palette_probe("list").find("Standard"), std::string::npos);
    EXPECT_EQ(palette_probe("for color").substr(0, 6), "House ");
    EXPECT_EQ(palette_probe("for textcolor").substr(0, 5), "Beta ");
}

// One file may add at most 512 colours; the rest are dropped.
TEST_F(ColourPalettes, AFileAddsAtMostFiveHundredAndTwelveColours)
{
    std::vector<std::string> colours;
    for (int i = 0; i < 600; ++i)
        colours.push_back(i < 511 ? "[0.0, 0.0, 0.0, 1.0]" : "[1.0, 0.0, 0.0, 1.0]");
    write("big.kivpat", palette_file({{"label", R"("Big")"}}, colours));
    ASSERT_EQ(load(), "");
    const std::string big = palette_probe("read " + (folder / "big.kivpat").string());
    EXPECT_NE(big.find("count=512 "), std::string::npos);
    EXPECT_EQ(big.substr(big.size() - 18), " FF000000 FFFF0000") << "the 512th is kept";
}

// The popup of a well for "bgcolor" starts with the palette for it; its
// swatches past the palette's colours are white, with the opacity kept.
TEST_F(ColourPalettes, APopupStartsWithTheWellsPaletteAndPadsItWithWhite)
{
    write("bg.kivpat", palette_file({{"attrname", R"("bgcolor")"}, {"label", R"("Grounds")"}},
                                    {"[0.0, 0.5, 0.0, 1.0]"}));
    ASSERT_EQ(load(), "");
    object *w = newobject_sprintf(
        patcher, "@kivclass colorwell @patching_rect 10 10 30 30 @colorattrname bgcolor "
                 "@color 0 0 0 0.25");
    ASSERT_NE(w, nullptr);
    object_method(w, gensym("showpopup"));
    char out[256] = "";
    ASSERT_GT(colorpopup_probe(colorpopup_getopen(), "describe", out, sizeof out), 0);
    EXPECT_EQ(std::string(out).substr(0, 8), "Grounds ");
    ASSERT_EQ(colorpopup_probe(colorpopup_getopen(), "swatch 1", out, sizeof out), 0);
    t_jrgba c{};
    object_attr_getjrgba(w, gensym("color"), &c);
    EXPECT_EQ(jrgba_compare(&c, std::vector<t_jrgba>{{1, 1, 1, 0.25}}.data()), 1);
    ASSERT_EQ(colorpopup_probe(colorpopup_getopen(), "swatch 0", out, sizeof out), 0);
    object_attr_getjrgba(w, gensym("color"), &c);
    EXPECT_EQ(jrgba_compare(&c, std::vector<t_jrgba>{{0, 0.5, 0, 0.25}}.data()), 1);
}

}  // namespace
