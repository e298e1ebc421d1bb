// Kernel-internal parts of the linked list: the class made at start-up, the
// helpers the hash table and the dictionary use, the removal primitives of
// prune, and the one place through which container walks send messages to
// their items. The exported layer is include/kiv/linklist.h.

#pragma once

#include "kiv/linklist.h"

#include <mutex>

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

// A node with this flag lives in memory its item's owner keeps (as a rule
// inside the item's own record): the list never frees it. Once out of the
// chain, and no walk holds it, its object and deleted words are 0, which
// tells the owner it may reuse the memory.
constexpr int64_t LINKLIST_NODE_HELD = 0x40000000;

// Makes a list inside memory its owner keeps, locked by the owner's lock
// (its `mutex` is null) and with the container flags; it must never go
// through object_free or linklist_free: the owner empties it and keeps the
// memory. The owner's lock then covers the list and whatever else it guards.
// `lent` turns 2 once a node that is not held goes into the list (which the
// owner must then empty as linklist_clear does) or a call reorders it.
void linklist_lend(t_linklist *x, std::recursive_mutex *lock, int64_t readonly, int64_t flags);
// Appends a held node for the item, and takes one out (at once, or when the
// walks that hold it end). Both unlocked: the caller holds the list's mutex
// or the list is read-only.
// Chains a node at the tail; inline because the dictionary adds one per key.
inline void linklist_chain_tail(t_linklist *x, t_linklistelem *n)
{
    n->next = nullptr;
    n->prev = x->tail;
    if (x->tail)
        x->tail->next = n;
    else
        x->head = n;
    x->tail = n;
    x->count++;
}
inline void linklist_append_held(t_linklist *x, t_linklistelem *n, void *item)
{
    n->object = item;
    n->flags = LINKLIST_NODE_HELD | CONTAINER_FLAG_REFERENCE;
    n->deleted = 0;
    linklist_chain_tail(x, n);
}
void linklist_release_held(t_linklist *x, t_linklistelem *n);
// True when a held node is out of every chain and may be reused.
inline bool linklist_held_unused(const t_linklistelem *n) { return !n->object && !n->deleted; }

// Remove one node: the new count, or -1 when the removal has to wait for a
// running walk. The chuck form keeps the item.
long linklist_chuckptr(t_linklist *x, t_linklistelem *node);
long linklist_deleteptr(t_linklist *x, t_linklistelem *node);

// Sends a message with eight argument words to an item of a container, the
// way walks and the hash table's forwarding do; the answer of the method, 0
// when nothing handles it.
void *container_sendmessage(void *item, symbol *selector, void *a1, void *a2, void *a3, void *a4,
                            void *a5, void *a6, void *a7, void *a8);
