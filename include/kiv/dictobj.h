/* Named dictionaries: dictionaries registered by name in the "dictionary"
   name space so that any object can find, hold and release them, and pass
   them in messages as "dictionary" NAME; conversions between dictionaries,
   atoms and text (the dict syntax "key : value ... key : { ... }"); key paths
   "a::b[1]::c". The registry is guarded by the object model; the quiet flag
   for key paths is process-wide and unguarded. */
#ifndef KIV_DICTOBJ_H
#define KIV_DICTOBJ_H

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/outlet.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Registers d under *name (a null or empty name gets a fresh unique one,
   written back). When another dictionary holds the name, d is freed and the
   holder comes back with one more reference: callers use the result. */
KIV_EXPORT t_dictionary *dictobj_register(t_dictionary *d, symbol **name);
/* Gives up one registration reference. */
KIV_EXPORT long dictobj_unregister(t_dictionary *d);
/* The dictionary registered under the name with one more reference, or null. */
KIV_EXPORT t_dictionary *dictobj_findregistered_retain(symbol *name);
/* A new deep copy of the named dictionary, owned by the caller, or null. */
KIV_EXPORT t_dictionary *dictobj_findregistered_clone(symbol *name);
/* Drops one reference; the last one frees the dictionary. */
KIV_EXPORT long dictobj_release(t_dictionary *d);
/* The name d is registered under, or null. */
KIV_EXPORT symbol *dictobj_namefromptr(t_dictionary *d);

/* Sends atoms so that dictionaries travel by name (an anonymous one gets a
   unique name first) and other objects as marker symbols. */
KIV_EXPORT void dictobj_outlet_atoms(outlet *out, long count, atom *atoms);
/* Replaces an object atom by a symbol that can travel; 1 if it did, else 0. */
KIV_EXPORT long dictobj_atom_safety(atom *a);

/* Dictionary from dict-syntax atoms; *d (when set) is freed first. */
KIV_EXPORT long dictobj_dictionaryfromatoms(t_dictionary **d, long count, const atom *atoms);
/* Dictionary from message atoms: JSON in one symbol or string, compressed
   JSON, or the dict syntax. Always 0; *d stays null when nothing parsed. */
KIV_EXPORT long dictobj_dictionaryfromatoms_extended(t_dictionary **d, symbol *message, long count,
                                                     const atom *atoms);
/* Dictionary from text, JSON when json is non-zero, else the dict syntax.
   -2 for a null d; otherwise the parser's result. error_text (512 bytes)
   receives the parser's description when given. */
KIV_EXPORT long dictobj_dictionaryfromstring(t_dictionary **d, const char *text, int json,
                                             char *error_text);
/* JSON text of dict-syntax text; the caller frees *json with sysmem_freeptr. */
KIV_EXPORT long dictobj_jsonfromstring(long *length, char **json, const char *text);
/* The dictionary as dict-syntax atoms; a given non-zero *count and *atoms
   (from sysmem_newptr) are reused and grown. -1 when the result is empty. */
KIV_EXPORT long dictobj_dictionarytoatoms(t_dictionary *d, long *count, atom **atoms);
/* 1 when every key of the schema is in the input and its value begins
   with the schema's atoms ("*" takes any value); else 0. */
KIV_EXPORT long dictobj_validate(t_dictionary *schema, t_dictionary *input);
/* Resolves the key path in the atom: the dictionary that holds the last
   part, its key, and (with index given) the "[n]" suffix or -1. With create
   missing sub-dictionaries are made; without, the error is posted for x. */
KIV_EXPORT long dictobj_key_parse(object *x, t_dictionary *d, const atom *key, long create,
                                  t_dictionary **out_dict, symbol **out_key, long *index);

KIV_END_C

#endif
