// The photo grid's arithmetic: columns and cells for a width and item size,
// the content's height, and which part of a picture a cell shows in fill
// and fit modes.

#include "jpatcherlib/browser/PhotoGridGeometry.h"

#include <gtest/gtest.h>

namespace {

using photogeometry::Area;

TEST(PhotoGridGeometry, ColumnsCellsAndContentHeight)
{
    const struct {
        int width;
        long itemsize;
        int columns, side;
    } widths[] = {
        {100, 80, 2, 50},    // narrow grids always have two columns
        {400, 120, 3, 133},  // the cell takes the width the columns leave
        {400, 0, 5, 80},     // no item size counts as 80
        {150, 200, 2, 75},   // items wider than the grid: still two
    };
    for (const auto &w : widths) {
        const int columns = photogeometry::columns(w.width, w.itemsize);
        EXPECT_EQ(columns, w.columns) << w.width << " wide, item size " << w.itemsize;
        EXPECT_EQ(photogeometry::cellSide(w.width, columns), w.side) << w.width;
    }
    EXPECT_EQ(photogeometry::contentHeight(200, 2, 5), 300) << "three rows of 100";
    EXPECT_EQ(photogeometry::contentHeight(200, 2, 0), 100) << "an empty grid keeps 100";
    EXPECT_EQ(photogeometry::contentHeight(400, 3, 4), 266) << "whole pixels of 133.3 a row";
}

TEST(PhotoGridGeometry, FillTakesASquareAndFitNeverEnlarges)
{
    const struct {
        int sw, sh, side;
        bool scaling, centering;
        Area source, target;
    } cases[] = {
        // Fill: the largest square, from the middle or from the top-left.
        {400, 200, 200, false, true, {100, 0, 200, 200}, {0, 0, 200, 200}},
        {400, 200, 200, false, false, {0, 0, 200, 200}, {0, 0, 200, 200}},
        {200, 400, 100, false, true, {0, 100, 200, 200}, {0, 0, 100, 100}},
        // Fit: the whole source at the top-left, shrunk only where it is over.
        {60, 40, 118, true, true, {0, 0, 60, 40}, {0, 0, 60, 40}},
        {400, 200, 118, true, true, {0, 0, 400, 200}, {0, 0, 118, 59}},
        {200, 400, 118, true, false, {0, 0, 200, 400}, {0, 0, 59, 118}},
        {100, 300, 118, true, true, {0, 0, 100, 300}, {0, 0, 39, 118}},
        {300, 100, 118, true, true, {0, 0, 300, 100}, {0, 0, 118, 39}},
        // Nothing to show gives nothing to draw.
        {0, 50, 118, true, true, {}, {}},
    };
    for (const auto &c : cases) {
        const photogeometry::Fit f = photogeometry::fit(c.sw, c.sh, c.side, c.scaling, c.centering);
        EXPECT_TRUE(f.source == c.source && f.target == c.target)
            << c.sw << "x" << c.sh << " into " << c.side << (c.scaling ? " fit" : " fill")
            << ": source " << f.source.x << "," << f.source.y << " " << f.source.width << "x"
            << f.source.height << ", target " << f.target.width << "x" << f.target.height;
    }
}

}  // namespace
