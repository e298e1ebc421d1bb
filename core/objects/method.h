// Kernel-internal parts of method lookup: the answers of "has a method" and
// "has none", the two fixed message-list entries, and the "sendbox" message
// the registry gives box classes. The exported layer is
// include/kiv/method.h.

#pragma once

#include "kiv/method.h"

// The non-method entry {"nonmethod", method_false} and the free entry
// {"free", object_free}.
messlist *method_nonmethod_entry(void);
messlist *method_free_entry(void);

// "sendbox" (type 8): sends the message named by the first atom, with the
// remaining atoms, to the object's box ("#B"); -1 when there is no message
// or no box.
long method_sendbox(object *x, symbol *s, long argc, atom *argv);
