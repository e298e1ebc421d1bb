// The "preset" box and its slot storage (internals/ui/preset.cpp). Main thread
// or the scheduler thread that sends to the box.
#pragma once

#include "kiv/preset.h"

// The classes "preset", "preobj" and "vpreset"; later calls do nothing.
void jpreset_initclass(void);
