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

// Adds an entry record that its caller made and keeps, for a key the table
// does not hold yet: the record's slot-list node gets flags 1, so no removal
// from the table frees the record, and the record's own flags apply to its
// value as usual. Sets the record's owner and announces "hashtab_entry_new"
// as a store does. 0, or -1 (nothing added) when the slot list or its node
// cannot be made.
long hashtab_addentry(t_hashtab *x, t_hashtab_entry *e);
