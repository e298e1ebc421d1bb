/* Style-aware attributes: a class marks the attributes that may take their
   value from a style, and every object of it keeps, per such attribute, a
   flag that says whether it still inherits. While it inherits, reading the
   attribute walks the object's style and its parents, the object's patcher
   and the patcher's styles, then the default style, and answers the first
   value found. The flags live in the object's inheritance table (its
   extension, under "inheritab"). Main thread only. */
#ifndef KIV_STYLEATTR_H
#define KIV_STYLEATTR_H

#include "kiv/attr.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/types.h"

typedef struct _dictionary t_dictionary;

KIV_BEGIN_C

/* ---- Class side ---- */

/* Adds "style", "parentstyle" and the style messages to the class. */
KIV_EXPORT long class_addstyleattr(kivclass *c);
/* Makes the class attribute style-aware (adding "style" to the class when
   it has none); returns the class's "style" attribute. */
KIV_EXPORT object *class_attr_setstyle(kivclass *c, symbol *name);
/* Gives the attribute the style key it is served under. */
KIV_EXPORT long class_attr_stylemap(kivclass *c, symbol *name, symbol *key);
/* Adds an attribute that reads and writes another one; with legacy set, a
   modern document's value for it is ignored when the class also marks it
   "setlegacyonly". */
KIV_EXPORT long class_attr_style_alias(kivclass *c, const char *alias, const char *target,
                                       long legacy);

/* ---- Object side ---- */

/* The getter and setter installed on every style-aware attribute. */
KIV_EXPORT long object_attr_style_get(void *x, t_attr *attr, long *count, atom **atoms);
KIV_EXPORT long object_attr_style_set(void *x, t_attr *attr, long count, atom *atoms);
/* True when the object has the attribute, it is neither "style" nor
   "parentstyle", and its value is served by the style getter. */
KIV_EXPORT long object_attr_isstyleattr(void *x, symbol *name);
/* 0 or 1: whether the attribute still inherits. */
KIV_EXPORT long object_attr_getinherited(void *x, symbol *name);
/* Sets or clears the flag; with notify the clients hear "attr_modified". */
KIV_EXPORT long object_attr_setinherited(void *x, symbol *name, long inherited, long notify);
/* Gives an object with a "style" attribute its inheritance table, every
   style-aware attribute inheriting. */
KIV_EXPORT void object_style_initinheritance(void *x);
/* A new patcher: no style, its style attributes inheriting. */
KIV_EXPORT void jpatcher_style_init(object *patcher);
KIV_EXPORT long object_style_hasinheritab(void *x);
/* The names in the object's table, sorted, in a new array the caller
   frees; none for an object without a table. */
KIV_EXPORT void object_style_getinheritedattrs(void *x, long *count, symbol ***names);
KIV_EXPORT long object_style_allinherited(void *x);
KIV_EXPORT long object_style_hasoverrides(void *x);
/* True when the attribute inherits or its own value equals what the chain
   would give. */
KIV_EXPORT long object_attr_equalsstyle(void *x, symbol *name);
/* True when the objects agree on every flag and every own value. */
KIV_EXPORT long style_objects_agree(long count, object **objects);
/* The attribute's style key, or null. */
KIV_EXPORT symbol *object_attr_stylemapname(void *x, symbol *name);
/* The attribute the object's class carries the style key in; the key
   itself when the class maps none. */
KIV_EXPORT symbol *object_attr_attrname_forstylemap(void *x, symbol *key);
/* Applies the dictionary's "style" entry, before its other attributes. */
KIV_EXPORT void attr_dictionary_process_style(void *x, t_dictionary *d);
/* A patcher-level style attribute changed: its boxes hear about fonts and
   are redrawn. */
KIV_EXPORT void style_patcherattrchanged(object *patcher, symbol *name);

KIV_END_C

#endif
