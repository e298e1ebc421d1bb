/* Atoms from and to plain values: array converters, the format-letter
   converters atom_setformat / atom_getformat, atoms as text (atom_gettext)
   and from text (atom_setparse), and the families that take atoms from a
   source (given atoms, parsed text, a format, a message buffer, an object's
   value, another object's attribute) and hand them to a consumer (object
   creation, attribute creation, attribute setting, a method function, an
   object's method). Buffer rule: with *count and *atoms both non-zero the
   caller's array is filled, else the atoms are allocated and freed by the
   caller with sysmem_freeptr. No shared state. */
#ifndef KIV_ATOMTEXT_H
#define KIV_ATOMTEXT_H

#include <stdarg.h>
#include <stdint.h>

#include "kiv/attr.h"

KIV_BEGIN_C

/* A method function of the any-atoms-with-result kind. */
typedef long (*method_typed_fn)(void *x, symbol *s, long count, atom *atoms, atom *result);

/* Array converters: min(atom count, value count) elements. set: -1 when
   the values outnumber the atoms; get: -1 when the atoms outnumber the
   values. */
KIV_EXPORT long atom_setlong_array(long ac, atom *av, long count, const int64_t *values);
KIV_EXPORT long atom_setchar_array(long ac, atom *av, long count, const unsigned char *values);
KIV_EXPORT long atom_setfloat_array(long ac, atom *av, long count, const float *values);
KIV_EXPORT long atom_setdouble_array(long ac, atom *av, long count, const double *values);
KIV_EXPORT long atom_setsym_array(long ac, atom *av, long count, symbol **values);
KIV_EXPORT long atom_setobj_array(long ac, atom *av, long count, void **values);
KIV_EXPORT long atom_setatom_array(long ac, atom *av, long count, const atom *values);
KIV_EXPORT long atom_getlong_array(long ac, const atom *av, long count, int64_t *values);
KIV_EXPORT long atom_getchar_array(long ac, const atom *av, long count, unsigned char *values);
KIV_EXPORT long atom_getfloat_array(long ac, const atom *av, long count, float *values);
KIV_EXPORT long atom_getdouble_array(long ac, const atom *av, long count, double *values);
KIV_EXPORT long atom_getsym_array(long ac, const atom *av, long count, symbol **values);
KIV_EXPORT long atom_getobj_array(long ac, const atom *av, long count, void **values);
KIV_EXPORT long atom_getatom_array(long ac, const atom *av, long count, atom *values);

/* Format letters: a c l x d f s z o p b v @, and the arrays A C D F O S X L Z
   (a 32-bit count, then a pointer). */
KIV_EXPORT long atom_setformat(long *count, atom **atoms, const char *format, ...);
KIV_EXPORT long atom_setformat_va(long *count, atom **atoms, const char *format, va_list args);
KIV_EXPORT long atom_getformat(long count, atom *atoms, const char *format, ...);
KIV_EXPORT long atom_getformat_va(long count, atom *atoms, const char *format, va_list args);
KIV_EXPORT long atom_setparse(long *count, atom **atoms, const char *text);
KIV_EXPORT long atom_setbinbuf(long *count, atom **atoms, void *b);
KIV_EXPORT long atom_setobjval(long *count, atom **atoms, void *x);
KIV_EXPORT long atom_setattrval(long *count, atom **atoms, symbol *name, void *x);

/* Text flags of atom_gettext. */
enum {
  ATOM_TEXT_BARE = 0x02,       /* symbols without quotes or escapes */
  ATOM_TEXT_QUOTE = 0x04,      /* symbols always quoted */
  ATOM_TEXT_COMMA = 0x08,      /* ", " between atoms */
  ATOM_TEXT_KEEPZEROS = 0x10,  /* floats keep their trailing zeros */
  ATOM_TEXT_SHORTFLOAT = 0x20, /* floats in the shortest form that reads back */
  ATOM_TEXT_TWODECIMALS = 0x40 /* floats with two decimals */
};
KIV_EXPORT long atom_gettext(long count, const atom *atoms, long *size, char **text, long flags);

/* Consumers. */
KIV_EXPORT void *object_new_format(symbol *name_space, symbol *class_name, const char *format, ...);
KIV_EXPORT void *object_new_parse(symbol *name_space, symbol *class_name, const char *text);
KIV_EXPORT void *object_new_binbuf(symbol *name_space, symbol *class_name, void *b);
KIV_EXPORT void *object_new_objval(symbol *name_space, symbol *class_name, void *from);
KIV_EXPORT void *object_new_attrval(symbol *name_space, symbol *class_name, symbol *name,
                                    void *from);
KIV_EXPORT t_attr *attribute_new_atoms(const char *name, symbol *type, long flags, long count,
                                       atom *atoms);
KIV_EXPORT t_attr *attribute_new_parse(const char *name, symbol *type, long flags,
                                       const char *text);
KIV_EXPORT t_attr *attribute_new_binbuf(const char *name, symbol *type, long flags, void *b);
KIV_EXPORT t_attr *attribute_new_format(const char *name, symbol *type, long flags,
                                        const char *format, ...);
