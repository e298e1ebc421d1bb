// A probe's own window put on the desktop, and the X display it shows on:
// null when there is no display or the window got no peer. Main thread.

#pragma once

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

inline ::Display *probe_show_window(juce::Component &window, juce::Rectangle<int> bounds)
{
    window.setBounds(bounds);
    window.addToDesktop(0);
    window.setVisible(true);
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display *display = system ? system->getDisplay() : nullptr;
    return window.getPeer() ? display : nullptr;
}
