// Internals of the named-dictionary layer (internals/data/dictobj.cpp) shared with
// the "dict" box (internals/data/dict.cpp). Caller's thread.
#pragma once

#include "kiv/dictobj.h"

// Sends the atoms as dictobj_outlet_atoms does, as the message `selector`
// when it is a non-empty symbol.
void dictobj_outlet_atoms_selector(outlet *out, symbol *selector, long count, atom *atoms);

// Sets the process-wide quiet flag for key paths; the old value comes back.
long dictobj_key_quiet(long quiet);

// The "dict" and "dictwrap" classes; later calls do nothing.
void dictobj_initclass(void);
