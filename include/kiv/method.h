/* Method lookup and invocation by name: object_method calls the method for a
   selector on any object with up to eight plain word arguments (attribute
   names and decorators included), the message-list lookups everything else
   uses, typed calls with atoms and a result atom, calls on a given class
   level (this/super) and the value protocol. Lookups take no locks: class
   tables are fixed at registration, an object's own methods change only on
   its owner's thread. */
#ifndef KIV_METHOD_H
#define KIV_METHOD_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The method's result, 0 when nothing handled the selector. Floats cannot
   be passed here (they travel through typedmess and funcall). */
KIV_EXPORT void *object_method(void *x, symbol *s, ...);
KIV_EXPORT void *object_method_imp(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4,
                                   void *a5, void *a6, void *a7, void *a8);

/* Message-list entries and functions by selector. */
KIV_EXPORT messlist *object_mess(object *x, symbol *s);
KIV_EXPORT messlist *class_mess(kivclass *c, symbol *s);
KIV_EXPORT messlist *class_fastmess(kivclass *c, symbol *s);
KIV_EXPORT method class_method(kivclass *c, symbol *s);
KIV_EXPORT object *object_getmethod_object(object *x, symbol *s);
KIV_EXPORT method object_getmethod(void *x, symbol *s);

/* The object that really handles s (past a decorator) and its function. */
KIV_EXPORT object *object_method_direct_getobject(object *x, symbol *s);
KIV_EXPORT method object_method_direct_getmethod(object *x, symbol *s);

/* Calls with atoms: 0, the result of a method that fills a result atom, or
   -1 when nothing could be called. */
KIV_EXPORT long object_method_typed(void *x, symbol *s, long argc, atom *argv, atom *result);
KIV_EXPORT long object_method_typedfun(void *x, messlist *entry, symbol *s, long argc, atom *argv,
                                       atom *result);

/* Calls on the class level being run (this) or the one above it (super). */
KIV_EXPORT void *object_this_method(void *x, symbol *s, ...);
KIV_EXPORT void *object_this_method_imp(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4,
                                        void *a5, void *a6, void *a7, void *a8);
KIV_EXPORT void *object_super_method(void *x, symbol *s, ...);
KIV_EXPORT void *object_super_method_imp(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4,
                                         void *a5, void *a6, void *a7, void *a8);

/* Methods that answer 1 and 0 (null); method_false also marks "no method" in
   the results of class_method and object_getmethod. */
KIV_EXPORT void *method_true(void *x);
KIV_EXPORT void *method_false(void *x);

/* The value protocol ("getvalueof" / "setvalueof"); -2 for a null pointer
   or (set) an empty list. */
KIV_EXPORT long object_getvalueof(void *x, long *argc, atom **argv);
KIV_EXPORT long object_getvalueof_ext(void *x, long *argc, atom **argv, void *extension);
KIV_EXPORT long object_setvalueof(void *x, long argc, atom *argv);
KIV_EXPORT long object_setvalueof_ext(void *x, long argc, atom *argv, void *extension);

KIV_END_C

#endif
