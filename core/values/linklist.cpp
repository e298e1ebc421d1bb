// The linked list: a doubly linked chain of nodes holding one pointer-sized
// item each, freeing removed items by its ownership flags; the kernel's lists
// of objects, the hash table's slots and the dictionary's key order use it.
// Locking: one plain mutex per list, held by every operation unless the list
// is read-only; walks release it around each callback and keep a record per
// walk, so removals that would pull a node from under any walk wait for the
// last walk to end.

#include "core/values/linklist.h"
#include "core/base/objecthooks.h"
#include "core/values/atom.h"
#include "core/values/atomarray.h"
#include "core/base/blockpool.h"
#include "core/internal/callcast.h"
#include "core/base/systhread.h"

#include "kiv/atom.h"
#include "kiv/hashtab.h"
#include "kiv/random.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

// A running walk, on the walking thread's stack, chained newest first in the
// list's `walks` while the list's lock is held. Invariant: `next` is never
// freed while the record is chained, so the walk can always step to it;
// `current` is cleared when its node is freed.
struct linklist_walk {
    t_linklistelem *current;
    t_linklistelem *next;
    t_systhread thread;
    linklist_walk *older;
};

namespace {

kivclass *g_linklist_class = nullptr;

constexpr int64_t kKeepFlags = CONTAINER_FLAG_REFERENCE | CONTAINER_FLAG_DATA;
constexpr int64_t kNoMessageFlags = CONTAINER_FLAG_DATA | CONTAINER_FLAG_MEMORY;

typedef void *(*fn2)(void *, void *);

// A lent list takes its owner's lock instead of a mutex of its own.
void list_lock(t_linklist *x)
{
    if (x->owner_lock)
        ((std::recursive_mutex *)x->owner_lock)->lock();
    else
        systhread_mutex_lock(x->mutex);
}

void list_unlock(t_linklist *x)
{
    if (x->owner_lock)
        ((std::recursive_mutex *)x->owner_lock)->unlock();
    else
        systhread_mutex_unlock(x->mutex);
}

// Holds the list's mutex unless the list is read-only. Whether it locked is
// decided when it locks, so a callback that switches the read-only mode does
// not unbalance the mutex.
class ListLock
{
public:
    explicit ListLock(t_linklist *x) : list(x) { acquire(); }
    ~ListLock() { release(); }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;

