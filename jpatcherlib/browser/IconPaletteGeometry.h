// The arithmetic of the icon palette's grids, apart from any component so
// that it can be checked alone: how a category's icons fill a width in
// cells, which icon a point hits, where an icon and its caption sit in a
// cell, and how the arrow keys move the selection.
#pragma once

namespace icongeometry {

// Fractions of the cell size the palettes share (set by "params").
struct Params {
    double iconSize = 0.61, fontSize = 0.235, hMargin = 0.175, topMargin = 0.11, labelMargin = 0.04,
           textBorder = 0.06, iconBorder = 0.09;
};
Params &params();

struct Grid {
    int columns = 0, rows = 0;
    bool operator==(const Grid &) const = default;
};
// The grid of n icons in cells of cellWidth across a width: one column of
// n rows when not even one cell fits. Cell sizes below 1 count as 1.
Grid grid(int width, int cellWidth, int icons);

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    bool contains(double px, double py) const
    {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};
struct Cell {
    Box icon, caption;
    double fontHeight = 0;
};
// Icon i's square and caption in a cell of W by H at (x, y), for a caption
// textWidth wide; clamping keeps the caption inside the cell.
Cell cell(double x, double y, int cellWidth, int cellHeight, double textWidth, bool clamp);

// The icon a point of the grid hits, -1 for none; the caption widths of
// the icons are asked through textWidth(i).
template <typename Widths>
int hit(double px, double py, const Grid &g, int cellWidth, int cellHeight, int icons,
        Widths textWidth)
{
    const int w = cellWidth < 1 ? 1 : cellWidth, h = cellHeight < 1 ? 1 : cellHeight;
    if (px < 0 || py < 0)
        return -1;
    const int row = int(py) / h, column = int(px) / w;
    if (column >= g.columns)
        return -1;
    const int index = column + g.columns * row;
    if (index >= icons)
        return -1;
    const Cell c = cell(double(column * w), double(row * h), w, h, textWidth(index), true);
    return c.icon.contains(px, py) || c.caption.contains(px, py) ? index : -1;
}

enum class Key { up, down, left, right };
struct Move {
    bool used = false;
    int index = -1;
};
// The selection after an arrow key over n icons (index -1: none); a key
// that is not used goes on to the tree around the grid.
Move move(Key key, int index, const Grid &g, int icons);

}  // namespace icongeometry
