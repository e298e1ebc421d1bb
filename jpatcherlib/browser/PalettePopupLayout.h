// The arithmetic of the palette popup, apart from its boxes so that it can be
// checked alone: how many columns and rows of 32-pixel icons a category
// takes, the window's size, where each icon sits, and where the tab labels go
// along the top. Plain numbers in, plain numbers out.
#pragma once

#include <vector>

namespace palettelayout {

// A popup holds at most this many categories; a definition's further ones
// are not shown.
constexpr long maxCategories = 6;

struct Grid {
    long columns = 0, rows = 0, width = 0, height = 0;
    bool operator==(const Grid &) const = default;
};

// The grid for the icons of the current category (icons) when the popup
// has that many categories; with two or more, one row as wide as the
// largest category (largest).
Grid grid(long icons, long categories, long largest);

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect &) const = default;
};

// The square of icon i in a grid, lowered under the tabs when there are any.
Rect icon(long index, const Grid &g, bool tabs);
// The top of the line under the icons holding the title and description.
double textLine(const Grid &g, bool tabs);

// The tab labels of text widths along a popup of that width: with several
// categories spread over the top, with one sat at the text line (top).
std::vector<Rect> tabs(const std::vector<double> &textWidths, long width, double top);

// The remembered tab for a popup of that many categories: an index past
// them (chosen in a popup with more tabs) falls back to the first.
long rememberedTab(long remembered, long categories);

}  // namespace palettelayout
