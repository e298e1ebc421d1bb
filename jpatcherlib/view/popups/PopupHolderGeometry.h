// Layer jpatcherlib/view/popups; uses: the toolkit only.
// The arithmetic of popup holder windows, kept apart from the window so it
// can be checked without a display: where a popup opens beside the toolbar
// item it came from (and where its arrow points), how it is pulled back onto
// a monitor, the border around its content, the line an animation grows
// from, how far it moves when the window it follows moves, its outline and
// the shape its window is cut to where the desktop shows no transparency.
// Rectangles are screen pixels unless a function says otherwise.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Which edge of the popup the arrow sits on.
enum PopupArrowEdge {
    popupArrowTop = 0,
    popupArrowLeft = 1,
    popupArrowBottom = 2,
    popupArrowRight = 3
};

struct PopupPlacementRequest {
    juce::Rectangle<int> bounds;    // the popup's bounds before placement
    juce::Rectangle<double> owner;  // the owner view's rectangle
    juce::Rectangle<int> item;      // the toolbar item's rectangle (empty: not found)
    int side = 0;                   // the item's toolbar: 0 bottom, 1 top, 2 left, 3 right
    bool drawArrow = false;
    bool insideToolbar = false;  // open on the other side of the item
    float toolbarOffset = 0.0f;  // gap between the item and the popup
    int arrowSize = 16;
};

struct PopupPlacement {
    juce::Rectangle<int> bounds;
    juce::Point<int> tip;  // the arrow's tip, on the item's edge
    int arrowEdge = popupArrowTop;
};

// Beside the item: popups for side toolbars open left or right of the item,
// the others above or below it; a tall popup is centred on the owner but
// always covers the item with 15 pixels to spare above and below. With the
// arrow the popup grows by twice the arrow size along the arrow's axis.
PopupPlacement popupholder_place(const PopupPlacementRequest &r);

// Pulls bounds that lie off the work area (even after shrinking them by 20
// pixels on every side) back onto it, then moves them off the item when
// they cover it. Bounds that touch the area are left as they are.
juce::Rectangle<int> popupholder_constrain(juce::Rectangle<int> bounds,
                                           juce::Rectangle<int> workArea,
                                           juce::Rectangle<int> item);

// The space between the window's edge and the content: the border's
// thickness, plus the arrow on the arrow's edge.
juce::BorderSize<int> popupholder_border(float thickness, bool drawArrow, int arrowEdge,
                                         int arrowSize);

// The one-pixel line at one edge that a show or hide animation grows from:
// 0 left, 1 top, 2 right, 3 bottom; any other value the bounds themselves.
juce::Rectangle<int> popupholder_growstart(juce::Rectangle<int> bounds, int growPos);

// Edge bits of the followed window a popup keeps its distance to.
enum { popupFollowLeft = 1, popupFollowRight = 2, popupFollowTop = 4, popupFollowBottom = 8 };

// How far a popup moves when the followed window goes from `before` to
// `after`: the left edge wins over the right, the top over the bottom.
juce::Point<int> popupholder_followdelta(juce::Rectangle<int> before, juce::Rectangle<int> after,
                                         int edges);

// The outline around the content rectangle (local coordinates), with the
// arrow on its edge pointing at the local tip when arrowEdge is 0 to 3; an
// empty path for a content of a pixel or less.
juce::Path popupholder_outline(juce::Rectangle<int> content, juce::Point<int> tip, int arrowEdge,
                               int arrowSize, float cornerSize);

// The window pixels an outline drawn with a border of the given thickness
// covers by half or more (the fill and the border's outer half), for a window
// of the given size and a display of `scale` pixels per unit: what is kept
// of a window whose transparent pixels the desktop would show black.
juce::RectangleList<int> popupholder_shape(const juce::Path &outline, float borderThickness,
                                           juce::Rectangle<int> bounds, float scale);
