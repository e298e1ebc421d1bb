/* Atoms handed to objects: the families that take atoms from a source
   (given atoms, parsed text, a format, a message buffer, an object's value,
   another object's attribute, plain values) and hand them to a consumer
   (object creation, attribute creation, attribute setting, a method
   function, an object's method). The sources follow the buffer rule of
   kiv/atomtext.h. No shared state. */
#ifndef KIV_ATOMCALLS_H
#define KIV_ATOMCALLS_H

#include <stdint.h>

#include "kiv/atombuf.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"

KIV_BEGIN_C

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

/* Evaluates the atombuf's atoms as a message to the target, placeholder N
   reading argument N of argv. */
KIV_EXPORT void *atombuf_eval(t_atombuf *x, long argc, atom *argv, void *target);

KIV_END_C

#endif
