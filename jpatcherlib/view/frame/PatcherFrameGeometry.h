// Layer jpatcherlib/view/frame; uses: the toolkit's rectangles only.
// The arithmetic of the patcher frame, apart from its components so that it
// can be checked with made-up monitors and toolbars: the frame rectangle
// around a content rectangle, where a window goes so that it stays on its
// monitor, the length a toolbar lays its items out along, and the zoom that
// fits a canvas rectangle into a viewport. Pure functions; any thread.

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace patcherframe {

// Toolbar sides, the same numbers everywhere in the frame.
enum Side { bottom = 0, top = 1, left = 2, right = 3 };

// What the frame adds around the patcher content: each toolbar's space
// (0 when it takes none), the bars above the content, and the drawer with
// its divider (counted only while the drawer is open and each is visible).
struct Surround {
    int toolbar[4] = {0, 0, 0, 0};  // by side
    int barsAbove = 0;
    bool drawerOpen = false;
    int divider = 0;  // width, 0 when hidden
    int drawer = 0;   // width, 0 when hidden
};

juce::Rectangle<int> frameBoundsForContent(juce::Rectangle<int> content, const Surround &s);

// Where a window animation ends when the frame keeps the window on its
// monitor (work area m): the window's new bounds, how long the move takes,
// and for the drawer the width the window could not grow by.
struct MonitorFit {
    juce::Rectangle<int> bounds;
    int durationMs = 200;
    int shortfall = 0;
};

// b: the wanted window bounds; frameX: the window's present screen x (the
// drawer never moves a window left); drawer: the drawer is what opened;
// previousShortfall: what the last drawer opening could not grow by, given
// back now.
MonitorFit keepOnMonitor(juce::Rectangle<int> b, juce::Rectangle<int> m, int frameX, bool drawer,
                         int previousShortfall);

// The length along which a toolbar lays its items out: its long side (the
// width of a horizontal toolbar, the height of a vertical one) less the 16
// pixels of the button that lists the items that do not fit.
int toolbarLength(int width, int height, bool vertical);

// The zoom that shows the canvas rectangle r in a viewport of vw x vh
// pixels: the fit, less the scroll bars (thickness t) that stay when r does
// not cover the whole span; 1 when the scroll bars alone would take the fit
// below 100 %.
double zoomToShow(juce::Rectangle<double> r, juce::Rectangle<double> span, double vw, double vh,
                  bool hbar, bool vbar, double t);

}  // namespace patcherframe
