// Kernel-internal start-up of the global-symbol, symbol-object and
// single-copy classes. The exported calls are in include/kiv/globalsymbol.h.

#pragma once

#include "kiv/globalsymbol.h"

// The "globalsymbol" class, the bindings table and the two notification
// symbols; kernel start-up, main thread.
void globalsymbol_initclass(void);
// The "symobject" class, registered in "nobox"; from obex_init.
void symobject_initclass(void);
// The "onecopy" box class; kernel start-up (also made on first onecopy_new).
void onecopy_init(void);
