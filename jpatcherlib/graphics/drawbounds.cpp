// The screen's part of the drawing bounds: a window's rectangle is held to
// the displays the toolkit knows, so that no window asks the window system
// for a picture larger than the screen it is shown on.

#include "jpatcherlib/graphics/drawbounds.h"

#include <juce_gui_basics/juce_gui_basics.h>

void drawbounds_window_on_screen(double r[4])
{
    double screen[4] = {0, 0, 0, 0};
    if (juce::MessageManager::getInstanceWithoutCreating()) {
        const juce::Rectangle<int> all =
            juce::Desktop::getInstance().getDisplays().getTotalBounds(false);
        screen[0] = all.getX();
        screen[1] = all.getY();
        screen[2] = all.getWidth();
        screen[3] = all.getHeight();
    }
    drawbounds_window(r, screen);
}