    void acquire()
    {
        held = !list->readonly;
        if (held)
            list_lock(list);
    }
    void release()
    {
        if (held)
            list_unlock(list);
        held = false;
    }

private:
    t_linklist *list;
    bool held = false;
};

// The mutex whatever the read-only mode says (flags, getflags, readonly).
class MutexLock
{
public:
    explicit MutexLock(t_linklist *x) : list(x) { list_lock(list); }
    ~MutexLock() { list_unlock(list); }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

private:
    t_linklist *list;
};

// A list made by linklist_new keeps its mutex just past the exported record:
// the hash table makes one list per slot it stores into, thousands at start.
struct list_with_mutex {
    t_linklist list;
    alignas(void *) unsigned char mutex[SYSTHREAD_MUTEX_ROOM];
};

void *mutex_room(t_linklist *x) { return ((list_with_mutex *)x)->mutex; }

std::atomic_ref<int32_t> walk_counter(t_linklist *x)
{
    return std::atomic_ref<int32_t>(x->walk_count);
}

// Nodes are made and freed only here, so they come from the block pool
// without sysmem's header: a patcher holds one or more for every box and
// cord, and every hash-table entry sits in one.
t_linklistelem *node_new(void *item)
{
    t_linklistelem *n = (t_linklistelem *)blockpool_alloc(sizeof(t_linklistelem));
    if (n) {
        memset(n, 0, sizeof(t_linklistelem));
        n->object = item;
    }
    return n;
}

void item_free(t_linklist *x, void *item)
{
    if (!item)
        return;
    if (x->flags & CONTAINER_FLAG_MEMORY)
        sysmem_freeptr(item);
    else
        g_object_interface.free(item);
}

// The node at the index, deferred nodes counted; null when out of range.
t_linklistelem *node_at(t_linklist *x, long index)
{
    if (index < 0 || index >= x->count)
        return nullptr;
    t_linklistelem *n = x->head;
    while (n && index-- > 0)
        n = n->next;
    return n;
}

// The node of the item: the cache when it holds the item, else the first
// node from the head.
t_linklistelem *node_of(t_linklist *x, void *item)
{
    if (!item)
        return nullptr;
    if (x->cache && x->cache->object == item)
        return x->cache;
    for (t_linklistelem *n = x->head; n; n = n->next)
        if (n->object == item)
            return n;
    return nullptr;
}

// A lent list notes a node put there from outside, which its owner must
// release as the list would.
void foreign_mark(t_linklist *x, t_linklistelem *n)
{
    if (x->lent && !(n->flags & LINKLIST_NODE_HELD))
        x->lent = 2;
}

// A lent list notes that a call from outside changed its order, which its
// owner then no longer knows without following the nodes.
void reordered(t_linklist *x)
{
    if (x->lent)
        x->lent = 2;
}

void link_before(t_linklist *x, t_linklistelem *n, t_linklistelem *at)
{
    foreign_mark(x, n);
    n->next = at;
    n->prev = at->prev;
    if (at->prev)
        at->prev->next = n;
    else
        x->head = n;
    at->prev = n;
    x->count++;
}

void link_append(t_linklist *x, t_linklistelem *n)
{
    foreign_mark(x, n);
    linklist_chain_tail(x, n);
}

void link_after(t_linklist *x, t_linklistelem *n, t_linklistelem *at)
{
    if (!at->next) {
        link_append(x, n);
        return;
    }
    link_before(x, n, at->next);
}

void unlink(t_linklist *x, t_linklistelem *n)
{
    if (n->prev)
        n->prev->next = n->next;
    else
        x->head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        x->tail = n->prev;
    n->next = n->prev = nullptr;
    x->count--;
    if (x->cache == n)
        x->cache = nullptr;
}

// Whether a running walk still needs the node, so that it may not be freed
// yet. The one node that may go at once is the node the calling thread's
// innermost walk of this list is visiting, when no other walk holds it.
bool node_protected(t_linklist *x, t_linklistelem *n)
{
    if (!x->walks)
        return false;
    t_systhread self = systhread_self();
    linklist_walk *own = nullptr;
    for (linklist_walk *w = x->walks; w; w = w->older) {
        if (w->thread == self) {
            own = w;
            break;
        }
    }
    if (!own || own->current != n)
        return true;
    for (linklist_walk *w = x->walks; w; w = w->older)
        if (w->next == n || (w != own && w->current == n))
            return true;
    return false;
}

// A node whose memory its item's owner keeps is never freed here: once out
// of the chain it is left empty, which tells the owner it may reuse it.
void node_dispose(t_linklistelem *n)
{
    if (n->flags & LINKLIST_NODE_HELD) {
        n->object = nullptr;
        n->next = n->prev = nullptr;
        n->deleted = 0;
    } else {
        blockpool_free(n, sizeof(t_linklistelem));
    }
}

// Frees the memory of an unlinked node and forgets every reference to it.
void node_discard(t_linklist *x, t_linklistelem *n)
{
    for (linklist_walk *w = x->walks; w; w = w->older)
        if (w->current == n)
            w->current = nullptr;
    if (x->walk_node == n)
        x->walk_node = nullptr;
    if (x->cache == n)
        x->cache = nullptr;
    node_dispose(n);
}

// Releases a node under the lock: takes its item (answered when the flags
// say it must be freed, else null), then unlinks and frees the node, or marks
// it deleted when a walk still needs it. `removed` tells which happened.
void *node_release(t_linklist *x, t_linklistelem *n, bool keep_item, bool *removed)
{
    if (keep_item)
        n->flags |= CONTAINER_FLAG_REFERENCE;
    if (x->cache == n)
        x->cache = nullptr;
    void *item = n->object;
    n->object = nullptr;
    if (item && ((x->flags & kKeepFlags) || (n->flags & kKeepFlags)))
        item = nullptr;
    bool now = !node_protected(x, n);
    if (now) {
        unlink(x, n);
        node_discard(x, n);
    } else {
        n->deleted = 1;
        x->pending = 1;
    }
    if (removed)
        *removed = now;
    return item;
}

void free_chain(t_linklistelem *n)
{
    while (n) {
        t_linklistelem *next = n->next;
        node_dispose(n);
        n = next;
    }
}

// Unlinks and frees the nodes whose removal waited, once no walk runs.
void purge_deferred(t_linklist *x)
{
    ListLock lock(x);
    if (!x->pending || x->walks)
        return;
    x->pending = 0;
    for (t_linklistelem *n = x->head; n;) {
        t_linklistelem *next = n->next;
        if (n->deleted) {
            unlink(x, n);
            node_dispose(n);
        }
        n = next;
    }
    free_chain(x->orphans);
    x->orphans = nullptr;
}

// Empties the chain, freeing the items by the flags unless keep_items. While
// walks run, the nodes they need are released and kept on `orphans` (still
// chained to each other, so a walk standing on one runs off their end) until
// the purge. Locked by the caller.
void chain_empty(t_linklist *x, bool keep_items)
{
    while (t_linklistelem *n = x->head) {
        bool removed = false;
        void *item = node_release(x, n, keep_items, &removed);
        if (!removed) {
            unlink(x, n);
            n->prev = nullptr;
            n->next = x->orphans;
            if (x->orphans)
                x->orphans->prev = n;
            x->orphans = n;
        }
        item_free(x, item);
    }
    x->count = 0;
    x->head = x->tail = x->cache = nullptr;
    x->walk_node = nullptr;
}

// Removes the node at the index; the item is freed after unlocking.
long remove_index(t_linklist *x, long index, bool keep_item)
{
    void *item;
    bool removed;
    {
        ListLock lock(x);
        t_linklistelem *n = node_at(x, index);
        if (!n)
            return -1;
        item = node_release(x, n, keep_item, &removed);
    }
    item_free(x, item);
    return removed ? index : -1;
}

// Removes a node of the chain (prune's primitive). With a walk record, the
// node is the walk's current one, read under the lock: null when it is gone.
long remove_node(t_linklist *x, t_linklistelem *n, bool keep_item, linklist_walk *walk)
{
    void *item;
    bool removed;
    long count;
    {
        ListLock lock(x);
        if (walk)
            n = walk->current;
        if (!n)
            return -1;
        item = node_release(x, n, keep_item, &removed);
        count = x->count;
    }
    item_free(x, item);
    return removed ? count : -1;
}

// Runs a walk: visit(walk, item) for every node with an item, without the
// lock; a true answer stops the walk. Ends by purging deferred removals.
template <typename Visit> bool walk_run(t_linklist *x, Visit visit)
{
    bool stopped = false;
    {
        ListLock lock(x);
        linklist_walk walk{nullptr, x->head, systhread_self(), x->walks};
        x->walks = &walk;
        walk_counter(x).fetch_add(1, std::memory_order_relaxed);
        while (t_linklistelem *n = walk.next) {
            walk.current = n;
            walk.next = n->next;
            x->walk_node = n;
            void *item = n->object;
            if (!item)
                continue;
            lock.release();
            stopped = visit(&walk, item);
            lock.acquire();
            if (stopped)
                break;
        }
        for (linklist_walk **w = &x->walks; *w; w = &(*w)->older) {
            if (*w == &walk) {
                *w = walk.older;
                break;
            }
        }
        x->walk_node = x->walks ? x->walks->current : nullptr;
    }
    walk_counter(x).fetch_sub(1, std::memory_order_relaxed);
    purge_deferred(x);
    return stopped;
}

}  // namespace

