// The icon palette's arithmetic: how icons fill a width, which icon a point
// hits (icon square and caption only), and how the arrow keys move the
// selection or hand the key on to the tree.

#include "jpatcherlib/browser/IconPaletteGeometry.h"

#include <gtest/gtest.h>

namespace {

using icongeometry::Grid;
using icongeometry::Key;

TEST(IconPaletteGeometry, IconsFillTheWidthInWholeCells)
{
    const struct {
        int width, cell, icons;
        Grid grid;
    } cases[] = {
        {150, 68, 5, {2, 3}},  // two whole cells across
        {40, 68, 4, {1, 4}},   // narrower than a cell: one column, a row each
        {300, 68, 0, {4, 0}},
        {300, 0, 3, {300, 1}},  // a cell size of 0 counts as 1
    };
    for (const auto &c : cases)
        EXPECT_EQ(icongeometry::grid(c.width, c.cell, c.icons), c.grid)
            << c.width << " wide, cells of " << c.cell;
}

TEST(IconPaletteGeometry, APointHitsAnIconOnlyOnItsSquareOrCaption)
{
    const Grid g = icongeometry::grid(150, 68, 3);
    auto width = [](int) { return 30.0; };
    // Cell 0: icon side 41.48 from x 13.26, top 5.94; caption 30 wide under it.
    const struct {
        double x, y;
        int icon;
    } points[] = {
        {34, 20, 0},                               // the icon square
        {34, 52, 0},                               // the caption
        {2, 20, -1},                               // the cell's margin
        {140, 20, -1},                             // past the two columns
        {34 + 68, 20, 1}, {34 + 68, 54 + 20, -1},  // row 2, column 2: no fourth icon
        {34, 54 + 20, 2},
    };
    for (const auto &p : points)
        EXPECT_EQ(icongeometry::hit(p.x, p.y, g, 68, 54, 3, width), p.icon)
            << "at " << p.x << ", " << p.y;
}

TEST(IconPaletteGeometry, ArrowKeysMoveWithinTheGridOrPassOn)
{
    const Grid g{3, 2};  // five icons in three columns
    const struct {
        Key key;
        int from;
        bool used;
        int to;
    } moves[] = {
        {Key::down, 1, true, 4},   {Key::down, 2, true, 4},  // limited to the last icon
        {Key::down, 3, false, 3},                            // the last row passes it on
        {Key::up, 4, true, 1},     {Key::up, 1, false, 1},
        {Key::right, 0, true, 1},  {Key::right, 2, true, 2},  // the row's end holds
        {Key::left, 3, true, 3},   {Key::left, 4, true, 3},
        {Key::up, -1, true, 3},    {Key::down, -1, true, 0},  // from no selection
        {Key::left, -1, true, -1},
    };
    for (const auto &m : moves) {
        const auto r = icongeometry::move(m.key, m.from, g, 5);
        EXPECT_EQ(r.used, m.used) << "from " << m.from;
        if (r.used) {
            EXPECT_EQ(r.index, m.to) << "from " << m.from;
        }
    }
}

}  // namespace
