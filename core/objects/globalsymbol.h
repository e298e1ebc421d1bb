// Kernel-internal start-up of the global-symbol, symbol-object and
// single-copy classes. The exported calls are in include/kiv/globalsymbol.h;
// the start-ups a run-only program makes itself are in
// core/internal/methodtable.h.

#pragma once

#include "core/internal/methodtable.h"
#include "kiv/globalsymbol.h"

// The "symobject" class, registered in "nobox"; from obex_init.
void symobject_initclass(void);
