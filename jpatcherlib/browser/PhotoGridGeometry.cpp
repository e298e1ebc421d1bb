// The photo grid's arithmetic (see PhotoGridGeometry.h).

#include "jpatcherlib/browser/PhotoGridGeometry.h"

#include <algorithm>
#include <cmath>

namespace photogeometry {

// Sizes a grid from its width and places a picture in a square cell, keeping no state between
// calls. The column count feeds both cell side and content height: 300 pixels at item size 80 give
// 3 columns of 100.
int columns(int width, long itemsize)
{
    if (width < 101)
        return 2;
    const long size = itemsize > 0 ? itemsize : 80;
    return (int)std::max<long>(2, width / size);
}

int cellSide(int width, int columns) { return columns > 0 ? width / columns : width; }

int contentHeight(int width, int columns, int items)
{
    if (columns <= 0)
        return 100;
    // Rounds up so that a part-filled last row counts: 7 items in 3 columns give (7 + 2) / 3 = 3
    // rows.
    const int rows = (items + columns - 1) / columns;
    return std::max(100, (int)std::floor((double)width / columns * rows));
}

Fit fit(int sw, int sh, int side, bool scaling, bool centering)
{
    if (sw <= 0 || sh <= 0 || side <= 0)
        return {};
    if (!scaling) {
        const int square = std::min(sw, sh);
        int x = 0, y = 0;
        if (centering) {
            x = (sw - square) / 2;
            y = (sh - square) / 2;
        }
        return {{x, y, square, square}, {0, 0, side, side}};
    }
    int w = sw, h = sh;
    // The longer side sets the scale: 400 by 200 into 100 gives 100 by 50.
    if (sw >= side && sh >= side) {
        const double scale = (double)side / std::max(sw, sh);
        w = (int)std::lround(sw * scale);
        h = (int)std::lround(sh * scale);
    } else if (sh > side) {
        w = (int)std::lround(sw * (double)side / sh);
        h = side;
    } else if (sw > side) {
        w = side;
        h = (int)std::lround(sh * (double)side / sw);
    }
    return {{0, 0, sw, sh}, {0, 0, w, h}};
}

}  // namespace photogeometry
