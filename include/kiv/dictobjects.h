/* The dictionary calls that reach the object layer: dictionaries made from and applied to
   objects' attributes, dictionaries read from text, and objects made from dictionaries. The
   dictionary itself is kiv/dictionary.h's. */
#ifndef KIV_DICTOBJECTS_H
#define KIV_DICTOBJECTS_H

#include "kiv/dictionary.h"

KIV_BEGIN_C

/* A class's attribute defaults and prototype, and attributes of an object
   stored in, read from and applied from a dictionary. */
KIV_EXPORT long dictionary_copyunique_defaults(t_dictionary *dst, kivclass *c);
KIV_EXPORT t_dictionary *dictionary_prototypefromclass(kivclass *c);
KIV_EXPORT long dictionary_appendattribute(t_dictionary *d, symbol *key, symbol *attribute,
                                           void *x);
KIV_EXPORT long dictionary_appendattribute_frozen(t_dictionary *d, symbol *key, symbol *attribute,
                                                  long frozen, void *x);
KIV_EXPORT long dictionary_getattribute(t_dictionary *d, symbol *key, symbol *attribute, void *x);
KIV_EXPORT long dictionary_applyattributes(t_dictionary *d, void *x, symbol *attribute);

/* Dictionaries read from text and box text, and objects made from them. */
KIV_EXPORT t_dictionary *dictionary_fromtext(const char *text);
KIV_EXPORT t_dictionary *dictionary_sprintf(const char *format, ...) KIV_PRINTF(1, 2);
KIV_EXPORT t_dictionary *dictionary_vsprintf(const char *format, va_list args);
KIV_EXPORT t_dictionary *dictionary_fromboxtext(const char *text);
KIV_EXPORT object *newobject_fromdictionary(object *patcher, t_dictionary *d);
KIV_EXPORT object *newobject_fromboxtext(object *patcher, const char *text);
KIV_EXPORT object *newobject_sprintf(object *patcher, const char *format, ...) KIV_PRINTF(2, 3);

KIV_END_C

#endif
