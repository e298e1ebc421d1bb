// Kernel-internal parts of the hash table: the two classes made at start-up
// ("hashtab" and "hashtab_entry"), which obex_init makes and registers. The
// exported layer is include/kiv/hashtab.h.

#pragma once

#include "kiv/hashtab.h"

// Makes both classes; a second call does nothing. Called by obex_init.
void hashtab_initclass(void);
// The classes, null before hashtab_initclass.
kivclass *hashtab_class(void);
kivclass *hashtab_entry_class(void);

// Gives the table another slot count (0 or less: the default; an even count
// is raised by one), moving each entry's node into the list of its new slot:
// no entry is made, freed or announced. 0 on success; -1, with the table
// unchanged, for a table without slots, when a walk runs over one of its
// slot lists, or when memory runs out. For owners whose tables grow far past
// the slot count they were made with; one thread changes a table at a time.
long hashtab_resize(t_hashtab *x, long slotcount);
