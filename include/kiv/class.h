/* Classes and their message lists. A class is made by class_new, given
   messages by class_addmethod and registered by name in a name space; objects
   find their class through the header entry of its message list. Classes are
   defined on the main thread (start-up, external loading) and read without
   locks once registered. The class record itself is kiv/objectheader.h's. */
#ifndef KIV_CLASS_H
#define KIV_CLASS_H

#include <stddef.h>

#include "kiv/objectheader.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Class flags. */
enum {
  CLASS_FLAG_BOX = 0x1,    /* instances can stand in a patcher */
  CLASS_FLAG_TESTER = 0x2, /* kept, read by nothing */
  CLASS_FLAG_DICTIONARY_CONSTRUCTOR = 0x4,
  CLASS_FLAG_METHODS_ONLY = 0x8, /* class_addmethod leaves the message list alone */
  CLASS_FLAG_UI = 0x10,
  CLASS_FLAG_ALIAS = 0x20,       /* alias or copy of another record */
  CLASS_FLAG_STDARGS_ALL = 0x80, /* "stdargs" gets attribute arguments too */
  CLASS_FLAG_NOZERO = 0x100,     /* allocation leaves the body as it is */
  CLASS_FLAG_NOATTRIBUTES = 0x10000,
  CLASS_FLAG_PARAMETER = 0x40000,
  CLASS_FLAG_OBJECT_METHODS = 0x100000 /* some instance has its own methods */
};

/* Making classes and adding messages. The type codes after the menu
   function (and after the name) are atom type codes ended by 0. */
KIV_EXPORT kivclass *class_new(const char *name, method new_function, method free_function,
                               long instance_size, method menu_function, short type, ...);
KIV_EXPORT long class_addmethod(kivclass *c, method function, const char *name, ...);
KIV_EXPORT long class_addtypedwrapper(kivclass *c, method function, const char *name, ...);
KIV_EXPORT messlist *class_typedwrapper_get(kivclass *c, symbol *selector);
KIV_EXPORT messlist *object_typedwrapper_get(object *x, symbol *selector);
KIV_EXPORT long class_addadornment(kivclass *c, object *adornment);
KIV_EXPORT object *class_adornment_get(kivclass *c, symbol *kind);
KIV_EXPORT long class_free(kivclass *c);

/* Named per-class data. */
KIV_EXPORT long class_extra_storeflags(kivclass *c, symbol *key, object *value, long flags);
KIV_EXPORT long class_extra_store(kivclass *c, symbol *key, object *value);
KIV_EXPORT void *class_extra_lookup(kivclass *c, symbol *key);
KIV_EXPORT long class_sticky(kivclass *c, symbol *table_key, symbol *name, object *value);
KIV_EXPORT long class_sticky_clear(kivclass *c, symbol *table_key, symbol *name);
KIV_EXPORT void class_setpath(kivclass *c, short path);
KIV_EXPORT short class_getpath(kivclass *c);
KIV_EXPORT long class_isexternal(kivclass *c);

/* Record fields. */
KIV_EXPORT void class_obexoffset_set(kivclass *c, long offset);
KIV_EXPORT long class_obexoffset_get(kivclass *c);
KIV_EXPORT long class_is_box(kivclass *c);
KIV_EXPORT long class_is_ui(kivclass *c);
KIV_EXPORT void class_set_ui(kivclass *c);
KIV_EXPORT symbol *class_nameget(kivclass *c);
KIV_EXPORT object *class_getmethod_object(kivclass *c, symbol *selector);

/* Derived records. */
KIV_EXPORT long class_alias(kivclass *c, symbol *alias_name);
KIV_EXPORT long class_copy(symbol *name_space, symbol *name, symbol *new_name_space,
                           symbol *new_name);
KIV_EXPORT long class_subclass(kivclass *superclass, kivclass *subclass);

/* Name spaces and lookup by name. A null name space means "nobox". */
KIV_EXPORT long class_register(symbol *name_space, kivclass *c);
KIV_EXPORT long class_doregister(symbol *name_space, kivclass *c);
KIV_EXPORT struct _hashtab *class_namespace_fromsym(symbol *name_space);
KIV_EXPORT kivclass *class_findbyname(symbol *name_space, symbol *name);
KIV_EXPORT kivclass *class_getifloaded(symbol *name_space, symbol *name);
KIV_EXPORT symbol *class_namespace(kivclass *c);
KIV_EXPORT symbol *object_namespace(object *x);

/* The class prototype: the attribute defaults ("default", else
   "defaultname") added to it (answers 0), and a read-only copy of it (an
   empty dictionary when the class has none). */
KIV_EXPORT long class_buildprototype(kivclass *c);
KIV_EXPORT struct _dictionary *class_cloneprototype(kivclass *c);

/* 1 when the class has an "object_clone" method. */
KIV_EXPORT long class_clonable(kivclass *c);

/* Method objects: one message-list entry as an object. */
KIV_EXPORT object *method_object_new(method function, const char *name, ...);
KIV_EXPORT object *method_object_new_messlist(messlist *entry);
KIV_EXPORT symbol *method_object_getname(object *m);
KIV_EXPORT void method_object_setname(object *m, symbol *name);
KIV_EXPORT method method_object_getmethod(object *m);
KIV_EXPORT void method_object_setmethod(object *m, method function);
KIV_EXPORT messlist *method_object_getmesslist(object *m);
KIV_EXPORT void method_object_setmesslist(object *m, messlist *entry);
/* Frees a method object; anything else is left alone. */
KIV_EXPORT void method_object_free(object *m);

/* Sorts the symbols by their texts in byte order, equal texts keeping their
   order; always 0. */
KIV_EXPORT long symbolarray_sort(long count, symbol **symbols);

KIV_END_C

#endif
