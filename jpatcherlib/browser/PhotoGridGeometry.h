// The arithmetic of the photo grid, apart from any component so that it can
// be checked alone: how many columns a width holds, how tall the content of
// a number of items is, and which part of a source picture goes where in a
// square cell.
#pragma once

namespace photogeometry {

// Columns of a grid W pixels wide: 2 below 101, else W over the item size
// (80 for 0), at least 2.
int columns(int width, long itemsize);
// The side of a cell: W divided by the columns, in whole pixels.
int cellSide(int width, int columns);
// The content's height for the items: whole rows of W / columns, at least 100.
int contentHeight(int width, int columns, int items);

// What of a source of sw by sh goes into a cell picture of side by side:
// the source area taken and the area of the cell it is drawn into.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Area &) const = default;
};
struct Fit {
    Area source, target;
};
// Fill (scaling 0) takes the largest square, from the middle with centring
// on, else from the top or left; fit (scaling on) never enlarges and draws
// at the top-left, shrinking so the longer side, or the side that is over,
// meets the cell.
Fit fit(int sw, int sh, int side, bool scaling, bool centering);

}  // namespace photogeometry
