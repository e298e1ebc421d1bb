// Hooks of the console window that the object layer calls. The console keeps
// lines attributed to objects; it learns here that one of them is going away.

#pragma once

#include "kiv/types.h"

// Called during an object's release when its extension's "posted" flag is set.
void jkivwindow_objectfreed(object *x);