KIV_EXPORT t_attr *attribute_new_objval(const char *name, symbol *type, long flags, void *from);
KIV_EXPORT t_attr *attribute_new_attrval(const char *name, symbol *type, long flags,
                                         symbol *attrname, void *from);
KIV_EXPORT long object_attr_setparse(void *x, symbol *name, const char *text);
KIV_EXPORT long object_attr_setbinbuf(void *x, symbol *name, void *b);
KIV_EXPORT long object_attr_setformat(void *x, symbol *name, const char *format, ...);
KIV_EXPORT long object_attr_setobjval(void *x, symbol *name, void *from);
KIV_EXPORT long object_attr_setattrval(void *x, symbol *name, symbol *attrname, void *from);
KIV_EXPORT long call_method_typed(method fn, void *x, symbol *s, long count, atom *atoms,
                                  atom *result);
KIV_EXPORT long call_method_parse(method fn, void *x, symbol *s, const char *text, atom *result);
KIV_EXPORT long call_method_binbuf(method fn, void *x, symbol *s, void *b, atom *result);
KIV_EXPORT long call_method_format(method fn, void *x, symbol *s, atom *result, const char *format,
                                   ...);
KIV_EXPORT long call_method_objval(method fn, void *x, symbol *s, void *from, atom *result);
KIV_EXPORT long call_method_attrval(method fn, void *x, symbol *s, symbol *attrname, void *from,
                                    atom *result);
KIV_EXPORT long object_method_parse(void *x, symbol *s, const char *text, atom *result);
KIV_EXPORT long object_method_binbuf(void *x, symbol *s, void *b, atom *result);
KIV_EXPORT long object_method_format(void *x, symbol *s, atom *result, const char *format, ...);
KIV_EXPORT long object_method_objval(void *x, symbol *s, void *from, atom *result);
KIV_EXPORT long object_method_attrval(void *x, symbol *s, symbol *attrname, void *from,
                                      atom *result);

/* One value, or an array of values, one atom each. */
KIV_EXPORT long call_method_long(method fn, void *x, symbol *s, int64_t value, atom *result);
KIV_EXPORT long call_method_char(method fn, void *x, symbol *s, unsigned char value, atom *result);
KIV_EXPORT long call_method_float(method fn, void *x, symbol *s, float value, atom *result);
KIV_EXPORT long call_method_double(method fn, void *x, symbol *s, double value, atom *result);
KIV_EXPORT long call_method_sym(method fn, void *x, symbol *s, symbol *value, atom *result);
KIV_EXPORT long call_method_obj(method fn, void *x, symbol *s, void *value, atom *result);
KIV_EXPORT long object_method_long(void *x, symbol *s, int64_t value, atom *result);
KIV_EXPORT long object_method_char(void *x, symbol *s, unsigned char value, atom *result);
KIV_EXPORT long object_method_float(void *x, symbol *s, float value, atom *result);
KIV_EXPORT long object_method_double(void *x, symbol *s, double value, atom *result);
KIV_EXPORT long object_method_sym(void *x, symbol *s, symbol *value, atom *result);
KIV_EXPORT long object_method_obj(void *x, symbol *s, void *value, atom *result);
KIV_EXPORT long call_method_long_array(method fn, void *x, symbol *s, long count,
                                       const int64_t *values, atom *result);
KIV_EXPORT long call_method_char_array(method fn, void *x, symbol *s, long count,
                                       const unsigned char *values, atom *result);
KIV_EXPORT long call_method_float_array(method fn, void *x, symbol *s, long count,
                                        const float *values, atom *result);
KIV_EXPORT long call_method_double_array(method fn, void *x, symbol *s, long count,
                                         const double *values, atom *result);
KIV_EXPORT long call_method_sym_array(method fn, void *x, symbol *s, long count, symbol **values,
                                      atom *result);
KIV_EXPORT long call_method_obj_array(method fn, void *x, symbol *s, long count, void **values,
                                      atom *result);
KIV_EXPORT long object_method_long_array(void *x, symbol *s, long count, const int64_t *values,
                                         atom *result);
KIV_EXPORT long object_method_char_array(void *x, symbol *s, long count,
                                         const unsigned char *values, atom *result);
KIV_EXPORT long object_method_float_array(void *x, symbol *s, long count, const float *values,
                                          atom *result);
KIV_EXPORT long object_method_double_array(void *x, symbol *s, long count, const double *values,
                                           atom *result);
KIV_EXPORT long object_method_sym_array(void *x, symbol *s, long count, symbol **values,
                                        atom *result);
KIV_EXPORT long object_method_obj_array(void *x, symbol *s, long count, void **values,
                                        atom *result);

/* "#N" placeholders replaced by the arguments of the object's patcher; -1
   when the object is in no patcher. */
KIV_EXPORT long object_replaceargs(void *x, long count, atom *atoms, char placeholder,
                                   char keep_missing);

/* Stand-ins for attributes and methods a class keeps but no longer uses. */
KIV_EXPORT long object_attr_obsolete_getter(void *x, void *attr, long *count, atom **atoms);
KIV_EXPORT long object_attr_obsolete_setter(void *x, void *attr, long count, atom *atoms);
KIV_EXPORT void object_method_obsolete(void *x, symbol *s, long count, atom *atoms);

KIV_END_C

#endif
