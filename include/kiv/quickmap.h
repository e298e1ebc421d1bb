/* The two-way map: pairs of pointer-sized keys, each found from the other
   through two hash tables of plain data (nothing is ever freed by the map).
   Pairing a key again overwrites its entry in that key's own table only.
   One thread at a time, as the hash tables. */
#ifndef KIV_QUICKMAP_H
#define KIV_QUICKMAP_H

#include <stddef.h>

#include "kiv/hashtab.h"
#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

struct _quickmap {
  object ob;
  t_hashtab *by_key1; /* key1 -> key2 */
  t_hashtab *by_key2; /* key2 -> key1 */
};
typedef struct _quickmap t_quickmap;

KIV_STATIC_ASSERT(offsetof(struct _quickmap, by_key1) == 32, "quickmap.by_key1");
KIV_STATIC_ASSERT(sizeof(struct _quickmap) == 48, "quickmap size");

/* The "quickmap" class, registered in "nobox"; from the object layer's start-up. */
KIV_EXPORT void quickmap_initclass(void);
KIV_EXPORT t_quickmap *quickmap_new(void);
KIV_EXPORT void quickmap_free(t_quickmap *x);
/* The result of the second store or removal. */
KIV_EXPORT long quickmap_add(t_quickmap *x, void *key1, void *key2);
KIV_EXPORT long quickmap_drop(t_quickmap *x, void *key1, void *key2);
/* 0 when found; -1 with the output null when missing. */
KIV_EXPORT long quickmap_lookup_key1(t_quickmap *x, void *key1, void **key2);
KIV_EXPORT long quickmap_lookup_key2(t_quickmap *x, void *key2, void **key1);
KIV_EXPORT void quickmap_readonly(t_quickmap *x, long readonly);

KIV_END_C

#endif
