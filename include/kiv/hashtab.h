/* The hash table: symbol keys (compared by identity) to pointer-sized values,
   in a fixed number of slots, each slot a linked list of entry objects, so the
   table inherits the list's locking, read-only mode and walk safety. Values
   are owned by the container flags of the table and of each entry; changes
   are announced to the table's clients. One thread changes a table at a time. */
#ifndef KIV_HASHTAB_H
#define KIV_HASHTAB_H

#include <stddef.h>

#include "kiv/linklist.h"
#include "kiv/objectheader.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The slot count when none is asked for. */
#define HASHTAB_DEFAULT_SLOTS 59

struct _hashtab {
  object ob;
  int64_t slotcount;      /* always odd */
  t_linklist **slots;     /* slot i: a list of entries, made on the first store there */
  int64_t readonly;       /* non-zero: the slot lists take no lock */
  int64_t flags;          /* CONTAINER_FLAG_... for every value */
  void *extension_record; /* never read by the table; the object extension's record */
};

struct _hashtab_entry {
  object ob;
  symbol *key;
  object *value; /* an object, a memory block or plain data */
  int64_t flags; /* CONTAINER_FLAG_...; 0x100 silences this key */
  struct _hashtab *owner;
};

typedef struct _hashtab t_hashtab;
typedef struct _hashtab_entry t_hashtab_entry;

KIV_STATIC_ASSERT(offsetof(struct _hashtab, slotcount) == 32, "hashtab.slotcount");
KIV_STATIC_ASSERT(offsetof(struct _hashtab, slots) == 40, "hashtab.slots");
KIV_STATIC_ASSERT(offsetof(struct _hashtab, readonly) == 48, "hashtab.readonly");
KIV_STATIC_ASSERT(offsetof(struct _hashtab, flags) == 56, "hashtab.flags");
KIV_STATIC_ASSERT(offsetof(struct _hashtab, extension_record) == 64, "hashtab.extension_record");
KIV_STATIC_ASSERT(sizeof(struct _hashtab) == 72, "hashtab size");
KIV_STATIC_ASSERT(offsetof(struct _hashtab_entry, key) == 32, "entry.key");
KIV_STATIC_ASSERT(offsetof(struct _hashtab_entry, value) == 40, "entry.value");
KIV_STATIC_ASSERT(offsetof(struct _hashtab_entry, flags) == 48, "entry.flags");
KIV_STATIC_ASSERT(offsetof(struct _hashtab_entry, owner) == 56, "entry.owner");
KIV_STATIC_ASSERT(sizeof(struct _hashtab_entry) == 64, "entry size");

/* Creation and release. clear and chuck answer -1 in every case. */
KIV_EXPORT t_hashtab *hashtab_new(long slotcount);
KIV_EXPORT void hashtab_free(t_hashtab *x);
KIV_EXPORT long hashtab_clear(t_hashtab *x);
KIV_EXPORT long hashtab_chuck(t_hashtab *x);
KIV_EXPORT void hashtab_readonly(t_hashtab *x, long readonly);
KIV_EXPORT void hashtab_flags(t_hashtab *x, long flags);
KIV_EXPORT long hashtab_getflags(t_hashtab *x);

/* Storing. store: flags 0; storelong and storesym: flags 2 (plain data);
   store_safe never releases the value it replaces. */
KIV_EXPORT long hashtab_storeflags(t_hashtab *x, symbol *key, object *value, long flags);
KIV_EXPORT long hashtab_store(t_hashtab *x, symbol *key, object *value);
KIV_EXPORT long hashtab_storelong(t_hashtab *x, symbol *key, long value);
KIV_EXPORT long hashtab_storesym(t_hashtab *x, symbol *key, symbol *value);
KIV_EXPORT long hashtab_store_safe(t_hashtab *x, symbol *key, object *value);

/* Looking up: 0 when found, -1 (with the outputs cleared) when missing. */
KIV_EXPORT long hashtab_lookupentry(t_hashtab *x, symbol *key, t_hashtab_entry **out);
KIV_EXPORT long hashtab_lookup(t_hashtab *x, symbol *key, object **out);
KIV_EXPORT long hashtab_lookupsym(t_hashtab *x, symbol *key, symbol **out);
KIV_EXPORT long hashtab_lookuplong(t_hashtab *x, symbol *key, long *out);
KIV_EXPORT long hashtab_lookupflags(t_hashtab *x, symbol *key, object **value, long *flags);
KIV_EXPORT long hashtab_getkeyflags(t_hashtab *x, symbol *key);
KIV_EXPORT long hashtab_keyflags(t_hashtab *x, symbol *key, long flags);

/* Removing: delete frees the value by the flags, chuckkey never does. */
KIV_EXPORT long hashtab_delete(t_hashtab *x, symbol *key);
KIV_EXPORT long hashtab_chuckkey(t_hashtab *x, symbol *key);

/* Counting and listing. getkeys fills the caller's array when both *count
   and *keys are non-zero on entry, else allocates one (sysmem_freeptr). */
KIV_EXPORT long hashtab_getsize(t_hashtab *x);
KIV_EXPORT long hashtab_getkeys(t_hashtab *x, long *count, symbol ***keys);
KIV_EXPORT t_linklist *hashtab_tolinklist(t_hashtab *x, t_linklist *list);
KIV_EXPORT t_linklist *hashtab_entriestolinklist(t_hashtab *x, t_linklist *list);
KIV_EXPORT void hashtab_print(t_hashtab *x);

/* Walks: fn(entry, arg) for funall and funall_sorted, fn(value, arg) for
   objfunall and findfirst. */
KIV_EXPORT long hashtab_funall(t_hashtab *x, method fn, void *arg);
KIV_EXPORT long hashtab_funall_sorted(t_hashtab *x, method fn, void *arg,
                                      linklist_comparefn compare);
KIV_EXPORT long hashtab_objfunall(t_hashtab *x, method fn, void *arg);
KIV_EXPORT long hashtab_methodall(t_hashtab *x, symbol *selector, ...);
KIV_EXPORT long hashtab_methodall_imp(t_hashtab *x, symbol *selector, void *a1, void *a2, void *a3,
                                      void *a4, void *a5, void *a6, void *a7);
KIV_EXPORT long hashtab_findfirst(t_hashtab *x, void **out, linklist_matchfn fn, void *arg);

/* The entry class's own methods. */
KIV_EXPORT t_hashtab_entry *hashtab_entry_new(symbol *key, object *value);
KIV_EXPORT void hashtab_entry_free(t_hashtab_entry *x);
KIV_EXPORT void *hashtab_entry_forward(t_hashtab_entry *x, symbol *selector, void *a1, void *a2,
                                       void *a3, void *a4, void *a5, void *a6, void *a7, void *a8);
KIV_EXPORT void *hashtab_entry_objfun(t_hashtab_entry *x, method fn, void *arg);

KIV_END_C

/* A hashtab needs only the object header; code outside the kernel gets the
   object calls of kiv/object.h here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/object.h"
#endif

#endif
