// The palette popup's arithmetic: how a category's icons wrap into columns
// and rows and how big the window gets, where the icons and the text line
// sit, how the tabs spread along the top, and which remembered tab a popup
// may open on.

#include "jpatcherlib/browser/PalettePopupLayout.h"

#include <gtest/gtest.h>

namespace {

using palettelayout::Grid;
using palettelayout::Rect;

TEST(PalettePopupLayout, IconsWrapIntoEvenRowsAndSizeTheWindow)
{
    const struct {
        long icons, categories, largest;
        Grid grid;
    } cases[] = {
        {30, 1, 30, {15, 2, 496, 113}},  // a nearly full second row narrows the columns
        {28, 1, 28, {17, 2, 560, 113}},  // a short second row keeps all 17
        {12, 1, 12, {12, 1, 400, 81}},   // one row is as wide as its icons
        {5, 1, 5, {5, 1, 240, 81}},      // narrow rows keep the smallest width
        {0, 1, 0, {17, 0, 560, 49}},     // no icons: no rows
        {17, 1, 17, {17, 1, 560, 81}},
        {46, 1, 46, {16, 3, 528, 145}},  // 46 mod 17 = 12: 17 - 5 / 3 columns
        {4, 2, 9, {9, 1, 304, 114}},     // tabs: one row as wide as the largest
        {9, 2, 9, {9, 1, 304, 114}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(palettelayout::grid(c.icons, c.categories, c.largest), c.grid)
            << c.icons << " icons in " << c.categories << " categories";
}

TEST(PalettePopupLayout, IconsAndTextLineDropUnderTheTabs)
{
    const Grid one = palettelayout::grid(30, 1, 30);
    EXPECT_EQ(palettelayout::icon(0, one, false), (Rect{12, 12, 24, 24}));
    EXPECT_EQ(palettelayout::icon(16, one, false), (Rect{44, 44, 24, 24})) << "second row";
    EXPECT_EQ(palettelayout::textLine(one, false), 81);
    const Grid tabs = palettelayout::grid(4, 2, 9);
    EXPECT_EQ(palettelayout::icon(3, tabs, true), (Rect{108, 45, 24, 24}));
    EXPECT_EQ(palettelayout::textLine(tabs, true), 82);
    // An empty grid has no columns to divide by.
    EXPECT_EQ(palettelayout::icon(2, Grid{}, false), (Rect{12, 76, 24, 24}));
}

TEST(PalettePopupLayout, TabsSpreadAcrossTheTopOrSitOnTheTextLine)
{
    // 304 wide, labels 40 and 50: total 102, gap (288 - 102) / 1 + 3.
    const auto two = palettelayout::tabs({40, 50}, 304, 82);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (Rect{8, 5, 43, 30}));
    EXPECT_EQ(two[1], (Rect{8 + 43 + 189, 5, 53, 30}));
    const auto one = palettelayout::tabs({40}, 240, 81);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (Rect{8, 81, 43, 30}));
    EXPECT_TRUE(palettelayout::tabs({}, 240, 81).empty());
}

TEST(PalettePopupLayout, ARememberedTabPastThePopupsTabsOpensTheFirst)
{
    const struct {
        long remembered, categories, tab;
    } cases[] = {{2, 3, 2}, {2, 2, 0}, {5, 1, 0}, {-1, 4, 0}, {0, 0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(palettelayout::rememberedTab(c.remembered, c.categories), c.tab)
            << c.remembered << " of " << c.categories;
}

}  // namespace
