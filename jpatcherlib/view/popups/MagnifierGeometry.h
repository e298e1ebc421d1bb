// Layer jpatcherlib/view/popups; uses: the toolkit only.
// The magnifier's arithmetic, apart from its window so it can be checked
// without a display: where the lens opens for the mouse, which canvas
// rectangle its view shows (half the lens in canvas units, so the canvas
// shows at twice its size), how far that view may scroll, and the shapes of
// the lens, its grip and its settings button.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The magnifier's modes.
enum { magnifierUnderCursor = 1, magnifierUnderCursorWithOption = 2, magnifierUnderMagnifier = 3 };

// The lens's top-left for the mouse at `mouse`: beside the mouse (to the
// left near the right edge of the main monitor's work area) in the first two
// modes, centred on it horizontally in the third; always centred vertically.
juce::Point<int> magnifier_position(juce::Point<int> mouse, int width, int height, int mode,
                                    juce::Rectangle<int> mainWorkArea);

// The canvas rectangle the magnifier's view shows around the canvas point.
juce::Rectangle<double> magnifier_visiblecanvasrect(double cx, double cy, int width, int height);

// The magnifier view's smallest span: the magnified view's rectangle moved
// to start half a lens before the origin and grown by the lens's size.
juce::Rectangle<double> magnifier_minimumviewspan(juce::Rectangle<double> targetRect, int width,
                                                  int height);

// The settings button's bounds in a lens of that size: in the corner
// outside the ring.
juce::Rectangle<int> magnifier_settingsbutton(int width, int height);

// The lens outline and the grip (the wedge between the lower-right quarter
// of the ring and the corner), in the component's coordinates.
juce::Path magnifier_lenspath(int width, int height);
juce::Path magnifier_grippath(int width, int height);
