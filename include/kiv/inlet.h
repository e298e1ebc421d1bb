/* Inlets: an object's leftmost inlet is the object itself; every further inlet
   is an inlet record that passes what arrives to its destination, unchanged or
   translated into one chosen method, and keeps the list of connections coming
   into it. Proxies give an owner inlets that report their number. Records are
   made and freed with their owner; passing messages takes no lock. */
#ifndef KIV_INLET_H
#define KIV_INLET_H

#include <stddef.h>

#include "kiv/atom.h"
#include "kiv/outlet.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The inlet record: a two-word header, then these fields in this order (the
   extension container of objects without inlets has the same shape). */
typedef struct inlet {
  messlist *messages;
  int64_t magic;
  object *destination; /* usually the owner; a proxy; or an outlet record */
  object *owner;
  symbol *type;        /* the message kind it translates; null passes all */
  method method_fn;    /* the destination's function for `type` */
  struct inlet *next;  /* the owner's next inlet record */
  struct dll *sources; /* incoming connections, newest first */
  char flags;          /* INLET_FLAG_... */
  void *extension;     /* the owner's extension while this is its first inlet */
} inlet;

KIV_STATIC_ASSERT(offsetof(inlet, destination) == 16, "inlet.destination");
KIV_STATIC_ASSERT(offsetof(inlet, owner) == 24, "inlet.owner");
KIV_STATIC_ASSERT(offsetof(inlet, type) == 32, "inlet.type");
KIV_STATIC_ASSERT(offsetof(inlet, method_fn) == 40, "inlet.method");
KIV_STATIC_ASSERT(offsetof(inlet, next) == 48, "inlet.next");
KIV_STATIC_ASSERT(offsetof(inlet, sources) == 56, "inlet.sources");
KIV_STATIC_ASSERT(offsetof(inlet, flags) == 64, "inlet.flags");
KIV_STATIC_ASSERT(offsetof(inlet, extension) == 72, "inlet.extension");
KIV_STATIC_ASSERT(sizeof(inlet) == 80, "inlet size");

enum { INLET_FLAG_EXCLUSIVE = 0x04 };

/* Making and freeing inlet records. */
KIV_EXPORT inlet *c_inlet_new(void *owner, void *destination, symbol *type, symbol *method_name);
KIV_EXPORT inlet *inlet_append(void *owner, void *destination, symbol *type, symbol *method_name);
KIV_EXPORT inlet *inlet_new(void *owner, const char *message);
KIV_EXPORT inlet *inlet4(void *owner, void *destination, const char *message,
                         const char *translated);
KIV_EXPORT inlet *intin(void *owner, short n);
KIV_EXPORT inlet *floatin(void *owner, short n);
KIV_EXPORT void inlet_free(inlet *x);
KIV_EXPORT void inlet_delete(inlet *x);
KIV_EXPORT kivclass *inlet_getclass(void);

/* Points the inlet at a new destination; nothing when x is not an inlet. */
KIV_EXPORT void inlet_to(inlet *x, void *destination);
/* Makes the inlet the chained inlet of the outlet it points at; nothing when
   x is not an inlet or its destination is not an outlet. */
KIV_EXPORT void inlet_chain(inlet *x);
/* Marks the inlet exclusive; nothing when x is not an inlet. */
KIV_EXPORT void inlet_exclusive(inlet *x);

/* Queries. */
KIV_EXPORT void *inlet_nth(void *x, long n);
KIV_EXPORT long inlet_count(void *x);
KIV_EXPORT long inlet_ordinal(inlet *x);
KIV_EXPORT void inlet_print(inlet *x);

/* Source records; called by the connection layer. */
KIV_EXPORT void inlet_notify(inlet *x, outlet *source, struct dll *connection);

/* The messages of inlet records (also called directly). */
KIV_EXPORT void inlet_bang(inlet *x);
KIV_EXPORT void inlet_int(inlet *x, int64_t n);
KIV_EXPORT void inlet_float(inlet *x, double f);
KIV_EXPORT void inlet_fixfix(inlet *x, int64_t a, int64_t b);
KIV_EXPORT void inlet_list(inlet *x, symbol *selector, long count, atom *atoms);
KIV_EXPORT void inlet_anything(inlet *x, symbol *selector, long count, atom *atoms);
KIV_EXPORT long inlet_checkin(inlet *x, symbol *outlet_type);

/* Standard handlers. */
KIV_EXPORT void stdlist(void *x, symbol *selector, long count, atom *atoms);
KIV_EXPORT void stdfloat(void *x, double f);

/* Proxies: an untyped inlet of the owner whose destination is the proxy; the
   owner asks proxy_getinlet which inlet the current message came through.
   The inlet-number word, when given, holds that number during the call. */
KIV_EXPORT void *proxy_new(void *owner, long inlet_number, long *inlet_number_word);
/* The same with the inlet after the owner's last one, for objects that grow
   their inlets later. */
KIV_EXPORT void *proxy_append(void *owner, long inlet_number, long *inlet_number_word);
/* A proxy for an inlet the owner already has: the inlet sends to it. */
KIV_EXPORT void *proxy_new_forinlet(void *owner, long inlet_number, long *inlet_number_word,
                                    inlet *in);
/* The new inlet (or none) sends to the proxy and the proxy's previous inlet
   to the owner again; the previous inlet (null for a non-proxy). */
KIV_EXPORT inlet *proxy_setinletptr(void *proxy, inlet *in);
KIV_EXPORT long proxy_getinlet(object *owner);
KIV_EXPORT inlet *proxy_getinletptr(void *proxy);
KIV_EXPORT void proxy_delete(void *proxy);

KIV_END_C

#endif
