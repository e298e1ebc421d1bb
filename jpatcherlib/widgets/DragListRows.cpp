// The draglist's row arithmetic (DragListRows.h). Message thread.

#include "jpatcherlib/widgets/DragListRows.h"

#include <cmath>

namespace kivwidgets {

double usableRowHeight(double rowHeight)
{
    // The finite test also turns infinity and NaN into 1.
    return std::isfinite(rowHeight) && rowHeight >= 1.0 ? rowHeight : 1.0;
}

int itemHeight(double rowHeight)
{
    // The cap comes before rounding so that a huge height still fits an int.
    return juce::jmax(1, (int)std::lround(juce::jmin(usableRowHeight(rowHeight), 1.0e6)));
}

int paintRowLines(juce::Graphics &g, int width, int clipBottom, double rowHeight,
                  juce::Colour colour)
{
    const double step = usableRowHeight(rowHeight);
    g.setColour(colour);
    int drawn = 0;
    // Each step is cut to whole pixels, so fractions never add up: height 20.5 gives 0, 20, 40,
    // 60. A step of at least 1 makes the loop end.
    for (double y = 0; y < clipBottom; y = std::trunc(y + step)) {
        g.fillRect(0, (int)y, width, 1);
        drawn++;
    }
    return drawn;
}

int dropInsertIndex(int toolkitIndex, int numItems, int lastMouseUpY, int listY, double rowHeight)
{
    if (toolkitIndex != 0)
        return toolkitIndex;
    // With 4 items 20 high and the list at y 5, a mouse-up at 16 passes 15 and gives 4; at 15 it
    // gives 0.
    return numItems > 0 && lastMouseUpY > itemHeight(rowHeight) / 2.0 + listY ? numItems : 0;
}

}  // namespace kivwidgets
