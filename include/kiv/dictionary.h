/* The dictionary: symbol keys in insertion order, each holding one atom;
   nested dictionaries, atom arrays and string objects held as object atoms
   make it a tree. It is the in-memory form of every JSON document. Entries
   own their object values unless their flags (1 or 2) say otherwise. Each
   call locks the tables it uses unless the dictionary is read-only; a
   sequence of calls is not atomic, so one thread changes a dictionary at a
   time. */
#ifndef KIV_DICTIONARY_H
#define KIV_DICTIONARY_H

#include <stdarg.h>
#include <stddef.h>

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/objectheader.h"
#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

struct dictionary_store;

/* The two tables are the dictionary's own and always agree: `entries` maps
   each key to its entry (hashtab_lookup finds it; its size is the entry
   count) and `order` holds the same entries in insertion order. Read them
   with the hashtab_ and linklist_ calls; change the dictionary only through
   the dictionary_ calls. Neither table frees what it holds (both have
   CONTAINER_FLAG_REFERENCE): the dictionary frees its entries itself. The
   table's clients hear "hashtab_entry_new" and "hashtab_entry_free". */
struct _dictionary {
  object ob;
  t_hashtab *entries;
  t_linklist *order;
  struct dictionary_store *store; /* private: where the entries live */
};

struct _dictionary_entry {
  object ob;
  symbol *key;
  atom value;
  uint64_t flags; /* 1 or 2: an object value is not owned */
};

typedef struct _dictionary t_dictionary;
typedef struct _dictionary_entry t_dictionary_entry;

KIV_STATIC_ASSERT(offsetof(struct _dictionary, entries) == 32, "dictionary.entries");
KIV_STATIC_ASSERT(offsetof(struct _dictionary, order) == 40, "dictionary.order");
KIV_STATIC_ASSERT(offsetof(struct _dictionary_entry, key) == 32, "entry.key");
KIV_STATIC_ASSERT(offsetof(struct _dictionary_entry, value) == 40, "entry.value");
KIV_STATIC_ASSERT(offsetof(struct _dictionary_entry, flags) == 56, "entry.flags");

typedef void (*dictionary_funallfn)(t_dictionary_entry *entry, void *arg);

/* The entries table, whose clients hear of new, replaced and removed entries. */
KIV_EXPORT t_hashtab *dictionary_gethashtab(t_dictionary *d);

/* Creation, lifetime, bulk. */
KIV_EXPORT void dictionary_initclass(void);
KIV_EXPORT t_dictionary *dictionary_new(void);
KIV_EXPORT void dictionary_free(t_dictionary *d);
KIV_EXPORT long dictionary_clear(t_dictionary *d);
KIV_EXPORT long dictionary_readonly(t_dictionary *d, long flag);
KIV_EXPORT t_dictionary *dictionary_clone(t_dictionary *d);
KIV_EXPORT long dictionary_clone_to_existing(t_dictionary *src, t_dictionary *dst);
KIV_EXPORT long dictionary_merge_to_existing(t_dictionary *src, t_dictionary *dst);
KIV_EXPORT long dictionary_merge_to_existing_internal(t_dictionary *src, t_dictionary *dst);
KIV_EXPORT long dictionary_copyunique(t_dictionary *dst, t_dictionary *src);
KIV_EXPORT long dictionary_copyentries(t_dictionary *src, t_dictionary *dst, symbol **keys);

/* Storing: an existing key keeps its place and gets the new value. */
KIV_EXPORT long dictionary_appendatom_flags(t_dictionary *d, symbol *key, const atom *value,
                                            long flags);
KIV_EXPORT long dictionary_appendatom(t_dictionary *d, symbol *key, const atom *value);
KIV_EXPORT long dictionary_appendlong(t_dictionary *d, symbol *key, int64_t value);
KIV_EXPORT long dictionary_appendfloat(t_dictionary *d, symbol *key, double value);
KIV_EXPORT long dictionary_appendsym(t_dictionary *d, symbol *key, symbol *value);
KIV_EXPORT long dictionary_appendobject(t_dictionary *d, symbol *key, object *value);
KIV_EXPORT long dictionary_appendobject_flags(t_dictionary *d, symbol *key, object *value,
                                              long flags);
KIV_EXPORT long dictionary_appendatomarray(t_dictionary *d, symbol *key, object *value);
KIV_EXPORT long dictionary_appenddictionary(t_dictionary *d, symbol *key, object *value);
KIV_EXPORT long dictionary_appendatoms(t_dictionary *d, symbol *key, long count, const atom *atoms);
KIV_EXPORT long dictionary_appendatoms_flags(t_dictionary *d, symbol *key, long count,
                                             const atom *atoms, long flags);
KIV_EXPORT long dictionary_appendbinbuf(t_dictionary *d, symbol *key, void *binbuf);
KIV_EXPORT long dictionary_appendstring(t_dictionary *d, symbol *key, const char *text);

