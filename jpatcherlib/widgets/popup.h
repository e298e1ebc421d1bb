// Layer jpatcherlib/widgets; uses: the kernel's messages. The bubble an
// object shows beside its box in one patcher view, for kernel objects that
// have no toolkit of their own. Main thread.
#pragma once

#include "kiv/object.h"

struct Popper;

// A new handle with no bubble yet.
Popper *popup_new();
// Shows text in the handle's bubble at the box in that view, making the
// bubble the first time (nothing when the view shows no such box).
void popup_show(Popper *popper, object *box, object *patcherview, const char *text);
// Deletes the bubble, if it is still there, and the handle; null is ignored.
void popup_free(Popper *popper);
