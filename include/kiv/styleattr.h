/* Style-aware attributes: a class marks the attributes that may take their
   value from a style, and every object of it keeps, per such attribute, a
   flag that says whether it still inherits. The flags live in the object's
   inheritance table (its extension, under "inheritab"). Main thread only. */
#ifndef KIV_STYLEATTR_H
#define KIV_STYLEATTR_H

#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Makes the class attribute style-aware (adding "style" to the class when
   it has none); returns the class's "style" attribute. */
KIV_EXPORT object *class_attr_setstyle(kivclass *c, symbol *name);
/* Gives the attribute the style key it is served under. */
KIV_EXPORT long class_attr_stylemap(kivclass *c, symbol *name, symbol *key);
/* 0 or 1: whether the attribute still inherits. */
KIV_EXPORT long object_attr_getinherited(void *x, symbol *name);
/* Sets or clears the flag; with notify the clients hear "attr_modified". */
KIV_EXPORT long object_attr_setinherited(void *x, symbol *name, long inherited, long notify);

KIV_END_C

#endif
