// The circle menu's rules: the button's hit area inside a box, the item ids
// that carry a menu item and an enumerated index through a popup (the inlet
// menu numbers its items from 500), and the enumerated items themselves: a
// header first, "!" for a ticked item, "-" for a separator.

#include "kiv/jpopupmenu.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

long probe(const char *what, std::vector<double> in)
{
    return patcherview_circlemenu_probe(what, in.data(), (long)in.size(), nullptr, nullptr, 0);
}

TEST(CircleMenu, ButtonAreaIsAStripInsideTheLeftEdge)
{
    struct Case {
        std::vector<double> in;  // box x y w h, margin, point x y
        long over;
    };
    const Case cases[] = {
        {{0, 0, 100, 20, 0, 0, 2}, 1},       {{0, 0, 100, 20, 0, 5.9, 17.9}, 1},
        {{0, 0, 100, 20, 0, 6, 10}, 0},      {{0, 0, 100, 20, 0, 3, 1.9}, 0},
        {{0, 0, 100, 20, 0, 3, 18}, 0},      {{0, 0, 100, 7.9, 0, 1, 4}, 0},  // too low
        {{10, 10, 100, 30, 4, 14, 20}, 1},  // the margin moves the strip in
        {{10, 10, 100, 30, 4, 13.9, 20}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(probe("hit", c.in), c.over) << c.in[5] << "," << c.in[6];
}

TEST(CircleMenu, ItemIdsCarryTheMenuItemAndTheIndex)
{
    EXPECT_EQ(probe("commandid", {7}), 7L << 16);
    EXPECT_EQ(probe("enumid", {100, 3}), (100L << 16) | 0x40000000 | 3);
    // The inlet menu's second item: ids from (501 << 16) | 0x40000000.
    EXPECT_EQ(probe("inletid", {1, 0}), (501L << 16) | 0x40000000);
    EXPECT_EQ(probe("inletid", {1, 2}), (501L << 16) | 0x40000000 | 2);
    EXPECT_EQ(probe("menuitemof", {(double)((501L << 16) | 0x40000000 | 2)}), 501);
    EXPECT_EQ(probe("menuitemof", {(double)(7L << 16)}), 7);
}

TEST(CircleMenu, EnumeratedItemsTickSeparateAndComeUnderAHeader)
{
    patcherwindow_init();
    t_jpopupmenu *popup = jpopupmenu_create();
    jpopupmenu_setstandardstyle(popup, 1, 0, 0);
    t_jrgba styled[5];
    ASSERT_EQ(jpopupmenu_getlook(popup, styled, nullptr, nullptr), 0);
    std::vector<symbol *> names = {gensym("plain"), gensym("!ticked"), gensym("-"), gensym("last")};
    const double item = 120;
    EXPECT_EQ(patcherview_circlemenu_probe("enumerate", &item, 1, popup, names.data(),
                                           (long)names.size()),
              3);
    struct Row {
        std::string text;
        long id, checked, separator, header;
    };
    std::vector<Row> rows;
    t_jpopupmenu_iteminfo info;
    for (long i = 0; jpopupmenu_getitem(popup, i, &info) == 0; i++)
        rows.push_back({info.text, info.separator || info.header ? 0 : info.itemid, info.checked,
                        info.separator, info.header});
    const long base = (120L << 16) | 0x40000000;
    const std::vector<Row> expected = {
        {"Test Items", 0, 0, 0, 1}, {"plain", base | 0, 0, 0, 0}, {"ticked", base | 1, 1, 0, 0},
        {"", 0, 0, 1, 0},           {"last", base | 3, 0, 0, 0},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_EQ(rows[i].text, expected[i].text) << i;
        EXPECT_EQ(rows[i].id, expected[i].id) << i;
        EXPECT_EQ(rows[i].checked, expected[i].checked) << i;
        EXPECT_EQ(rows[i].separator, expected[i].separator) << i;
        EXPECT_EQ(rows[i].header, expected[i].header) << i;
    }
    // No interface colour is named for this command's header: the header
    // keeps the style's colour rather than turning invisible.
    t_jrgba look[5];
    ASSERT_EQ(jpopupmenu_getlook(popup, look, nullptr, nullptr), 0);
    EXPECT_EQ(look[4].alpha, styled[4].alpha);
    EXPECT_EQ(look[4].red, styled[4].red);
    jpopupmenu_destroy(popup);
}

}  // namespace

namespace {

TEST(PaletteTarget, AlphaPulsesBetweenTwoAndEightTenths)
{
    const long expected[] = {2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 3};
    for (long ticks = 0; ticks < (long)std::size(expected); ticks++)
        EXPECT_EQ(probe("palettealpha", {(double)ticks}), expected[ticks]) << ticks;
}

TEST(InspectorButton, SixteenPixelsAtEveryZoomLeftOfTheBox)
{
    struct Case {
        double zoom;
        long x, y, size;  // hundredths of a canvas unit, box at (100, 50), 20 high, margin 7
    };
    for (const Case &c :
         {Case{1.0, 9450, 5200, 1600}, Case{2.0, 10250, 5600, 800}, Case{0.5, 7850, 4400, 3200}}) {
        EXPECT_EQ(probe("inspectorbounds", {100, 50, 20, c.zoom, 0}), c.x) << c.zoom;
        EXPECT_EQ(probe("inspectorbounds", {100, 50, 20, c.zoom, 1}), c.y) << c.zoom;
        EXPECT_EQ(probe("inspectorbounds", {100, 50, 20, c.zoom, 2}), c.size) << c.zoom;
    }
}

}  // namespace
