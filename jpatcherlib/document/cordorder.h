// The order of an outlet's cords while a patcher is filled in bulk (loading a
// document, a paste): each cord's outlet would be sorted again for every cord
// added, which makes many cords from one outlet quadratic; inside a bulk
// bracket the boxes are noted instead and each of their outlets is sorted
// once when the bracket closes. Main thread only.
#pragma once

#include "kiv/object.h"

// Whether the sort of the box's outlets waits for the end of its patcher's
// bulk bracket (the box is noted); false when no bracket is open.
bool cordorder_defer(object *box);
// The bracket of the patcher closed: sorts the outlets of its noted boxes
// that are still in it.
void cordorder_flush(object *patcher);