// ---- Creation and release ----

KIV_EXPORT t_linklist *linklist_new(void)
{
    if (!g_linklist_class)
        linklist_initclass();
    t_linklist *x = (t_linklist *)g_object_interface.alloc(g_linklist_class);
    if (!x)
        return nullptr;
    x->count = 0;
    x->head = x->tail = x->cache = x->walk_node = nullptr;
    x->readonly = 0;
    x->flags = 0;
    x->walk_count = 0;
    x->pending = 0;
    x->walks = nullptr;
    x->orphans = nullptr;
    x->lent = 0;
    x->owner_lock = nullptr;
    x->mutex = systhread_mutex_inplace(mutex_room(x));
    return x;
}

KIV_EXPORT void linklist_free(t_linklist *x)
{
    if (!x || !x->mutex)
        return;
    linklist_clear(x);
    if (!x->walks) {
        free_chain(x->orphans);
        x->orphans = nullptr;
    }
    if (!x->lent)
        systhread_mutex_inplace_end(x->mutex);
    x->mutex = nullptr;
}

KIV_EXPORT void linklist_chuck(t_linklist *x)
{
    if (!x)
        return;
    {
        ListLock lock(x);
        chain_empty(x, true);
    }
    g_object_interface.free(x);
}

KIV_EXPORT void linklist_clear(t_linklist *x)
{
    if (!x)
        return;
    ListLock lock(x);
    chain_empty(x, false);
}

// ---- Reading ----

