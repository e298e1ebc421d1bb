/* Small services around dictionaries: a block of bytes stored in a
   dictionary as text (count, type tag, 6-bit text) and read back;
   dictionaries as YAML files through the outside "yaml" service object;
   printing dictionaries and atom lists to the console; and a few atom and
   method helpers. Any thread; the YAML service is made once and kept. */
#ifndef KIV_DICTBINARY_H
#define KIV_DICTBINARY_H

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Stores the count bytes under the key as their text form, tagged with the
   type; 0, or KIV_ERR_GENERIC for a bad count, when memory runs out or the
   dictionary refuses it (nothing is stored then). */
KIV_EXPORT long binarydata_appendtodictionary(const void *bytes, long count, symbol *key,
                                              symbol *type, t_dictionary *d);
/* The caller frees *bytes with sysmem_freeptr. */
KIV_EXPORT long atomarray_decodebinarydata(t_atomarray *x, char **bytes, long *count,
                                           symbol **type);

/* -1, with an error line, while no "yaml" service can be made. */
KIV_EXPORT long dictionary_write_yaml(t_dictionary *d, const char *filename, short path);
KIV_EXPORT long dictionary_read_yaml(const char *filename, short path, t_dictionary **d);

/* Posts the dictionary as JSON text; nothing for null. */
KIV_EXPORT void postdictionary(t_dictionary *d);
/* Posts the atoms' texts on one line. */
KIV_EXPORT void postargs(long count, const atom *atoms);
/* Copies count atoms (the ranges may overlap); nothing for null pointers. */
KIV_EXPORT void atom_copy(long count, const atom *src, atom *dst);
/* The atom's object when it is one of that class, else null. */
KIV_EXPORT void *atom_getobjclass(const atom *a, symbol *class_name);
/* The atom at index as an object of that class into *out; 0, or
   KIV_ERR_GENERIC when it is not one or the index is out of range. */
KIV_EXPORT long atom_arg_getobjclass(void **out, long index, long count, const atom *atoms,
                                     symbol *class_name);
/* The object's method for the selector; null when it has none. */
KIV_EXPORT method my_object_getmethod(void *x, symbol *selector);

KIV_END_C

#endif
