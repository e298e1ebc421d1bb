// Kernel-internal parts of the object layer: the one-shot flag the object-box
// constructor raises before it makes a box's inner object, the internal call
// of a message-list entry on an object, and the live-object test. The
// exported layer is include/kiv/object.h.

#pragma once

#include "kiv/object.h"

// Raised by the object-box constructor after binding "#B" to the new box;
// the next allocation of a box class records that box and lowers it.
void object_newboxpending_set(void);

// Calls the class's message of that name with the object alone (types 9 or
// none); null when the class has no such message.
void *object_callmessage(object *x, symbol *selector);

// Whether p is the address of an object that object_alloc made and that has
// not been freed since. Safe on any pointer (it is never read); for checking
// pointers of unknown origin, such as a symbol's thing, before use.
bool object_islive(const void *p);
