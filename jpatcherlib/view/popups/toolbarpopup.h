// Layer jpatcherlib/view/popups. What the popups that drop out of a patcher view's
// toolbar (the calendar window, the save-as-template popup) share: the
// popup view that follows the owner view, the click screen of the owner's
// root view that closes them on a click outside, their closing from the
// queue once the asking click has gone round (the browser panel closes so
// too), and their freeing in the one safe order. Main thread.

#pragma once

#include "kiv/types.h"

// A popup view of the patcher under the owner view's toolbar, growing from
// growpos (1 the top, 2 the right), with owner as its "owner" and attached
// to it; null when it cannot be made.
object *toolbarpopup_newview(object *patcher, object *view, object *owner, long growpos);
// Adds owner's click screen to the view's root view and answers that root.
object *toolbarpopup_addclickscreen(object *view, object *owner);
// Removes the click screen from root, detaches owner from the popup view and
// the patcher and frees them: the popup view first (its window paints from
// the patcher), then the patcher with its boxes. Any may be null.
void toolbarpopup_free(object *owner, object *root, object *popup, object *patcher);
// Runs close (a deferred routine of owner) from the low-priority queue, once the click or notice
// that asked for it has gone round (the box that reported it is still on
// the stack). closing is the owner's flag: true when this call set it, so
// the caller takes the popup out of its table then; false when a close is
// already on its way.
bool toolbarpopup_closelater(object *owner, char *closing, method close);
// Runs every close still on its way now: at quit, once the windows are
// gone, since the queue is served no more.
void toolbarpopup_closepending(void);
