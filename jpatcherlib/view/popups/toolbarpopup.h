// Layer jpatcherlib/view. What the popups that drop out of a patcher view's
// toolbar (the calendar window, the save-as-template popup) share: the
// popup view that follows the owner view, the click screen of the owner's
// root view that closes them on a click outside, and their freeing in the
// one safe order. Main thread.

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