KIV_EXPORT long linklist_getsize(t_linklist *x) { return x ? (long)x->count : 0; }

KIV_EXPORT void *linklist_getindex(t_linklist *x, long index)
{
    if (!x)
        return nullptr;
    ListLock lock(x);
    t_linklistelem *n = node_at(x, index);
    return n ? n->object : nullptr;
}

KIV_EXPORT long linklist_objptr2index(t_linklist *x, void *item)
{
    if (!x || !item)
        return -1;
    ListLock lock(x);
    long i = 0;
    for (t_linklistelem *n = x->head; n; n = n->next, i++)
        if (n->object == item)
            return i;
    return -1;
}

// Copies the items, in order, through put(i, item); the count copied or the
// array results of makearray.
template <typename Put> long copy_items(t_linklist *x, bool has_array, long limit, Put put)
{
    if (!x || !has_array)
        return -1;
    if (limit <= 0)
        return 0;
    ListLock lock(x);
    if (!x->head)
        return -1;
    long i = 0;
    for (t_linklistelem *n = x->head; n && i < limit; n = n->next)
        if (n->object)
            put(i++, n->object);
    return i;
}

KIV_EXPORT long linklist_makearray(t_linklist *x, void **array, long limit)
{
    return copy_items(x, array != nullptr, limit, [&](long i, void *item) { array[i] = item; });
}

KIV_EXPORT long linklist_makeatomarray(t_linklist *x, long limit, atom *atoms)
{
    return copy_items(x, atoms != nullptr, limit,
                      [&](long i, void *item) { atom_setobj(&atoms[i], item); });
}

KIV_EXPORT long linklist_last(t_linklist *x, void **out)
{
    if (out)
        *out = nullptr;
    if (!x)
        return 0;
    ListLock lock(x);
    x->cache = x->tail;
    if (out && x->tail)
        *out = x->tail->object;
    return 0;
}

// next and prev: the neighbour's item, which becomes the cache.
static long step_from(t_linklist *x, void *item, void **out, bool forward)
{
    if (out)
        *out = nullptr;
    if (!x)
        return 0;
    ListLock lock(x);
    t_linklistelem *n = node_of(x, item);
    if (!n)
        return 0;
    t_linklistelem *neighbour = forward ? n->next : n->prev;
    x->cache = neighbour;
    if (out && neighbour)
        *out = neighbour->object;
    return 0;
}

KIV_EXPORT long linklist_next(t_linklist *x, void *item, void **out)
{
    return step_from(x, item, out, true);
}

KIV_EXPORT long linklist_prev(t_linklist *x, void *item, void **out)
{
    return step_from(x, item, out, false);
}

KIV_EXPORT long linklist_findfirst(t_linklist *x, void **out, linklist_matchfn match, void *arg)
{
    if (out)
        *out = nullptr;
    if (!x || !match)
        return -1;
    ListLock lock(x);
    long i = 0;
    for (t_linklistelem *n = x->head; n; n = n->next, i++) {
        if (n->object && match(n->object, arg)) {
            if (out)
                *out = n->object;
            return i;
        }
    }
    return -1;
}

KIV_EXPORT void linklist_findall(t_linklist *x, t_linklist **out, linklist_matchfn match, void *arg)
{
    if (!out)
        return;
    *out = nullptr;
    if (!x || !match)
        return;
    ListLock lock(x);
    for (t_linklistelem *n = x->head; n; n = n->next) {
        if (!n->object || !match(n->object, arg))
            continue;
        if (!*out && !(*out = linklist_new()))
            return;
        linklist_append(*out, n->object);
    }
}

KIV_EXPORT long linklist_match(void *a, void *b) { return a == b ? 1 : 0; }

KIV_EXPORT long linklist_getflags(t_linklist *x)
{
    if (!x)
        return 0;
    MutexLock lock(x);
    return (long)x->flags;
}

KIV_EXPORT void linklist_flags(t_linklist *x, long flags)
{
    if (!x)
        return;
    MutexLock lock(x);
    x->flags = flags;
}

KIV_EXPORT void linklist_readonly(t_linklist *x, long readonly)
{
    if (!x)
        return;
    MutexLock lock(x);
    x->readonly = readonly;
}

KIV_EXPORT long linklist_getobjptrflags(t_linklist *x, void *item)
{
    if (!x)
        return 0;
    ListLock lock(x);
    t_linklistelem *n = node_of(x, item);
    return n ? (long)(n->flags & ~LINKLIST_NODE_HELD) : 0;
}

