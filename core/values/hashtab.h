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

// Gives the table the caller's slot array of count lists (count odd, every
// slot a list), moving each node of the old slot lists into the list of its
// new slot: no entry is made, freed or announced. The old lists are emptied
// and freed unless lent (linklist_lend); the old array is answered, for the
// caller to free. The caller holds every lock involved and no walk runs over
// the old lists.
t_linklist **hashtab_reslot(t_hashtab *x, t_linklist **slots, long count);
