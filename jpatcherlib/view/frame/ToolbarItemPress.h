// Layer jpatcherlib/view/frame; uses: nothing. What a press on a toolbar item
// means as the mouse goes down, moves and comes up: a plain click, a
// press-and-hold that opens the item's menu after 600 ms (the release after
// it is no click), or a drag of the item out of the toolbar (not while a
// hold is pending and the mouse stays on the item). The item component runs
// the timer and the actions; this keeps the decisions, so they can be tested
// without a window. Message thread.

#pragma once

class ToolbarItemPress
{
public:
    enum { holdMilliseconds = 600 };
    enum class Press { ignore, button, buttonAndHold };
    enum class Drag { wait, startDrag, button };

    // The mouse went down. popupClick: the toolbar's context menu takes it;
    // holdMenu: the item's menu opens on a hold.
    Press press(bool popupClick, bool holdMenu, bool enabled);
    // The hold timer fired: true when the held click and the menu run now.
    bool holdElapsed();
    // The mouse moved with the button down.
    Drag drag(bool draggable, bool enabled, bool menuShowing, bool inside);
    // The mouse came up: true when the button takes it as its own (a click
    // when it is over the item), false when a fired hold already took it.
    bool release();

    bool isHoldPending() const { return holdPending; }
    bool hasHoldFired() const { return holdFired; }

private:
    bool holdPending = false, holdFired = false;
};
