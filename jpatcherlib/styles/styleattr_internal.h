// The queries of style-aware attributes that the inspector, the object
// lists and the format palette ask; and the accessors installed on every
// such attribute. Main thread only.
#pragma once

#include "kiv/attr.h"
#include "kiv/styleattr.h"

// The getter and setter class_attr_setstyle installs.
long object_attr_style_get(void *x, t_attr *attr, long *count, atom **atoms);
long object_attr_style_set(void *x, t_attr *attr, long count, atom *atoms);

// True when the object has the attribute, it is neither "style" nor
// "parentstyle", and its value is served by the style getter.
long object_attr_isstyleattr(void *x, symbol *name);
// The attribute the object's class carries the style key in; the key itself
// when the class maps none.
symbol *object_attr_attrname_forstylemap(void *x, symbol *key);
// The attribute's style key, or null.
symbol *object_attr_stylemapname(void *x, symbol *name);
bool object_style_hasinheritab(void *x);
// Gives an object with a "style" attribute its inheritance table, every
// style-aware attribute inheriting.
void object_style_initinheritance(void *x);
