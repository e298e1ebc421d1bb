// Layer jpatcherlib/view; uses: the toolkit and, on X, the display's shape
// extension. Popup windows draw a rounded bubble inside a transparent margin;
// on an X display without a compositor the margin would show black, so there
// the window itself is cut to the bubble. A popup that takes no keys tells
// the window manager so. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Cuts the component's desktop window to the pixels the outline (drawn with
// a border of the given thickness, in the component's coordinates) covers,
// when the desktop cannot show transparent pixels; does nothing on a
// composited desktop, for a component with no window of its own, or where
// the display has no shape extension.
void popupwindow_shape(juce::Component &window, const juce::Path &outline, float borderThickness);

// Tells the window manager never to give the component's desktop window the
// keyboard (a click in it leaves the keys with the window that had them)
// and, with a parent, to keep it above the parent's window as the parent
// comes to the front: the toolkit raises a window by activating it, which
// such a window must not be. Nothing for a component with no window of its
// own or off X.
void popupwindow_refusefocus(juce::Component &window, juce::Component *parent);
