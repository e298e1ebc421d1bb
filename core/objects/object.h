// Kernel-internal parts of the object layer: the one-shot flag the object-box
// constructor raises before it makes a box's inner object, the internal call
// of a message-list entry on an object, and the live-object test. The
// exported layer is include/kiv/object.h; the one-shot flag and the
// live-object test, which the floors above the kernel use, are declared in
// core/internal/methodtable.h.

#pragma once

#include "core/internal/methodtable.h"
#include "kiv/object.h"

// Calls the class's message of that name with the object alone (types 9 or
// none); null when the class has no such message.
void *object_callmessage(object *x, symbol *selector);

// An object inside memory its owner keeps (a container of another object):
// a header for a class that is not tiny and has no extension word, without
// the allocation, the live-object record or anything else object_alloc
// does. Such an object may be registered and attached to like any other.
// object_free must never be called on it: its owner calls
// object_free_embedded, which runs the release sequence (clients hear
// "willfree", the registration goes, the class's free method runs) when
// anything was ever attached to it, else only clears its magic word, and
// leaves the memory to the owner. References still held do not keep it.
void object_embed(object *x, kivclass *c);
void object_free_embedded(object *x);
