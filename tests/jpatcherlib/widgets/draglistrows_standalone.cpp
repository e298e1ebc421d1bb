// The draglist's rows for every row height a "size" message may bring:
// heights below one pixel (zero, negative, not a number) still advance the
// row lines, so painting ends; and where a drop below the items goes.

#include "jpatcherlib/widgets/DragListRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(DragListRows, EveryRowHeightAdvancesTheLines)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double height;
        int itemHeight;
        int lines;  // in 100 pixels
    } cases[] = {{30, 30, 4}, {30.4, 30, 4}, {1, 1, 100},   {0.3, 1, 100},
                 {0, 1, 100}, {-5, 1, 100},  {nan, 1, 100}, {2.5, 3, 50}};
    juce::Image image(juce::Image::ARGB, 10, 100, true);
    for (const Case &c : cases) {
        juce::Graphics g(image);
        EXPECT_EQ(kivwidgets::itemHeight(c.height), c.itemHeight) << c.height;
        EXPECT_EQ(kivwidgets::paintRowLines(g, 10, 100, c.height, juce::Colours::black), c.lines)
            << c.height;
    }
}

TEST(DragListRows, ADropOnTheListGoesToTheEndOnlyBelowHalfAnItem)
{
    struct Case {
        int toolkitIndex, items, mouseUpY, listY;
        int expected;
    } cases[] = {
        {3, 5, 0, 0, 3}, {0, 5, 16, 0, 5}, {0, 5, 15, 0, 0}, {0, 5, 40, 30, 0}, {0, 0, 100, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(kivwidgets::dropInsertIndex(c.toolkitIndex, c.items, c.mouseUpY, c.listY, 30),
                  c.expected);
}

}  // namespace
