/* Attribute tables: the attributes of a class (its record's table) and of one
   object (its extension's "attributes" table, which hides the class's), the
   class hooks that supply attributes dynamically, resolving a selector to an
   attribute's getter or setter, and reading and writing values by name with
   the "attr_modified" notification. Class tables are fixed at registration
   and read without locks; an object's own table changes on its owner's
   thread. */
#ifndef KIV_ATTRTABLE_H
#define KIV_ATTRTABLE_H

#include "kiv/hashtab.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Class attributes. */
KIV_EXPORT long class_addattr(kivclass *c, object *attr);
KIV_EXPORT object *class_attr_get(kivclass *c, symbol *name);
KIV_EXPORT method class_attr_method(kivclass *c, symbol *selector, object **attr, long *is_get);
KIV_EXPORT long class_dumpout_wrap(kivclass *c);

/* Attributes of an object: its own first, then its class's, then the class's
   "attr_get" hook. */
KIV_EXPORT object *object_attr_get(void *x, symbol *name);
KIV_EXPORT long object_attr_getnames(void *x, long *count, symbol ***names);
KIV_EXPORT void *object_attr_gettarget(void *x, symbol *name);
KIV_EXPORT method object_attr_method(void *x, symbol *selector, object **attr, long *is_get);
KIV_EXPORT long object_addattr(void *x, object *attr);
KIV_EXPORT long object_deleteattr(void *x, symbol *name);
KIV_EXPORT long object_attrhash_apply(void *x, t_hashtab *table);

/* Values by name. getvalueof: the getter's result, -1 without an attribute
   or getter; atoms the getter allocates are the caller's to free. setvalueof
   notifies "attr_modified" after the setter ran. */
KIV_EXPORT long object_attr_getvalueof(void *x, symbol *name, long *count, atom **atoms);
KIV_EXPORT long object_attr_setvalueof(void *x, symbol *name, long count, atom *atoms);
KIV_EXPORT long object_attr_touch(void *x, symbol *name);
KIV_EXPORT long object_attr_touch_parse(void *x, char *names);
KIV_EXPORT long object_attr_usercanget(void *x, symbol *name);
KIV_EXPORT long object_attr_usercanset(void *x, symbol *name);

/* "get" + name as a message: the value is sent to the object's "dumpout". */
KIV_EXPORT long object_attr_getdump(void *x, symbol *selector, long count, atom *atoms);

KIV_END_C

#endif
