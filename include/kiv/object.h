/* Objects: the header every instance starts with (kiv/objectheader.h),
   allocation, creation by class name, superclass construction, cloning,
   reference counting and release. Any thread may retain and release; the inheritance value used by
   superclass construction is per thread. */
#ifndef KIV_OBJECT_H
#define KIV_OBJECT_H

#include <stddef.h>

#include "kiv/class.h"
#include "kiv/objectheader.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Flag bit of object_new_typed_flags: attribute arguments go to "stdargs"
   as well. */
#define OBJECT_NEW_STDARGS_ALL 1

/* A new instance of c with its header set and its body cleared (unless the
   class asks otherwise); null for a null class or when memory runs out. */
KIV_EXPORT object *object_alloc(kivclass *c);
/* Calls the constructor of the class found by name in the name space with up
   to eight pointer-sized arguments; the new object, or null when there is no
   such class or constructor, or the constructor fails. */
KIV_EXPORT void *object_new(symbol *name_space, symbol *class_name, ...);
/* object_new with the eight arguments spelled out. */
KIV_EXPORT void *object_new_imp(symbol *name_space, symbol *class_name, void *a1, void *a2,
                                void *a3, void *a4, void *a5, void *a6, void *a7, void *a8);
/* Calls the class's menu function with four arguments; its answer, or null
   when the class or its menu function does not exist. */
KIV_EXPORT void *object_new_menufun(symbol *name_space, symbol *class_name, void *a1, void *a2,
                                    void *a3, void *a4);
/* Makes an object from atoms, checked against the constructor's argument
   types; the new object, or null when there is no such class or the
   arguments do not fit. */
KIV_EXPORT void *object_new_typed(symbol *name_space, symbol *class_name, long count, atom *atoms);
/* object_new_typed; the flags are accepted and not used yet. */
KIV_EXPORT void *object_new_typed_flags(symbol *name_space, symbol *class_name, long count,
                                        atom *atoms, long flags);
/* The dictionary given as the first atom, or null when it is not one. */
KIV_EXPORT object *object_dictionaryarg(long count, atom *atoms);

/* Constructs the superclass part of an instance of c with up to eight
   arguments; the object, or null when c has no superclass or its
   constructor fails. */
KIV_EXPORT void *class_super_construct(kivclass *c, ...);
/* class_super_construct with the eight arguments spelled out. */
KIV_EXPORT void *class_super_construct_imp(kivclass *c, void *a1, void *a2, void *a3, void *a4,
                                           void *a5, void *a6, void *a7, void *a8);

/* The class's "object_clone" answer for x; null when x is not an object or
   its class cannot clone. */
KIV_EXPORT void *object_clone(object *x);
/* A byte copy of x in a new instance of its class, keeping the copy's own
   extension and inlet and outlet lists; null when x has no class or memory
   runs out. */
KIV_EXPORT object *object_clone_generic(object *x);
/* 1 when the object's class has an "object_clone" method. */
KIV_EXPORT long object_clonable(object *x);
/* The dictionary a dictionary constructor gets from box arguments: the one
   given first (with the class defaults it lacks) or a copy of the patcher's
   or the class's prototype, then the "stdargs" and attribute arguments; *made
   is 1 when it was made here (the caller frees it). Null on failure. */
KIV_EXPORT struct _dictionary *object_dictionary_fromnewargs(object *patcher, kivclass *c,
                                                             long count, atom *atoms, long flags,
                                                             char *made);

/* Releases x (see object_release); KIV_ERR_INVALID_PTR for a null pointer or
   one without a message list, else 0. */
KIV_EXPORT long object_free(void *x);
/* Gives up one reference: the last one notifies "willfree", unregisters x,
   runs the free methods of its class chain and frees it. Always 0; a pointer
   that is not an object is reported on the console and left alone. */
KIV_EXPORT long object_release(object *x);
/* Adds a reference; 0, or KIV_ERR_GENERIC when x can have no extension. */
KIV_EXPORT long object_retain(object *x);
/* 1 when no reference keeps x (it would be freed by the next release), else 0. */
KIV_EXPORT long object_canfree(object *x);
/* Does nothing; kept for externals that call it. */
KIV_EXPORT void object_zero(object *x);
/* How many objects are being freed at this moment (0 when none). */
KIV_EXPORT long within_freeobject(void);

/* The class of x; null when x is not an object. */
KIV_EXPORT kivclass *object_class(void *x);
/* The name of x's class; the empty symbol when x is not an object or its
   class has no name. */
KIV_EXPORT symbol *object_classname(void *x);
/* 1 when x's class has that name, else 0 (also for a null name). */
KIV_EXPORT long object_classname_compare(void *x, symbol *name);

KIV_END_C

#endif
