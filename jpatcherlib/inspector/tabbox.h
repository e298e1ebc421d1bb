// The tab row and line boxes of the inspector windows ("tab",
// "tarsk.line"). Main thread.
#pragma once

#include "kiv/object.h"

// The function a tab row calls when a tab is pressed: the object given with
// it, the tab box, the pressed tab's name (null when the press hit no tab)
// and the tab's left edge in the box.
using tabbox_dragfn = void (*)(object *obj, object *tabbox, symbol *name, double offset);

void tabbox_initclasses(void);

// A press at x in a tab row boxwidth wide, as the mouse gives it: selects
// the tab there and calls the drag function. Answers the tab's index, or -1
// when the press hit no tab (or the box is no tab row).
long tabbox_press(object *box, double x, double boxwidth);
