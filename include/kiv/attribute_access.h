/* Attribute access by type: plain-value readers and writers over
   object_attr_getvalueof / object_attr_setvalueof, attribute arguments
   ("@name values...") in creation arguments, attributes of attributes and
   adding attributes with an initial value. Stateless; runs on the caller's
   thread with the locking of the attribute concerned. */
#ifndef KIV_ATTRIBUTE_ACCESS_H
#define KIV_ATTRIBUTE_ACCESS_H

#include <stdint.h>

#include "kiv/attr.h"
#include "kiv/dictionary.h"

KIV_BEGIN_C

/* Single values; setters give -1 for a null object or name. */
KIV_EXPORT long object_attr_setlong(void *x, symbol *name, int64_t value);
KIV_EXPORT long object_attr_setchar(void *x, symbol *name, char value);
KIV_EXPORT long object_attr_setfloat(void *x, symbol *name, double value);
KIV_EXPORT long object_attr_setsym(void *x, symbol *name, symbol *value);
KIV_EXPORT long object_attr_setobj(void *x, symbol *name, void *value);
/* Getters give the zero of their type (null for symbols) on failure. */
KIV_EXPORT int64_t object_attr_getlong(void *x, symbol *name);
KIV_EXPORT char object_attr_getchar(void *x, symbol *name);
KIV_EXPORT double object_attr_getfloat(void *x, symbol *name);
KIV_EXPORT symbol *object_attr_getsym(void *x, symbol *name);
KIV_EXPORT void *object_attr_getobj(void *x, symbol *name);

/* Arrays. Getters write at most `max` elements and return the value's whole
   count. */
KIV_EXPORT long object_attr_setlong_array(void *x, symbol *name, long count, const int64_t *values);
KIV_EXPORT long object_attr_setchar_array(void *x, symbol *name, long count,
                                          const unsigned char *values);
KIV_EXPORT long object_attr_setfloat_array(void *x, symbol *name, long count, const float *values);
KIV_EXPORT long object_attr_setdouble_array(void *x, symbol *name, long count,
                                            const double *values);
KIV_EXPORT long object_attr_setsym_array(void *x, symbol *name, long count, symbol **values);
KIV_EXPORT long object_attr_getlong_array(void *x, symbol *name, long max, int64_t *values);
KIV_EXPORT long object_attr_getchar_array(void *x, symbol *name, long max, unsigned char *values);
KIV_EXPORT long object_attr_getfloat_array(void *x, symbol *name, long max, float *values);
KIV_EXPORT long object_attr_getdouble_array(void *x, symbol *name, long max, double *values);
KIV_EXPORT long object_attr_getsym_array(void *x, symbol *name, long max, symbol **values);

/* Attribute arguments: "@name" then its values, up to the next "@name". */
KIV_EXPORT long attr_args_offset(int32_t count, atom *atoms);
KIV_EXPORT void attr_args_process(void *x, short count, atom *atoms);
/* The same arguments stored in a dictionary: one value as an atom, two or
   more as an atom array, none not at all. */
KIV_EXPORT void attr_args_dictionary(t_dictionary *d, short count, atom *atoms);

/* Sets x's attributes from a dictionary ("style" first; unknown and box
   attributes skipped), then clears every attribute's touched flag. */
KIV_EXPORT void attr_dictionary_process(void *x, t_dictionary *d);
/* Reports "invalid attribute %s" for each key that x cannot take. */
KIV_EXPORT long attr_dictionary_check(void *x, t_dictionary *d);

/* Non-zero when the attribute was written since the last dictionary load. */
KIV_EXPORT long object_attr_flagged(void *x, symbol *name);

/* Attributes of attributes. */
KIV_EXPORT object *object_attr_attr_get(void *x, symbol *attr, symbol *attrattr);
KIV_EXPORT long object_attr_attr_getvalueof(void *x, symbol *attr, symbol *attrattr, long *count,
                                            atom **atoms);
KIV_EXPORT long object_attr_attr_setvalueof(void *x, symbol *attr, symbol *attrattr, long count,
                                            atom *atoms);
KIV_EXPORT int64_t object_attr_attr_getlong(void *x, symbol *attr, symbol *attrattr);
KIV_EXPORT object *class_attr_attr_get(kivclass *c, symbol *attr, symbol *attrattr);
KIV_EXPORT long class_attr_attr_getvalueof(kivclass *c, symbol *attr, symbol *attrattr, long *count,
                                           atom **atoms);
KIV_EXPORT long class_attr_attr_setvalueof(kivclass *c, symbol *attr, symbol *attrattr, long count,
                                           atom *atoms);
/* 0 once x holds its own copy of the attribute (never the class's). */
KIV_EXPORT long object_attr_enforcelocal(void *x, symbol *attr);
KIV_EXPORT long object_attr_addattr(void *x, symbol *attr, object *newattr);
KIV_EXPORT long class_attr_addattr(kivclass *c, symbol *attr, object *newattr);

/* Adding self-storing attributes with an initial value. The format forms
   take at most eight word-sized arguments and no floating-point ones. */
KIV_EXPORT long object_addattr_atoms(void *x, const char *name, symbol *type, long flags,
                                     long count, atom *atoms);
KIV_EXPORT long object_addattr_parse(void *x, const char *name, symbol *type, long flags,
                                     const char *text);
KIV_EXPORT long object_addattr_format(void *x, const char *name, symbol *type, long flags,
                                      const char *format, ...);
KIV_EXPORT long class_addattr_atoms(kivclass *c, const char *name, symbol *type, long flags,
                                    long count, atom *atoms);
KIV_EXPORT long class_addattr_parse(kivclass *c, const char *name, symbol *type, long flags,
                                    const char *text);
KIV_EXPORT long class_addattr_format(kivclass *c, const char *name, symbol *type, long flags,
                                     const char *format, ...);
KIV_EXPORT long object_attr_addattr_atoms(void *x, symbol *attr, const char *name, symbol *type,
                                          long flags, long count, atom *atoms);
KIV_EXPORT long object_attr_addattr_parse(void *x, symbol *attr, const char *name, symbol *type,
                                          long flags, const char *text);
KIV_EXPORT long object_attr_addattr_format(void *x, symbol *attr, const char *name, symbol *type,
                                           long flags, const char *format, ...);
KIV_EXPORT long class_attr_addattr_atoms(kivclass *c, symbol *attr, const char *name, symbol *type,
                                         long flags, long count, atom *atoms);
KIV_EXPORT long class_attr_addattr_parse(kivclass *c, symbol *attr, const char *name, symbol *type,
                                         long flags, const char *text);
KIV_EXPORT long class_attr_addattr_format(kivclass *c, symbol *attr, const char *name, symbol *type,
                                          long flags, const char *format, ...);

KIV_END_C

#endif
