// The icon palette's arithmetic (IconPaletteGeometry.h).

#include "jpatcherlib/browser/IconPaletteGeometry.h"

#include <algorithm>

namespace icongeometry {

// Works out columns, boxes and arrow-key moves from plain numbers, reading its proportions from
// one mutable Params object that lives for the whole process. Changing that object moves the boxes
// cell() returns, and with them what the header's hit() reports, since hit() tests against the
// same boxes.
Params &params()
{
    static Params shared;
    return shared;
}

Grid grid(int width, int cellWidth, int icons)
{
    const int w = cellWidth < 1 ? 1 : cellWidth;
    Grid g;
    g.columns = width / w;
    if (g.columns == 0) {
        g.columns = 1;
        g.rows = icons;
    } else {
        // Rounds up: 7 icons in 3 columns take 3 rows.
        g.rows = (icons + g.columns - 1) / g.columns;
    }
    return g;
}

Cell cell(double x, double y, int cellWidth, int cellHeight, double textWidth, bool clamp)
{
    const Params &p = params();
    const double W = cellWidth, H = cellHeight;
    Cell c;
    const double s = p.iconSize * W;
    c.icon = {x + W / 2 - s / 2, y + p.topMargin * H, s, s};
    c.fontHeight = p.fontSize * H;
    const double t = clamp ? std::min(textWidth, 0.95 * W) : textWidth;
    c.caption = {x + W / 2 - t / 2, c.icon.y + s + p.labelMargin * H, t, c.fontHeight};
    return c;
}

Move move(Key key, int i, const Grid &g, int n)
{
    const int c = g.columns, r = g.rows;
    if (n <= 0 || c <= 0)
        return {};
    // With nothing selected, up enters at the first icon of the last row: 7 icons in 3 columns
    // give index 6. Left and right count as used but leave the index at -1.
    if (i < 0) {
        if (key == Key::up)
            return {true, std::min(n - 1, std::max(0, (r - 1) * c))};
        if (key == Key::down)
            return {true, 0};
        return {true, -1};
    }
    switch (key) {
    case Key::up:
        return i < c ? Move{false, i} : Move{true, i - c};
    case Key::down:
        // With 7 icons in 3 columns, down from 4 aims at 7 and is cut to the last icon, 6.
        return i / c >= r - 1 ? Move{false, i} : Move{true, std::min(i + c, n - 1)};
    case Key::right:
        if (c <= 1 || i % c == c - 1)
            return {true, i};
        return {true, std::min(i + 1, n - 1)};
    case Key::left:
        if (c <= 1 || i % c == 0)
            return {true, i};
        return {true, i - 1};
    }
    return {};
}

}  // namespace icongeometry