KIV_EXPORT long linklist_objptrflags(t_linklist *x, void *item, long flags)
{
    if (!x)
        return 0;
    ListLock lock(x);
    // Who keeps the node's memory is the list's own business.
    if (t_linklistelem *n = node_of(x, item))
        n->flags = (n->flags & LINKLIST_NODE_HELD) | (flags & ~LINKLIST_NODE_HELD);
    return 0;
}

KIV_EXPORT long linklist_isiterating(t_linklist *x)
{
    return x ? walk_counter(x).load(std::memory_order_relaxed) : 0;
}

// ---- Insertion ----

KIV_EXPORT long linklist_append(t_linklist *x, void *item)
{
    if (!x)
        return -1;
    t_linklistelem *n = node_new(item);
    if (!n)
        return -1;
    ListLock lock(x);
    link_append(x, n);
    return (long)x->count;
}

KIV_EXPORT void linklist_append_unique(t_linklist *x, void *item)
{
    if (!x)
        return;
    ListLock lock(x);
    for (t_linklistelem *n = x->head; n; n = n->next)
        if (n->object == item)
            return;
    if (t_linklistelem *n = node_new(item))
        link_append(x, n);
}

KIV_EXPORT long linklist_insertindex(t_linklist *x, void *item, long index)
{
    if (!x)
        return -1;
    t_linklistelem *n = node_new(item);
    if (!n)
        return -1;
    ListLock lock(x);
    long count = (long)x->count;
    if (!x->head) {
        link_append(x, n);
        return 0;
    }
    if (index <= 0) {
        link_before(x, n, x->head);
        return 0;
    }
    if (index < count) {
        link_before(x, n, node_at(x, index));
        return index;
    }
    // Past the end: appended, answering the index of the former last item.
    link_append(x, n);
    return count - 1;
}

static long insert_near(t_linklist *x, void *item, void *ref, bool after)
{
    if (!x)
        return 0;
    ListLock lock(x);
    t_linklistelem *at = node_of(x, ref);
    if (!at)
        return 0;
    t_linklistelem *n = node_new(item);
    if (!n)
        return 0;
    if (after)
        link_after(x, n, at);
    else
        link_before(x, n, at);
    return 1;
}

KIV_EXPORT long linklist_insertbeforeobjptr(t_linklist *x, void *item, void *ref)
{
    return insert_near(x, item, ref, false);
}

KIV_EXPORT long linklist_insertafterobjptr(t_linklist *x, void *item, void *ref)
{
    return insert_near(x, item, ref, true);
}

KIV_EXPORT long linklist_insert_sorted(t_linklist *x, void *item, linklist_comparefn compare)
{
    if (!x || !compare)
        return -1;
    t_linklistelem *n = node_new(item);
    if (!n)
        return -1;
    ListLock lock(x);
    long passed = 0;
    for (t_linklistelem *at = x->head; at; at = at->next, passed++) {
        if (compare(item, at->object)) {
            link_before(x, n, at);
            return passed;
        }
    }
    link_append(x, n);
    return passed;
}

// ---- Removal ----

KIV_EXPORT long linklist_deleteindex(t_linklist *x, long index)
{
    return x ? remove_index(x, index, false) : -1;
}

KIV_EXPORT long linklist_chuckindex(t_linklist *x, long index)
{
    return x ? remove_index(x, index, true) : -1;
}

static long remove_object(t_linklist *x, void *item, bool keep_item)
{
    if (!x)
        return -1;
    long index = linklist_objptr2index(x, item);
    if (index < 0)
        return -1;
    remove_index(x, index, keep_item);
    return 0;
}

KIV_EXPORT long linklist_deleteobject(t_linklist *x, void *item)
{
    return remove_object(x, item, false);
}

KIV_EXPORT long linklist_chuckobject(t_linklist *x, void *item)
{
    return remove_object(x, item, true);
}

long linklist_chuckptr(t_linklist *x, t_linklistelem *node)
{
    return x && node ? remove_node(x, node, true, nullptr) : -1;
}

long linklist_deleteptr(t_linklist *x, t_linklistelem *node)
{
    return x && node ? remove_node(x, node, false, nullptr) : -1;
}

