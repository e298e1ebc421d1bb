/* The linked list: the kernel's ordered container, a doubly linked chain of
   nodes each holding one pointer-sized item, with ownership flags that say
   whether removed items are freed and how. Every operation takes the list's
   own plain mutex unless the list is read-only; walks release it around each
   callback, so a callback may change the list (removals that would pull a
   node from under a walk are deferred until the last walk ends). */
#ifndef KIV_LINKLIST_H
#define KIV_LINKLIST_H

#include <stddef.h>

#include "kiv/objectheader.h"
#include "kiv/systhread.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Ownership flags, shared by lists, hash tables and dictionaries. 0: the
   container owns the objects it holds. */
enum {
  CONTAINER_FLAG_REFERENCE = 0x1, /* objects owned elsewhere: never freed */
  CONTAINER_FLAG_DATA = 0x2,      /* plain data: never freed, never sent messages */
  CONTAINER_FLAG_MEMORY = 0x4,    /* memory blocks, freed with sysmem_freeptr */
  CONTAINER_FLAG_SILENT = 0x100   /* no notifications (hash tables) */
};

/* One node, allocated zero-filled. */
struct linklistelem {
  void *object; /* the item; null once released while its removal waits */
  struct linklistelem *next;
  struct linklistelem *prev;
  int64_t flags;   /* only 1 and 2 are read: they keep the item from being freed */
  int64_t deleted; /* released during a walk, waits for removal */
};

struct linklist_walk;

/* The list. The fields up to `pending` are the interface; the ones after it
   belong to the list alone. */
struct _linklist {
  object ob;
  int64_t count; /* nodes in the chain, deferred ones included */
  struct linklistelem *head;
  struct linklistelem *tail;
  int64_t readonly;               /* non-zero: no locking, the owner guarantees exclusion */
  t_systhread_mutex mutex;        /* plain: not recursive */
  struct linklistelem *cache;     /* last node reached by next/prev/last; a hint only */
  int64_t flags;                  /* CONTAINER_FLAG_... */
  struct linklistelem *walk_node; /* node the most recent walk step visits */
  int32_t walk_count;             /* walks running; changed by atomic addition only */
  int64_t pending;                /* nodes marked deleted wait for the purge */
  /* private */
  struct linklist_walk *walks;  /* records of the running walks, newest first */
  struct linklistelem *orphans; /* deferred nodes a clear took out of the chain */
  int64_t lent;                 /* non-zero: the memory is the owner's, and the lock */
  void *owner_lock;             /* a lent list's lock, which its owner keeps */
};

typedef struct _linklist t_linklist;
typedef struct linklistelem t_linklistelem;

KIV_STATIC_ASSERT(sizeof(struct linklistelem) == 40, "node size");
KIV_STATIC_ASSERT(offsetof(struct linklistelem, object) == 0, "node.object");
KIV_STATIC_ASSERT(offsetof(struct linklistelem, next) == 8, "node.next");
KIV_STATIC_ASSERT(offsetof(struct linklistelem, prev) == 16, "node.prev");
KIV_STATIC_ASSERT(offsetof(struct linklistelem, flags) == 24, "node.flags");
KIV_STATIC_ASSERT(offsetof(struct linklistelem, deleted) == 32, "node.deleted");
KIV_STATIC_ASSERT(offsetof(struct _linklist, count) == 32, "list.count");
KIV_STATIC_ASSERT(offsetof(struct _linklist, head) == 40, "list.head");
KIV_STATIC_ASSERT(offsetof(struct _linklist, tail) == 48, "list.tail");
KIV_STATIC_ASSERT(offsetof(struct _linklist, readonly) == 56, "list.readonly");
KIV_STATIC_ASSERT(offsetof(struct _linklist, mutex) == 64, "list.mutex");
KIV_STATIC_ASSERT(offsetof(struct _linklist, cache) == 72, "list.cache");
KIV_STATIC_ASSERT(offsetof(struct _linklist, flags) == 80, "list.flags");
KIV_STATIC_ASSERT(offsetof(struct _linklist, walk_node) == 88, "list.walk_node");
KIV_STATIC_ASSERT(offsetof(struct _linklist, walk_count) == 96, "list.walk_count");
KIV_STATIC_ASSERT(offsetof(struct _linklist, pending) == 104, "list.pending");

/* Match and compare functions: match(item, arg) non-zero selects the item;
   compare(a, b) non-zero means a comes before b. */
typedef long (*linklist_matchfn)(void *item, void *arg);
typedef long (*linklist_comparefn)(void *a, void *b);

/* Creation and release. */
KIV_EXPORT t_linklist *linklist_new(void);
KIV_EXPORT void linklist_free(t_linklist *x);
KIV_EXPORT void linklist_chuck(t_linklist *x);
KIV_EXPORT void linklist_clear(t_linklist *x);

