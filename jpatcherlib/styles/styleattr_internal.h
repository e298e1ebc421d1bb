// What the style module and the fills share of the style attributes: the
// fill table of an object's inheritance record. Main thread only.
#pragma once

#include "kiv/attr.h"
#include "kiv/hashtab.h"
#include "kiv/styleattr.h"

// The object's own fill dictionaries (fill attribute name -> dictionary,
// owned by the table), or null when it has no inheritance table.
t_hashtab *object_style_filltable(void *x);
// The attribute's own getter or setter: the one kept when the style
// accessors took its place, else the attribute's default accessor.
method object_attr_ownaccessor(t_attr *a, bool getter);
// Keeps the attribute's own getter or setter as its "get" or "set"
// attribute-attribute when it is not the default one.
void class_attr_keepaccessor(kivclass *c, t_attr *a, bool getter);
// Whether the document being read is marked modern interface; true when
// none is being read.
bool style_modernui(void);
// The style name a holder names: a style's parent, the name kept in an
// object's extension, else its "style" attribute; null or empty for none.
symbol *style_name_of(object *x);
// When the named style is found from the object, every style-aware
// attribute of the object inherits again (with notification).
void object_style_reinherit(object *x, symbol *name);
// Something that decides where inheriting attributes read from changed (a
// style's values or name, a style table, a patcher's style): values kept
// from earlier reads are read again.
void style_walkchanged(void);
// A change of x's own inheritance flags or style name.
void style_objectchanged(void *x);
// The class's style-aware attributes changed: new objects look again.
void style_classchanged(kivclass *c);
