// Kernel-internal parts of the linked list: the class made at start-up, the
// helpers the hash table and the dictionary use, the removal primitives of
// prune, and the one place through which container walks send messages to
// their items. The exported layer is include/kiv/linklist.h.

#pragma once

#include "kiv/linklist.h"

// Makes the "linklist" class; a second call does nothing. Called by obex_init.
void linklist_initclass(void);
// The class, null before linklist_initclass.
kivclass *linklist_class(void);

// Index of the first node whose item is a hash-table entry with that key,
// and the entry in out; -1 and out null when none. Locked.
long linklist_findfirst_hashkey(t_linklist *x, void **out, symbol *key);
// 1 when compare(a, b) is non-zero for every pair of neighbours (an empty or
// one-item list gives 1), else 0. Locked; compare must not use the list.
long linklist_issorted(t_linklist *x, linklist_comparefn compare);

// Remove one node: the new count, or -1 when the removal has to wait for a
// running walk. The chuck form keeps the item.
long linklist_chuckptr(t_linklist *x, t_linklistelem *node);
long linklist_deleteptr(t_linklist *x, t_linklistelem *node);

// Sends a message with eight argument words to an item of a container, the
// way walks and the hash table's forwarding do; the answer of the method, 0
// when nothing handles it.
void *container_sendmessage(void *item, symbol *selector, void *a1, void *a2, void *a3, void *a4,
                            void *a5, void *a6, void *a7, void *a8);
