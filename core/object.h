// Kernel-internal parts of the object layer: the one-shot flag the object-box
// constructor raises before it makes a box's inner object, and the internal
// call of a message-list entry on an object. The exported layer is
// include/kiv/object.h.

#pragma once

#include "kiv/object.h"

// Raised by the object-box constructor after binding "#B" to the new box;
// the next allocation of a box class records that box and lowers it.
void object_newboxpending_set(void);

// Calls the class's message of that name with the object alone (types 9 or
// none); null when the class has no such message.
void *object_callmessage(object *x, symbol *selector);
