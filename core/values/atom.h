/* Kernel-only parts of atoms: the sized text forms the kernel uses where the
   exported calls write into a text of unknown size, and the text of a string
   object; the validity test of object pointers held in atoms,
   atom_objectvalid, is in core/internal/callcast.h. Same threading rules as
   kiv/atom.h. */
#ifndef KIV_CORE_ATOM_H
#define KIV_CORE_ATOM_H

#include <stddef.h>

#include "kiv/atom.h"
#include "kiv/objectheader.h"

#include "core/internal/callcast.h" /* atom_objectvalid */

/* appendatom into a text buffer of size bytes: what does not fit is cut and
   the text stays terminated. Nothing when the text fills the buffer. */
void appendatom_sized(const atom *a, char *text, size_t size);

/* atoms_totext into a text buffer of size bytes (size 0: nothing written,
   result 0). */
long atoms_totext_sized(char *text, size_t size, long argc, const atom *argv);

/* The text of a string object (its "getptr" answer), or null. */
const char *atom_stringtext(object *s);

#endif
