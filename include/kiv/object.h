/* Objects: the header every instance starts with, allocation, creation by
   class name, superclass construction, cloning, reference counting and
   release. Any thread may retain and release; the inheritance value used by
   superclass construction is per thread. */
#ifndef KIV_OBJECT_H
#define KIV_OBJECT_H

#include <stddef.h>

#include "kiv/class.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The object header. Objects of a tiny class have only the first two
   words; their body follows at once. */
struct object {
  messlist *messages;   /* entry 1 of the class's message list */
  int64_t magic;        /* OBJECT_MAGIC while the object exists, 0 once released */
  void *inlets;         /* first inlet record, or null */
  void *outlets;        /* first outlet, or null */
};

KIV_STATIC_ASSERT(sizeof(object) == 32, "object header is four words");
KIV_STATIC_ASSERT(offsetof(object, messages) == 0, "object.messages");
KIV_STATIC_ASSERT(offsetof(object, magic) == 8, "object.magic");
KIV_STATIC_ASSERT(offsetof(object, inlets) == 16, "object.inlets");
KIV_STATIC_ASSERT(offsetof(object, outlets) == 24, "object.outlets");

/* The two-word header of tiny objects. */
#define OBJECT_TINY_HEADER_SIZE 16
#define OBJECT_MAGIC 0x68CEBD9B

/* Flag bit of object_new_typed_flags: attribute arguments go to "stdargs"
   as well. */
#define OBJECT_NEW_STDARGS_ALL 1

KIV_EXPORT object *object_alloc(kivclass *c);
KIV_EXPORT void *object_new(symbol *name_space, symbol *class_name, ...);
KIV_EXPORT void *object_new_imp(symbol *name_space, symbol *class_name, void *a1, void *a2,
                                void *a3, void *a4, void *a5, void *a6, void *a7, void *a8);
KIV_EXPORT void *object_new_menufun(symbol *name_space, symbol *class_name, void *a1, void *a2,
                                    void *a3, void *a4);
KIV_EXPORT void *object_new_typed(symbol *name_space, symbol *class_name, long count, atom *atoms);
KIV_EXPORT void *object_new_typed_flags(symbol *name_space, symbol *class_name, long count,
                                        atom *atoms, long flags);
KIV_EXPORT object *object_dictionaryarg(long count, atom *atoms);

KIV_EXPORT void *class_super_construct(kivclass *c, ...);
KIV_EXPORT void *class_super_construct_imp(kivclass *c, void *a1, void *a2, void *a3, void *a4,
                                           void *a5, void *a6, void *a7, void *a8);

KIV_EXPORT void *object_clone(object *x);
KIV_EXPORT object *object_clone_generic(object *x);

KIV_EXPORT long object_free(void *x);
KIV_EXPORT long object_release(object *x);
KIV_EXPORT long object_retain(object *x);
KIV_EXPORT long object_canfree(object *x);
KIV_EXPORT void object_zero(object *x);
KIV_EXPORT long within_freeobject(void);

KIV_EXPORT kivclass *object_class(void *x);
KIV_EXPORT symbol *object_classname(void *x);
KIV_EXPORT long object_classname_compare(void *x, symbol *name);

KIV_END_C

#endif
