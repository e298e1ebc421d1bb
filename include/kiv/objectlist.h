/* The objects the inspector edits together: the boxes, objects or patchers
   of a selection, in the order given. A list does not own its members;
   freeing it frees only its array. Queries ask every member (or the first,
   where a row shows the first object's value); operations run on every
   member in list order. Main thread only. */
#ifndef KIV_OBJECTLIST_H
#define KIV_OBJECTLIST_H

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _objectlist {
  object ob;
  int64_t count;
  object **objects; /* null when made with count 0 */
} t_objectlist;

KIV_EXPORT void objectlist_initclass(void);

/* Construction and access. */
KIV_EXPORT t_objectlist *objectlist_new(long count, object **objects);
/* With as_integers each atom is an integer holding an object address. */
KIV_EXPORT t_objectlist *objectlist_new_fromatoms(long count, atom *atoms, long as_integers);
KIV_EXPORT long objectlist_toatoms(t_objectlist *x, long *count, atom **atoms);
KIV_EXPORT long objectlist_count(t_objectlist *x);
KIV_EXPORT object *objectlist_getfirst(t_objectlist *x);
KIV_EXPORT void objectlist_remove(t_objectlist *x, object *o);
KIV_EXPORT void objectlist_free(t_objectlist *x);

/* Comparisons: 1 or 0. */
KIV_EXPORT long objectlist_contains(t_objectlist *x, object *o);
KIV_EXPORT long objectlist_same(t_objectlist *a, t_objectlist *b);
KIV_EXPORT long objectlist_sameobjects(t_objectlist *x, long count, object **objects);
KIV_EXPORT long objectlist_matchlist(t_objectlist *x, long count, object **objects);
KIV_EXPORT long objectlist_atom_sameorder(t_objectlist *x, long count, atom *atoms);
KIV_EXPORT long objectlist_atom_sameobjects(t_objectlist *x, long count, atom *atoms);
KIV_EXPORT long objectlist_sameclass(t_objectlist *x);

/* Queries over members. */
KIV_EXPORT symbol *objectlist_classname(t_objectlist *x);
KIV_EXPORT long objectlist_attr_allhave(t_objectlist *x, symbol *name);
KIV_EXPORT long objectlist_attr_anyowner(t_objectlist *x, symbol *name);
KIV_EXPORT object *objectlist_attr_findowner(t_objectlist *x, symbol *name);
KIV_EXPORT void objectlist_filter_attr(t_objectlist *x, symbol *name, t_objectlist **out);
/* Names newly allocated (sysmem_freeptr) when the count is not 0. */
KIV_EXPORT void objectlist_getcommonobjattributes(t_objectlist *x, long *count, symbol ***names);
/* Names always allocated (possibly empty). */
KIV_EXPORT void objectlist_getcommonboxattributes(t_objectlist *x, long *count, symbol ***names);
KIV_EXPORT void objectlist_getallobjattributes(t_objectlist *x, long *count, symbol ***names);
KIV_EXPORT void objectlist_postattrnames(t_objectlist *x);

/* Operations on every member. */
KIV_EXPORT void objectlist_notify(t_objectlist *x, symbol *message, void *data);
KIV_EXPORT void objectlist_attach(t_objectlist *x, object *client);
KIV_EXPORT void objectlist_detach(t_objectlist *x, object *client);
KIV_EXPORT void objectlist_deleteattr(t_objectlist *x, symbol *name);
/* The attribute made for the first member; null for an empty list. */
KIV_EXPORT object *objectlist_addattr(t_objectlist *x, symbol *name, symbol *type, long flags,
                                      long count, atom *atoms);

KIV_END_C

/* The inspector's calls on object lists are kiv/objectlist_edit.h's; code
   outside the kernel gets them here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/objectlist_edit.h"
#endif

#endif
