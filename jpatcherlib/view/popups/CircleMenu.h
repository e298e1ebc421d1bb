// Layer jpatcherlib/view/popups. CircleMenuComponent: the round button an unlocked
// patcher shows at the inner left edge of the box under the mouse, and the
// rules of the popups it and an inlet open: the button's drawing and hit
// area, the item ids that carry a menu item and an enumerated index through
// the popup, and the enumerated items a command's message returns (a "!"
// ticks an item, "-" is a separator, a header with the command's label
// comes first). Main thread.

#pragma once

#include "kiv/jgraphics.h"
#include "kiv/jpopupmenu.h"
#include "kiv/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BoxComponent;
class PatcherComponent;

class CircleMenuComponent
{
public:
    // Ids of popup items: a command's own item, and an enumerated one.
    static constexpr long enumeratedBit = 0x40000000;
    static constexpr long commandItemId(long menuItemId) { return menuItemId << 16; }
    static constexpr long enumeratedItemId(long menuItemId, long index)
    {
        return (menuItemId << 16) | enumeratedBit | (index & 0xffff);
    }
    // The menu item of a chosen id, and its enumerated index.
    static constexpr long menuItemIdOf(long chosen) { return (chosen >> 16) & ~0x4000L; }
    static constexpr long indexOf(long chosen) { return chosen & 0xffff; }
    // Menu items of the inlet menu are numbered from 500 by position; new
    // ids in the modify menu start at 100.
    static constexpr long inletMenuItemId(long position) { return 500 + position; }
    static constexpr long firstModifyMenuItemId = 100;

    // The round button of size s: filled in "patcher_circle_fill" with a
    // right-pointing triangle in "patcher_circle_outline", darker while
    // hovered or pressed.
    static void paintLogoCircle(juce::Graphics &g, float size, bool hovered, bool pressed);

    // Whether a canvas point lies on the button of a box with those canvas
    // bounds and margin: a 6-unit strip inside the left edge, without the
    // top and bottom tenth of the box; boxes under 8 units high have none.
    static bool isPointOverButton(const t_rect &boxCanvas, double margin, double cx, double cy);
    // The same for a point in the box component's own coordinates.
    static bool isPointOverButton(BoxComponent &box, juce::Point<int> point);

    // Adds the items an enumeration message returned to a popup: names
    // (and icons, each may be null) with ids enumeratedItemId(menuItemId,
    // index), after a header with the label in the colour named by
    // "<command>_header". Answers the number of real items added.
    static long addEnumeratedItems(t_jpopupmenu *popup, symbol *command, symbol *label,
                                   long menuItemId, long count, symbol **names, t_jsurface **icons);

    // The text of the item with that id at the popup's top level; a new C
    // string (sysmem_freeptr), or null.
    static char *getItemText(long itemId, t_jpopupmenu *popup);

    // The popups (CircleMenuPopups.cpp), built from the interface's menus
    // and the view's answers; each returns once its menu is closed, after
    // the choice went to the view as the command's message. The modify
    // menu ("modifymenu") selects the box first; the inlet menu
    // ("boxinletmenu") opens above the box.
    static void showModifyMenu(BoxComponent &box, PatcherComponent &owner);
    static void showInletMenu(BoxComponent &box, object *view, long inlet);
};
