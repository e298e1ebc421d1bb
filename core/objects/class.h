// Kernel-internal parts of the class layer: the linear search of a message
// list, the reading of type-code lists, and the making of the method-object
// class. The exported layer is include/kiv/class.h; the lookups and the
// method objects that the floors above the kernel use are in
// core/internal/methodtable.h.

#pragma once

#include "core/internal/methodtable.h"
#include "kiv/class.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>

// The entry with that selector in a message list of count entries (header
// and terminator excluded), or null.
inline messlist *messlist_find(messlist *list, int64_t count, const symbol *selector)
{
    for (int64_t i = 1; i < count && list[i].selector; i++)
        if (list[i].selector == selector)
            return &list[i];
    return nullptr;
}

// Reads at most `room` type codes into types, which is cleared first (so the
// eighth byte stays 0). The first code is `first` unless it is -1, the rest
// come from ap; reading stops at 0. With `ends_at_gimme`, a code 8, 9 or 14
// ends the list. With `overflow_bug`, storing the room-th code posts that
// internal-bug line and stops.
void class_readtypes(char types[8], int first, va_list ap, int room, bool ends_at_gimme,
                     const char *overflow_bug);

// Raised whenever a class's message list or an object's own methods change.
// An untyped outlet's cached message-list entry stands while the epoch it was
// cached at is current, so a send needs no revalidation of its own. Hidden:
// a send reads it at its address, not through the global offset table.
extern std::atomic<uint32_t> g_messlist_epoch __attribute__((visibility("hidden")));
inline uint32_t messlist_epoch() { return g_messlist_epoch.load(std::memory_order_acquire); }

inline void messlist_changed()
{
    g_messlist_epoch.fetch_add(1, std::memory_order_acq_rel);
    send_generation_raise();
}

// Makes the "method_object" class; until it exists class_addmethod adds
// messages without method objects. Called once by obex_init.
void method_object_initclass(void);

// Registration's part of the method table: a class whose messages are plain
// records answers their method objects from now on.
void class_methods_register(kivclass *c);

// The table stored under key in `outer`, made (with the default slot count
// and the given container flags) and stored when missing; null when it
// cannot be made.
struct _hashtab *class_subtable_enforce(struct _hashtab *outer, symbol *key, long flags);