void linklist_lend(t_linklist *x, std::recursive_mutex *lock, int64_t readonly, int64_t flags)
{
    if (!g_linklist_class)
        linklist_initclass();
    x->ob.messages = &g_linklist_class->message_list[1];
    x->ob.magic = OBJECT_MAGIC;
    x->ob.inlets = nullptr;
    x->ob.outlets = nullptr;
    x->count = 0;
    x->head = x->tail = x->cache = x->walk_node = nullptr;
    x->readonly = readonly;
    x->mutex = nullptr;
    x->owner_lock = lock;
    x->flags = flags;
    x->walk_count = 0;
    x->pending = 0;
    x->walks = nullptr;
    x->orphans = nullptr;
    x->lent = 1;
}

void linklist_release_held(t_linklist *x, t_linklistelem *n)
{
    // Null: released already, perhaps by a call from outside.
    if (n->object)
        node_release(x, n, true, nullptr);
}

KIV_EXPORT void linklist_prune(t_linklist *x, linklist_matchfn match, void *arg, long flags)
{
    if (!x || !match)
        return;
    bool keep = (flags & 1) != 0;
    walk_run(x, [&](linklist_walk *walk, void *item) {
        if (match(item, arg))
            remove_node(x, nullptr, keep, walk);
        return false;
    });
}

// Removes the node of the first item and the nodes that follow it while they
// hold the following items in order; stops at the end of the chain or at the
// first node that does not match. Items are freed under the lock.
KIV_EXPORT void linklist_deleteobjrange(t_linklist *x, void **items)
{
    if (!x || !items || !items[0])
        return;
    ListLock lock(x);
    t_linklistelem *n = node_of(x, items[0]);
    for (void **want = items; *want && n; want++) {
        if (n->object != *want)
            break;
        t_linklistelem *next = n->next;
        while (next && next->deleted)
            next = next->next;
        item_free(x, node_release(x, n, false, nullptr));
        n = next;
    }
}

// ---- Order ----

KIV_EXPORT void linklist_sort(t_linklist *x, linklist_comparefn compare)
{
    if (!x || !compare)
        return;
    ListLock lock(x);
    if (!x->head || x->count == 0)
        return;
    reordered(x);
    // Bottom-up merge of runs of length r, doubled each pass, relinking the
    // nodes in place.
    for (long r = 1;; r *= 2) {
        t_linklistelem *p = x->head;
        x->head = x->tail = nullptr;
        long merges = 0;
        while (p) {
            merges++;
            t_linklistelem *q = p;
            long ps = 0;
            for (long i = 0; i < r && q; i++) {
                ps++;
                q = q->next;
            }
            long qs = r;
            while (ps > 0 || (qs > 0 && q)) {
                t_linklistelem *take;
                if (ps == 0) {
                    take = q;
                    q = q->next;
                    qs--;
                } else if (qs == 0 || !q || compare(p->object, q->object)) {
                    take = p;
                    p = p->next;
                    ps--;
                } else {
                    take = q;
                    q = q->next;
                    qs--;
                }
                take->prev = x->tail;
                if (x->tail)
                    x->tail->next = take;
                else
                    x->head = take;
                x->tail = take;
            }
            p = q;
        }
        x->tail->next = nullptr;
        if (merges <= 1)
            return;
    }
}

KIV_EXPORT void linklist_reverse(t_linklist *x)
{
    if (!x)
        return;
    ListLock lock(x);
    reordered(x);
    for (t_linklistelem *n = x->head; n; n = n->prev) {
        t_linklistelem *next = n->next;
        n->next = n->prev;
        n->prev = next;
    }
    t_linklistelem *head = x->head;
    x->head = x->tail;
    x->tail = head;
}

KIV_EXPORT void linklist_rotate(t_linklist *x, long n)
{
    if (!x)
        return;
    ListLock lock(x);
    if (x->count < 2 || !x->head)
        return;
    reordered(x);
    // Rotating by the count leaves the order as it is.
    long steps = n % (long)x->count;
    for (; steps > 0; steps--) {
        t_linklistelem *last = x->tail;
        unlink(x, last);
        link_before(x, last, x->head);
    }
    for (; steps < 0; steps++) {
        t_linklistelem *first = x->head;
        unlink(x, first);
        link_append(x, first);
    }
}

KIV_EXPORT void linklist_shuffle(t_linklist *x)
{
    if (!x)
        return;
    long count = (long)x->count;
    for (long i = 0; i < count; i++)
        linklist_swap(x, i, (long)(rerand() % count));
}

