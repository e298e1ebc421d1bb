/* Kernel-only parts of atoms: the sized text forms the kernel uses where the
   exported calls write into a text of unknown size, and the validity test of
   object pointers held in atoms. Same threading rules as kiv/atom.h. */
#ifndef KIV_CORE_ATOM_H
#define KIV_CORE_ATOM_H

#include <stddef.h>

#include "kiv/atom.h"
#include "kiv/objectheader.h"

/* appendatom into a text buffer of size bytes: what does not fit is cut and
   the text stays terminated. Nothing when the text fills the buffer. */
void appendatom_sized(const atom *a, char *text, size_t size);

/* atoms_totext into a text buffer of size bytes (size 0: nothing written,
   result 0). */
long atoms_totext_sized(char *text, size_t size, long argc, const atom *argv);

/* True when the pointer is an object that exists: non-null, with the object
   magic word in its second word. The one test of an object pointer's magic
   word in the kernel; it reads the pointer, so it is for pointers that point
   at memory (object_islive is for pointers of unknown origin). */
inline bool atom_objectvalid(const void *x)
{
    return x && ((const object *)x)->magic == OBJECT_MAGIC;
}

/* The text of a string object (its "getptr" answer), or null. */
const char *atom_stringtext(object *s);

#endif
