// Layer jpatcherlib/view/canvas. What the box components keep of their own
// doings for those who watch them from outside the component (the view's
// tests): the last area a box asked to have repainted inside its frame,
// which is what a box's "redraw" and "redrawcontents" reach. Main thread
// only.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BoxComponent;

struct BoxInsetRepaint {
    const BoxComponent *component = nullptr;  // null once that box component is gone
    juce::Rectangle<int> area;                // in the box component's pixels
};

const BoxInsetRepaint &boxcomponent_lastinsetrepaint();
