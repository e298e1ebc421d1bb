// ToolbarItemPress: the press-and-hold and drag-out decisions of a toolbar
// item (see ToolbarItemPress.h).

#include "jpatcherlib/view/frame/ToolbarItemPress.h"

// Two flags carry a press from mouse down to mouse up. press arms the hold, holdElapsed marks it
// fired, and drag and release decide from them who owns the mouse.
ToolbarItemPress::Press ToolbarItemPress::press(bool popupClick, bool holdMenu, bool enabled)
{
    if (popupClick)
        return Press::ignore;
    holdFired = false;
    holdPending = holdMenu && enabled;
    return holdPending ? Press::buttonAndHold : Press::button;
}

bool ToolbarItemPress::holdElapsed()
{
    holdFired = true;
    return holdPending;
}

ToolbarItemPress::Drag ToolbarItemPress::drag(bool draggable, bool enabled, bool menuShowing,
                                              bool inside)
{
    if (!draggable || !enabled || menuShowing)
        return Drag::button;
    if (holdPending) {
        if (inside)
            return Drag::wait;
        // Leaving the item cancels the hold, so release returns true even if the timer still
        // fires.
        holdPending = false;
    }
    return Drag::startDrag;
}

bool ToolbarItemPress::release()
{
    const bool own = !(holdPending && holdFired);
    holdPending = false;
    return own;
}
