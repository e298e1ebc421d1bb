// Layer jpatcherlib/widgets; uses: the toolkit only.
// The row arithmetic of the draglist's item list: the height of an item and
// the row lines painted behind the items, for any row height a "size"
// message may bring (below 1, zero, negative or not a number: the list
// works with rows one pixel high, so painting always ends), and the insert
// index of a drop below the items. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivwidgets {

// The row height the list works with: at least 1 pixel.
double usableRowHeight(double rowHeight);
// An item's height: the usable row height rounded to the nearest integer.
int itemHeight(double rowHeight);
// Lines 1 pixel high at y = 0, then y = trunc(previous + row height), while
// y is above clipBottom; answers how many were drawn.
int paintRowLines(juce::Graphics &g, int width, int clipBottom, double rowHeight,
                  juce::Colour colour);
// Where a drop on the list itself goes: the toolkit's index unless it is 0;
// then the end when the last mouse-up lay below half an item (counted from
// the list's own top), else 0.
int dropInsertIndex(int toolkitIndex, int numItems, int lastMouseUpY, int listY, double rowHeight);

}  // namespace kivwidgets
