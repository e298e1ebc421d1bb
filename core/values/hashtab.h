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
