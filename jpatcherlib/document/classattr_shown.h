// Adding a box class's attribute with how the inspector shows it and
// whether documents keep it. Main thread, while a class is being made.

#pragma once

#include "kiv/attr.h"
#include "kiv/class.h"

// Adds the attribute to the class, or frees it when the class refuses it;
// then marks it saved when `saved`, gives it the label (without one it is
// invisible) and the style when there is one. A null attribute is ignored.
void class_addattr_shown(kivclass *c, t_attr *a, const char *label, const char *style, bool saved);
