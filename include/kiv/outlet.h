/* Outlets: the sending ends of patch cords. Each cord is a connection record
   in the outlet's list, newest first; a send calls the receivers one after
   another, depth first, guarded by the sending thread's stack limit.
   Sends take no lock; making and removing connections holds a critical
   region. */
#ifndef KIV_OUTLET_H
#define KIV_OUTLET_H

#include <stddef.h>

#include "kiv/atom.h"
#include "kiv/types.h"

KIV_BEGIN_C

struct inlet;
struct dll;

/* The outlet record: a two-word header, then these fields in this order.
   `next` sits at the same offset as an inlet record's `next`. */
typedef struct outlet {
  messlist *messages;
  int64_t magic;
  struct dll *connections; /* the newest connection, or null */
  object *owner;
  symbol *type;         /* what a typed outlet sends; null when untyped */
  struct inlet *chain;  /* the inlet that passes messages into this outlet */
  struct outlet *next;  /* the owner's next outlet, to the right */
  char flags;           /* OUTLET_FLAG_... */
  unsigned char spare;  /* unused */
  uint16_t direct;      /* kernel's own: where its owner keeps a copy of the cache; 0 none */
  uint32_t cache_epoch; /* the method epoch and selector the cache was filled for */
  void *cache[2];       /* cleared whenever the connections change */
} outlet;

KIV_STATIC_ASSERT(offsetof(outlet, connections) == 16, "outlet.connections");
KIV_STATIC_ASSERT(offsetof(outlet, owner) == 24, "outlet.owner");
KIV_STATIC_ASSERT(offsetof(outlet, type) == 32, "outlet.type");
KIV_STATIC_ASSERT(offsetof(outlet, chain) == 40, "outlet.chain");
KIV_STATIC_ASSERT(offsetof(outlet, next) == 48, "outlet.next");
KIV_STATIC_ASSERT(offsetof(outlet, flags) == 56, "outlet.flags");
KIV_STATIC_ASSERT(offsetof(outlet, direct) == 58, "outlet.direct fills the padding");
KIV_STATIC_ASSERT(offsetof(outlet, cache_epoch) == 60, "outlet.cache_epoch");
KIV_STATIC_ASSERT(offsetof(outlet, cache) == 64, "outlet.cache");
KIV_STATIC_ASSERT(sizeof(outlet) == 80, "outlet size");

enum { OUTLET_FLAG_DISABLED = 0x10 }; /* honoured by outlet_disint only */

/* Monitor bits of a connection. */
enum { DLL_MONITOR_WATCH = 1, DLL_MONITOR_STOP = 2 };

/* Making outlets. */
KIV_EXPORT outlet *c_outlet_new(void *owner, symbol *type);
KIV_EXPORT void *outlet_new(void *owner, const char *type);
KIV_EXPORT outlet *outlet_append(void *owner, symbol *name, symbol *type);
KIV_EXPORT outlet *outlet_insert_after(void *owner, symbol *name, symbol *type, outlet *previous);
KIV_EXPORT void outlet_free(outlet *x);
KIV_EXPORT void outlet_delete(outlet *x);
KIV_EXPORT kivclass *outlet_getclass(void);

/* Connections. outlet_add: 0 connected, 1 refused. */
KIV_EXPORT long outlet_add(outlet *x, void *receiver);
KIV_EXPORT long outlet_canadd(outlet *x, void *receiver);
KIV_EXPORT void outlet_rm(outlet *x, void *receiver);

/* Sending: 1 when the connections were walked, 0 when nothing was sent.
   A patch spends most of its time in these: a client built with GCC calls
   them through its address table at once rather than through a stub that
   jumps there, one jump less per message (what was to be looked up when
   first called is then looked up as the client is loaded). */
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define KIV_SEND_CALL __attribute__((noplt))
#else
#define KIV_SEND_CALL
#endif
KIV_EXPORT KIV_SEND_CALL void *outlet_bang(outlet *x);
KIV_EXPORT KIV_SEND_CALL void *outlet_int(outlet *x, int64_t n);
KIV_EXPORT KIV_SEND_CALL void *outlet_float(outlet *x, double f);
KIV_EXPORT KIV_SEND_CALL void *outlet_list(outlet *x, symbol *selector, long count, atom *atoms);
KIV_EXPORT KIV_SEND_CALL void *outlet_anything(outlet *x, symbol *selector, long count,
                                               atom *atoms);
KIV_EXPORT KIV_SEND_CALL void *outlet_anything_exact(outlet *x, symbol *selector, long count,
                                                     atom *atoms);
KIV_EXPORT void *outlet_disint(outlet *x, int64_t n);
KIV_EXPORT void *outlet_fixfix(outlet *x, int64_t a, int64_t b);
KIV_EXPORT void *outlet_substmess(outlet *x, outlet *outlets, symbol *selector, long count,
                                  atom *atoms);
KIV_EXPORT void *outlet_fanmess(outlet *x, outlet *outlets, symbol *selector, long count,
                                atom *atoms);
KIV_EXPORT void *substmess(void *x, outlet *stop, outlet *outlets, symbol *selector, long count,
                           atom *atoms);

/* The runaway-recursion guard. */
KIV_EXPORT object *object_top_patcher(void *x);
KIV_EXPORT object *object_top_patcher_with_fallback(void *x);
KIV_EXPORT void object_patcher_disableoutlets(void *x);
KIV_EXPORT long object_patcher_outletsdisabled(void *x);
KIV_EXPORT object **outlet_resume(void);
KIV_EXPORT void outlet_insideoverflow_increment(void);
KIV_EXPORT void outlet_insideoverflow_decrement(void);
/* Called by the thread layer when one of its threads ends. */
KIV_EXPORT void outlet_thread_destroy(void);

/* Monitors on connections. */
KIV_EXPORT long outlet_addmonitor(outlet *x, object *monitor, void *receiver, symbol *key,
                                  long bits);
KIV_EXPORT void outlet_removemonitor(outlet *x, void *receiver, symbol *key, long bits);
KIV_EXPORT void dll_notify(struct dll *connection, symbol *key, symbol *selector, long count,
                           atom *atoms);

/* Queries and helpers. */
KIV_EXPORT long outlet_count(void *x);
KIV_EXPORT outlet *outlet_nth(void *x, long n);
KIV_EXPORT long outlet_ordinal(outlet *x);
KIV_EXPORT long outlet_connected(outlet *x, void *receiver);
KIV_EXPORT void *outlet_get(outlet *x);
KIV_EXPORT void outlet_call(outlet *x, method function, void *data);
KIV_EXPORT void outlet_msg(outlet *x, symbol *class_name, symbol *selector, void *a, void *b);
KIV_EXPORT void outlet_notify(outlet *x);
KIV_EXPORT void outlet_enable(outlet *x, long on);
KIV_EXPORT long checkchain_msg(outlet *x, symbol *type);
KIV_EXPORT long outlet_s2(outlet *x, symbol *type);
KIV_EXPORT void nomess(void *x, symbol *selector);
KIV_EXPORT void outlet_printout(outlet *x);
KIV_EXPORT void printobject(void *x);

KIV_END_C

#endif
