/* The atom array: an object owning a counted run of atoms, the object form of
   a list wherever one is stored or passed as an object (dictionary values,
   JSON arrays). The array copies the atoms it is given; object atoms are
   shared, and only freeing an array with flag 1 frees them. No lock: one
   thread changes an array at a time. */
#ifndef KIV_ATOMARRAY_H
#define KIV_ATOMARRAY_H

#include <stddef.h>

#include "kiv/atom.h"
#include "kiv/objectheader.h"
#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Flag bit: the array owns the objects its object atoms hold. */
#define ATOMARRAY_FLAG_FREECHILDREN 1

struct _atomarray {
  object ob;
  int64_t count; /* atoms held */
  atom *atoms;   /* count atoms from sysmem_newptr; null when empty */
  int64_t flags; /* ATOMARRAY_FLAG_...; other bits are kept, not read */
};
typedef struct _atomarray t_atomarray;

KIV_STATIC_ASSERT(offsetof(struct _atomarray, count) == 32, "atomarray.count");
KIV_STATIC_ASSERT(offsetof(struct _atomarray, atoms) == 40, "atomarray.atoms");
KIV_STATIC_ASSERT(offsetof(struct _atomarray, flags) == 48, "atomarray.flags");

typedef void (*atomarray_funallfn)(atom *a, void *arg);

/* Makes the "atomarray" class, registered in "nobox"; later calls do nothing. */
KIV_EXPORT void atomarray_init(void);
/* A new array holding copies of the atoms; null when memory runs out. */
KIV_EXPORT t_atomarray *atomarray_new(long count, const atom *atoms);
/* The class's free method: frees the held objects when
   ATOMARRAY_FLAG_FREECHILDREN is set, then the storage (free the array
   itself with object_free). */
KIV_EXPORT void atomarray_free(t_atomarray *x);
/* Empties the array, freeing its storage but not the objects it held. */
KIV_EXPORT void atomarray_clear(t_atomarray *x);
/* Sets the flags; nothing for a null array. */
KIV_EXPORT void atomarray_flags(t_atomarray *x, long flags);
/* The flags; 0 for a null array. */
KIV_EXPORT long atomarray_getflags(t_atomarray *x);
/* The number of atoms; 0 for a null array. */
KIV_EXPORT long atomarray_getsize(t_atomarray *x);

/* The array's own storage, valid until it changes; -1 for a null pointer. */
KIV_EXPORT long atomarray_getatoms(t_atomarray *x, long *count, atom **atoms);
/* A copy in result room (kiv/atom.h). */
KIV_EXPORT long atomarray_copyatoms(t_atomarray *x, long *count, atom **atoms);
KIV_EXPORT long atomarray_getindex(t_atomarray *x, long index, atom *out);
KIV_EXPORT long atomarray_setindex(t_atomarray *x, long index, const atom *a);
KIV_EXPORT long atomarray_setatoms(t_atomarray *x, long count, const atom *atoms);
KIV_EXPORT long atomarray_appendatoms(t_atomarray *x, long count, const atom *atoms);
KIV_EXPORT long atomarray_appendatom(t_atomarray *x, const atom *a);
KIV_EXPORT void atomarray_chuckindex(t_atomarray *x, long index);

/* duplicate shares the objects (flags 0); clone clones them and keeps the flags. */
KIV_EXPORT t_atomarray *atomarray_duplicate(t_atomarray *x);
KIV_EXPORT t_atomarray *atomarray_clone(t_atomarray *x);
KIV_EXPORT void atomarray_funall(t_atomarray *x, atomarray_funallfn fn, void *arg);

/* JSON text of the array in a new handle the caller frees; and back. */
KIV_EXPORT long atomarray_serializeblob(t_atomarray *x, t_handle *out);
KIV_EXPORT long atomarray_deserializeblob(t_atomarray *x, long size, const char *text);

KIV_END_C

/* A atomarray needs only the object header; code outside the kernel gets the
   object calls of kiv/object.h here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/object.h"
#endif

#endif
