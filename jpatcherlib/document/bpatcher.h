// The sub-patcher box "bpatcher" (in "box"): a patcher document by name, or
// one embedded in the parent's file, shown inside a box. See bpatcher.cpp.
// Main thread.
#pragma once

#include "kiv/types.h"

// Registers the class; later calls do nothing.
void bpatcher_initclass(void);
// The patcher a sub-patcher box shows, or null (not loaded, or no such box).
object *bpatcher_shown(object *box);
