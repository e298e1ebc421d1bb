/* The per-object extension: a small keyed store every object can carry for
   data its class did not declare, with a record of flags, registration and
   reference count; and the start-up and shutdown of the object layer. The
   extension belongs to the object's owner thread, except its reference count
   (atomic) and its registration fields (global critical region). */
#ifndef KIV_OBEX_H
#define KIV_OBEX_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Flag bits of the extension record. */
enum {
  OBEX_FLAG_AUTOSTIMULATE = 1, /* the object receives its own notifications */
  OBEX_FLAG_REGISTERED = 2,
  OBEX_FLAG_HAS_CLIENTS = 4,
  OBEX_FLAG_PURGE_CLOCKS = 16,
  OBEX_FLAG_PURGE_QELEMS = 32,
  OBEX_FLAG_POSTED = 64 /* the console holds lines about the object */
};

/* The object's extension; null when x is not an object or has none. */
KIV_EXPORT void *object_obex_get(void *x);
/* Sets the object's extension; 0, or KIV_ERR_GENERIC when x is not an object
   or its class can hold no extension. */
KIV_EXPORT long object_obex_set(void *x, void *extension);
/* The object's extension, made when it has none; null when x is not an
   object or its class can hold no extension. */
KIV_EXPORT void *object_obex_enforce(void *x);

/* Stores the value under the key in the extension (made when missing), the
   flags saying how the store releases it; 0, KIV_ERR_INVALID_PTR for a null
   key, KIV_ERR_GENERIC when x can have no extension. store, storelong and
   storesym: the same for an object (flags 0), a number and a symbol. */
KIV_EXPORT long object_obex_storeflags(void *x, symbol *key, object *value, long flags);
KIV_EXPORT long object_obex_store(void *x, symbol *key, object *value);
KIV_EXPORT long object_obex_storelong(void *x, symbol *key, long value);
KIV_EXPORT long object_obex_storesym(void *x, symbol *key, symbol *value);
/* The value stored under the key into *value (null or 0 when absent); 0, or
   KIV_ERR_GENERIC when there is no extension, no such key or no *value. */
KIV_EXPORT long object_obex_lookup(void *x, symbol *key, object **value);
/* Sends the message out of the object's "dumpout" outlet: 0, or -1 without one. */
KIV_EXPORT long object_obex_dumpout(void *x, symbol *selector, long count, atom *atoms);
KIV_EXPORT long object_obex_lookuplong(void *x, symbol *key, long *value);
KIV_EXPORT long object_obex_lookupsym(void *x, symbol *key, symbol **value);
/* Removes the key without releasing its value; the table's answer, or
   KIV_ERR_GENERIC when there is no extension. */
KIV_EXPORT long object_obex_chuck(void *x, symbol *key);

/* Stores name -> value in the extension's table under table_key, made when
   missing; 0, KIV_ERR_INVALID_PTR for a null argument, KIV_ERR_GENERIC when
   the table cannot be made or stored. */
KIV_EXPORT long object_sticky(void *x, symbol *table_key, symbol *name, object *value);
/* Deletes name from that table, or the whole table for a null name or "all";
   the table's answer, KIV_ERR_INVALID_PTR for a null x or table_key,
   KIV_ERR_GENERIC when there is no such table. */
KIV_EXPORT long object_sticky_clear(void *x, symbol *table_key, symbol *name);

/* Gives the object a method of its own with the type list that follows the
   name; 0, or KIV_ERR_INVALID_PTR when x is not an object. */
KIV_EXPORT long object_addmethod(void *x, method function, const char *name, ...);
/* Removes an object method, freeing it (delete) or not (chuck), or an object
   attribute without freeing it; 0, KIV_ERR_INVALID_PTR for a null argument,
   KIV_ERR_GENERIC when the object has none. */
KIV_EXPORT long object_deletemethod(void *x, symbol *selector);
KIV_EXPORT long object_chuckmethod(void *x, symbol *selector);
KIV_EXPORT long object_chuckattr(void *x, symbol *name);

/* The extension record's flag bits; 0 when there is no record. */
KIV_EXPORT long object_obex_flags_get(void *x);
/* 1 when the object is registered, else 0; and setting it (nothing without
   a record). */
KIV_EXPORT long object_obex_registered_get(void *x);
KIV_EXPORT void object_obex_registered_set(void *x, long on);
/* Sets whether the object has clients; nothing without a record. */
KIV_EXPORT void object_obex_has_clients_set(void *x, long on);
/* 1 when the console holds lines about the object, else 0; setting it
   answers 0, or KIV_ERR_GENERIC without a record. */
KIV_EXPORT long object_obex_posted_get(void *x);
KIV_EXPORT long object_obex_posted_set(void *x, long on);
/* Set or clear a record flag, making the extension when missing: the object
   hears its own notifications, its clocks or its queue elements are purged
   when it is freed. 0, or KIV_ERR_GENERIC when x can have no extension. */
KIV_EXPORT long object_obex_autostimulate_set(void *x, long on);
KIV_EXPORT long object_obex_needsschedpurge_set(void *x, long on);
KIV_EXPORT long object_obex_needsqueuepurge_set(void *x, long on);
/* Does nothing: the extension goes with its object. */
KIV_EXPORT void object_obex_free(void *x);
/* Obsolete: posts a warning saying so and fills in nothing. */
KIV_EXPORT void object_obex_quickref(void *x, long *numitems, symbol **items);

/* The object layer: obex_init once at kernel start-up, obex_shutdown at the
   end. */
KIV_EXPORT long obex_init(void);
KIV_EXPORT void obex_shutdown(void);

/* 1 when the bridge to the matrix extension is bound, else 0. It binds once
   the object bound to "ravlen" answers all of the bridge's functions, and
   looks again on every call until then. */
KIV_EXPORT long obex_rvl_init(void);

KIV_END_C

/* Posting a symbol is the scheduler's (kiv/defer.h); code outside the kernel
   gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/defer.h"
#endif

#endif
