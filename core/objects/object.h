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

// object_class, inline for the kernel's own paths that ask it several times
// per message (attribute lookups, notifications, the extension record).
inline kivclass *object_class_inline(const void *x)
{
    const object *ob = (const object *)x;
    if (!ob || ob->magic != OBJECT_MAGIC || !ob->messages)
        return nullptr;
    return (kivclass *)(ob->messages - 1)->selector;
}

// Whether p is the address of an object that object_alloc made and that has
// not been freed since. Safe on any pointer (it is never read); for checking
// pointers of unknown origin, such as a symbol's thing, before use.
bool object_islive(const void *p);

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
