// Kernel-internal parts of the class layer: the linear search of a message
// list, the reading of type-code lists, and the making of the method-object
// class. The exported layer is include/kiv/class.h.

#pragma once

#include "kiv/class.h"

#include <cstdarg>

// The entry with that selector in the class's message list (header and
// terminator excluded), or null.
messlist *class_messlist_find(kivclass *c, symbol *selector);

// Reads at most `room` type codes into types, which is cleared first (so the
// eighth byte stays 0). The first code is `first` unless it is -1, the rest
// come from ap; reading stops at 0. With `ends_at_gimme`, a code 8, 9 or 14
// ends the list. With `overflow_bug`, storing the room-th code posts that
// internal-bug line and stops.
void class_readtypes(char types[8], int first, va_list ap, int room, bool ends_at_gimme,
                     const char *overflow_bug);

// Makes the "method_object" class; until it exists class_addmethod adds
// messages without method objects. Called once by obex_init.
void method_object_initclass(void);

// The table stored under key in `outer`, made (with the default slot count
// and the given container flags) and stored when missing; null when it
// cannot be made.
struct _hashtab *class_subtable_enforce(struct _hashtab *outer, symbol *key, long flags);