/* Reading. The typed getters turn a string value into a symbol first. */
KIV_EXPORT long dictionary_hasentry(t_dictionary *d, symbol *key);
KIV_EXPORT long dictionary_getatom(t_dictionary *d, symbol *key, atom *out);
KIV_EXPORT long dictionary_getdefatom(t_dictionary *d, symbol *key, atom *out, const atom *def);
KIV_EXPORT long dictionary_getlong(t_dictionary *d, symbol *key, int64_t *out);
KIV_EXPORT long dictionary_getfloat(t_dictionary *d, symbol *key, double *out);
KIV_EXPORT long dictionary_getsym(t_dictionary *d, symbol *key, symbol **out);
KIV_EXPORT long dictionary_getdeflong(t_dictionary *d, symbol *key, int64_t *out, int64_t def);
KIV_EXPORT long dictionary_getdeffloat(t_dictionary *d, symbol *key, double *out, double def);
KIV_EXPORT long dictionary_getdefsym(t_dictionary *d, symbol *key, symbol **out, symbol *def);
KIV_EXPORT long dictionary_getobject(t_dictionary *d, symbol *key, object **out);
KIV_EXPORT long dictionary_getdictionary(t_dictionary *d, symbol *key, object **out);
KIV_EXPORT long dictionary_getatomarray(t_dictionary *d, symbol *key, object **out);
KIV_EXPORT long dictionary_entryisdictionary(t_dictionary *d, symbol *key);
KIV_EXPORT long dictionary_entryisatomarray(t_dictionary *d, symbol *key);
KIV_EXPORT long dictionary_entryisstring(t_dictionary *d, symbol *key);
KIV_EXPORT long dictionary_getatoms_ext(t_dictionary *d, symbol *key, long convert, long *count,
                                        atom **atoms);
KIV_EXPORT long dictionary_getatoms(t_dictionary *d, symbol *key, long *count, atom **atoms);
KIV_EXPORT long dictionary_getdefatoms(t_dictionary *d, symbol *key, long *count, atom **atoms,
                                       atom *def);
/* An allocated copy the caller frees with sysmem_freeptr (the default when
   the key is missing is returned as it was given, not copied). */
KIV_EXPORT long dictionary_copydefatoms(t_dictionary *d, symbol *key, long *count, atom **atoms,
                                        atom *def);
KIV_EXPORT long dictionary_copyatoms(t_dictionary *d, symbol *key, long *count, atom **atoms);
KIV_EXPORT long dictionary_getstring(t_dictionary *d, symbol *key, const char **out);
KIV_EXPORT long dictionary_getdefstring(t_dictionary *d, symbol *key, const char **out,
                                        const char *def);
/* Path lookup "a::b[1]::c[2]"; errors go into error_text (2048 bytes) when given. */
KIV_EXPORT long dictionary_get_ex(t_dictionary *d, symbol *key, long *count, atom **atoms,
                                  char *error_text);
KIV_EXPORT symbol *dictionary_entry_getkey(t_dictionary_entry *entry);
KIV_EXPORT void dictionary_entry_getvalue(t_dictionary_entry *entry, atom *out);
KIV_EXPORT void dictionary_entry_getvalues(t_dictionary_entry *entry, long *count, atom **atoms);

/* Keys and walks. */
KIV_EXPORT long dictionary_getentrycount(t_dictionary *d);
KIV_EXPORT long dictionary_getkeys(t_dictionary *d, long *count, symbol ***keys);
KIV_EXPORT long dictionary_getkeys_ordered(t_dictionary *d, long *count, symbol ***keys);
KIV_EXPORT void dictionary_freekeys(t_dictionary *d, long count, symbol **keys);
KIV_EXPORT void dictionary_funall(t_dictionary *d, dictionary_funallfn fn, void *arg);
KIV_EXPORT long dictionary_dump(t_dictionary *d, long recurse, long to_system_log);

/* Removing: delete frees an owned value, chuck leaves it to the caller. */
KIV_EXPORT long dictionary_deleteentry(t_dictionary *d, symbol *key);
KIV_EXPORT long dictionary_chuckentry(t_dictionary *d, symbol *key);

/* Blob and JSON helpers. */
KIV_EXPORT long dictionary_serializeblob(t_dictionary *d, t_handle *out);
KIV_EXPORT long dictionary_deserializeblob(t_dictionary *d, long length, const char *text);
KIV_EXPORT t_dictionary *dictionary_fromjson(const char *text);
KIV_EXPORT long dictionary_replaceargs(t_dictionary *d, symbol *key, long count, atom *atoms,
                                       char prefix, long keep_missing, long *old_count,
                                       atom **old_atoms);

KIV_END_C

/* The dictionary calls that reach the object layer are kiv/dictobjects.h's;
   code outside the kernel gets them, and the object calls of kiv/object.h,
   here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/dictobjects.h"
#include "kiv/object.h"
#endif

#endif