KIV_EXPORT void linklist_swap(t_linklist *x, long a, long b)
{
    if (!x)
        return;
    ListLock lock(x);
    t_linklistelem *na = node_at(x, a);
    t_linklistelem *nb = node_at(x, b);
    if (!na || !nb)
        return;
    if (!((na->flags | nb->flags) & LINKLIST_NODE_HELD)) {
        void *item = na->object;
        na->object = nb->object;
        nb->object = item;
        return;
    }
    // A held node belongs to its item's record: the nodes trade places.
    reordered(x);
    if (na == nb)
        return;
    if (na->next == nb || nb->next == na) {
        t_linklistelem *first = na->next == nb ? na : nb;
        t_linklistelem *second = first == na ? nb : na;
        unlink(x, second);
        link_before(x, second, first);
        return;
    }
    t_linklistelem *after_a = na->next;
    t_linklistelem *after_b = nb->next;
    unlink(x, na);
    unlink(x, nb);
    if (after_b)
        link_before(x, na, after_b);
    else
        link_append(x, na);
    if (after_a)
        link_before(x, nb, after_a);
    else
        link_append(x, nb);
}

static long move_near(t_linklist *x, void *item, void *ref, bool after)
{
    if (!x)
        return 0;
    ListLock lock(x);
    t_linklistelem *n = node_of(x, item);
    if (!n)
        return 0;
    if (item == ref)
        return 1;
    t_linklistelem *at = node_of(x, ref);
    if (!at)
        return 0;
    reordered(x);
    unlink(x, n);
    if (after)
        link_after(x, n, at);
    else
        link_before(x, n, at);
    return 1;
}

KIV_EXPORT long linklist_movebeforeobjptr(t_linklist *x, void *item, void *ref)
{
    return move_near(x, item, ref, false);
}

KIV_EXPORT long linklist_moveafterobjptr(t_linklist *x, void *item, void *ref)
{
    return move_near(x, item, ref, true);
}

KIV_EXPORT long linklist_substitute(t_linklist *x, void *old_item, void *new_item)
{
    if (!x)
        return 0;
    ListLock lock(x);
    t_linklistelem *n = node_of(x, old_item);
    if (!n)
        return 0;
    if (!(n->flags & LINKLIST_NODE_HELD)) {
        n->object = new_item;
        return 0;
    }
    // A held node stays its item's: the new item gets a node of its own in
    // its place, and the held one leaves the list.
    t_linklistelem *fresh = node_new(new_item);
    if (!fresh)
        return 0;
    link_before(x, fresh, n);
    node_release(x, n, true, nullptr);
    return 0;
}

// ---- Walks ----

KIV_EXPORT long linklist_funall(t_linklist *x, method fn, void *arg)
{
    if (!x || !fn)
        return 0;
    walk_run(x, [&](linklist_walk *, void *item) {
        as_fn<fn2>(fn)(item, arg);
        return false;
    });
    return 0;
}

KIV_EXPORT long linklist_funall_break(t_linklist *x, method fn, void *arg)
{
    if (!x || !fn)
        return 0;
    return walk_run(
               x, [&](linklist_walk *, void *item) { return as_fn<fn2>(fn)(item, arg) != nullptr; })
               ? 1
               : 0;
}

KIV_EXPORT void *linklist_funindex(t_linklist *x, long index, method fn, void *arg)
{
    if (!x || !fn)
        return nullptr;
    void *item = linklist_getindex(x, index);
    return item ? as_fn<fn2>(fn)(item, arg) : nullptr;
}

KIV_EXPORT void linklist_methodall_imp(t_linklist *x, symbol *selector, void *a1, void *a2,
                                       void *a3, void *a4, void *a5, void *a6, void *a7, void *a8)
{
    if (!x || (x->flags & kNoMessageFlags))
        return;
    walk_run(x, [&](linklist_walk *, void *item) {
        if (!(x->flags & kNoMessageFlags))
            container_sendmessage(item, selector, a1, a2, a3, a4, a5, a6, a7, a8);
        return false;
    });
}