/* Reading. */
KIV_EXPORT long linklist_getsize(t_linklist *x);
KIV_EXPORT void *linklist_getindex(t_linklist *x, long index);
KIV_EXPORT long linklist_objptr2index(t_linklist *x, void *item);
KIV_EXPORT long linklist_makearray(t_linklist *x, void **array, long limit);
KIV_EXPORT long linklist_makeatomarray(t_linklist *x, long limit, atom *atoms);
KIV_EXPORT long linklist_last(t_linklist *x, void **out);
KIV_EXPORT long linklist_next(t_linklist *x, void *item, void **out);
KIV_EXPORT long linklist_prev(t_linklist *x, void *item, void **out);
KIV_EXPORT long linklist_findfirst(t_linklist *x, void **out, linklist_matchfn match, void *arg);
KIV_EXPORT void linklist_findall(t_linklist *x, t_linklist **out, linklist_matchfn match,
                                 void *arg);
KIV_EXPORT long linklist_match(void *a, void *b);
KIV_EXPORT long linklist_getflags(t_linklist *x);
KIV_EXPORT void linklist_flags(t_linklist *x, long flags);
KIV_EXPORT void linklist_readonly(t_linklist *x, long readonly);
KIV_EXPORT long linklist_getobjptrflags(t_linklist *x, void *item);
KIV_EXPORT long linklist_objptrflags(t_linklist *x, void *item, long flags);
KIV_EXPORT long linklist_isiterating(t_linklist *x);

/* Insertion. */
KIV_EXPORT long linklist_append(t_linklist *x, void *item);
KIV_EXPORT void linklist_append_unique(t_linklist *x, void *item);
KIV_EXPORT long linklist_insertindex(t_linklist *x, void *item, long index);
KIV_EXPORT long linklist_insertbeforeobjptr(t_linklist *x, void *item, void *ref);
KIV_EXPORT long linklist_insertafterobjptr(t_linklist *x, void *item, void *ref);
KIV_EXPORT long linklist_insert_sorted(t_linklist *x, void *item, linklist_comparefn compare);

/* Removal. deleteindex frees the item by the flags, chuckindex never does;
   both answer -1 when the removal has to wait for a running walk. */
KIV_EXPORT long linklist_deleteindex(t_linklist *x, long index);
KIV_EXPORT long linklist_chuckindex(t_linklist *x, long index);
KIV_EXPORT long linklist_deleteobject(t_linklist *x, void *item);
KIV_EXPORT long linklist_chuckobject(t_linklist *x, void *item);
/* flags bit 1: keep the matching items instead of freeing them. */
KIV_EXPORT void linklist_prune(t_linklist *x, linklist_matchfn match, void *arg, long flags);
/* items: item pointers ended by a null pointer. */
KIV_EXPORT void linklist_deleteobjrange(t_linklist *x, void **items);

/* Order. */
KIV_EXPORT void linklist_sort(t_linklist *x, linklist_comparefn compare);
KIV_EXPORT void linklist_reverse(t_linklist *x);
KIV_EXPORT void linklist_rotate(t_linklist *x, long n);
KIV_EXPORT void linklist_shuffle(t_linklist *x);
KIV_EXPORT void linklist_swap(t_linklist *x, long a, long b);
KIV_EXPORT long linklist_movebeforeobjptr(t_linklist *x, void *item, void *ref);
KIV_EXPORT long linklist_moveafterobjptr(t_linklist *x, void *item, void *ref);
KIV_EXPORT long linklist_substitute(t_linklist *x, void *old_item, void *new_item);

/* Walks. fn is called as fn(item, arg); funall_break stops at the first call
   that answers non-zero. */
KIV_EXPORT long linklist_funall(t_linklist *x, method fn, void *arg);
KIV_EXPORT long linklist_funall_break(t_linklist *x, method fn, void *arg);
KIV_EXPORT void *linklist_funindex(t_linklist *x, long index, method fn, void *arg);
KIV_EXPORT void linklist_methodall(t_linklist *x, symbol *selector, ...);
KIV_EXPORT void *linklist_methodindex(t_linklist *x, long index, symbol *selector, ...);
KIV_EXPORT void linklist_methodall_imp(t_linklist *x, symbol *selector, void *a1, void *a2,
                                       void *a3, void *a4, void *a5, void *a6, void *a7, void *a8);
KIV_EXPORT void *linklist_methodindex_imp(t_linklist *x, long index, symbol *selector, void *a1,
                                          void *a2, void *a3, void *a4, void *a5, void *a6,
                                          void *a7);

KIV_END_C

/* A linklist needs only the object header; code outside the kernel gets the
   object calls of kiv/object.h here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/object.h"
#endif

#endif