KIV_EXPORT void linklist_methodall(t_linklist *x, symbol *selector, ...)
{
    va_list ap;
    va_start(ap, selector);
    words8 w = read_words8(ap);
    va_end(ap);
    void *const *a = w.a;
    linklist_methodall_imp(x, selector, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

KIV_EXPORT void *linklist_methodindex_imp(t_linklist *x, long index, symbol *selector, void *a1,
                                          void *a2, void *a3, void *a4, void *a5, void *a6,
                                          void *a7)
{
    if (!x || (x->flags & kNoMessageFlags))
        return nullptr;
    void *item = linklist_getindex(x, index);
    if (!item)
        return nullptr;
    return container_sendmessage(item, selector, a1, a2, a3, a4, a5, a6, a7, nullptr);
}

KIV_EXPORT void *linklist_methodindex(t_linklist *x, long index, symbol *selector, ...)
{
    va_list ap;
    va_start(ap, selector);
    words8 w = read_words8(ap);
    va_end(ap);
    void *const *a = w.a;
    return linklist_methodindex_imp(x, index, selector, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

// ---- Helpers of the other containers ----

long linklist_findfirst_hashkey(t_linklist *x, void **out, symbol *key)
{
    if (out)
        *out = nullptr;
    if (!x)
        return -1;
    ListLock lock(x);
    long i = 0;
    for (t_linklistelem *n = x->head; n; n = n->next, i++) {
        t_hashtab_entry *e = (t_hashtab_entry *)n->object;
        if (e && e->key == key) {
            if (out)
                *out = e;
            return i;
        }
    }
    return -1;
}

long linklist_issorted(t_linklist *x, linklist_comparefn compare)
{
    if (!x || !compare)
        return 1;
    ListLock lock(x);
    for (t_linklistelem *n = x->head; n && n->next; n = n->next)
        if (!compare(n->object, n->next->object))
            return 0;
    return 1;
}

void *container_sendmessage(void *item, symbol *selector, void *a1, void *a2, void *a3, void *a4,
                            void *a5, void *a6, void *a7, void *a8)
{
    object *ob = (object *)item;
    if (!selector || !atom_objectvalid(ob))
        return nullptr;
    return g_object_interface.method_imp(ob, selector, a1, a2, a3, a4, a5, a6, a7, a8);
}

// ---- The class ----

namespace {

#define LIST_MESSAGE(name, fn)                                                                     \
    {                                                                                              \
        name, (method)(void (*)(void))fn                                                           \
    }

const ContainerMessage kListMessages[] = {
    LIST_MESSAGE("chuck", linklist_chuck),
    LIST_MESSAGE("chuckindex", linklist_chuckindex),
    LIST_MESSAGE("getsize", linklist_getsize),
    LIST_MESSAGE("getindex", linklist_getindex),
    LIST_MESSAGE("objptr2index", linklist_objptr2index),
    LIST_MESSAGE("append", linklist_append),
    LIST_MESSAGE("insert", linklist_insertindex),
    LIST_MESSAGE("delete", linklist_deleteindex),
    LIST_MESSAGE("clear", linklist_clear),
    LIST_MESSAGE("makearray", linklist_makearray),
    LIST_MESSAGE("reverse", linklist_reverse),
    LIST_MESSAGE("rotate", linklist_rotate),
    LIST_MESSAGE("shuffle", linklist_shuffle),
    LIST_MESSAGE("swap", linklist_swap),
    LIST_MESSAGE("findfirst", linklist_findfirst),
    LIST_MESSAGE("findall", linklist_findall),
    LIST_MESSAGE("sort", linklist_sort),
    LIST_MESSAGE("funall", linklist_funall),
    LIST_MESSAGE("funallsafe", linklist_funall),
    LIST_MESSAGE("funall_break", linklist_funall_break),
    LIST_MESSAGE("funindex", linklist_funindex),
    LIST_MESSAGE("substitute", linklist_substitute),
    LIST_MESSAGE("prev", linklist_prev),
    LIST_MESSAGE("next", linklist_next),
    LIST_MESSAGE("last", linklist_last),
    LIST_MESSAGE("readonly", linklist_readonly),
    LIST_MESSAGE("flags", linklist_flags),
    LIST_MESSAGE("getflags", linklist_getflags),
    LIST_MESSAGE("objptrflags", linklist_objptrflags),
    LIST_MESSAGE("getobjptrflags", linklist_getobjptrflags),
    LIST_MESSAGE("isiterating", linklist_isiterating),
    LIST_MESSAGE("methodall", linklist_methodall),
    LIST_MESSAGE("methodindex", linklist_methodindex),
};

#undef LIST_MESSAGE

}  // namespace

void linklist_initclass(void)
{
    if (g_linklist_class)
        return;
    // Registered in "nobox" by the object layer's start-up, which runs later.
    g_linklist_class = container_class_make(
        "linklist", (method)(void (*)(void))linklist_new, (method)(void (*)(void))linklist_free,
        (long)sizeof(list_with_mutex), kListMessages, kContainerNoZero | kContainerPooled);
}

kivclass *linklist_class(void) { return g_linklist_class; }
