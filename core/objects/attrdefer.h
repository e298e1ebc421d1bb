// Attributes of class attributes kept as their text until the attribute's own
// table is first read. Class set-up gives thousands of attributes a label, a
// style, a category or a default that most runs never ask for; each made
// object would cost an extension, two tables and an attribute of its own.
// Any thread may read; the kept list has one lock of its own.

#pragma once

#include "core/internal/attranswer.h"

#include "kiv/atom.h"
#include "kiv/symbol.h"

#include <span>

// Keeps the attribute of an attribute `name` (type, flags, the value as text)
// to be made on `attr` when its table is first read. False when it must be
// made now: `attr` is not an attribute object or the type is not a value type.
bool attrdefer_keep(object *attr, const char *name, symbol *type, long flags, const char *text);
// The same with the value as atoms.
bool attrdefer_keep_atoms(object *attr, const char *name, symbol *type, long flags, long count,
                          const atom *atoms);
// What find(x, name) answers, without making what was kept for x where
// nothing kept is named `name` (making it would not change the answer);
// otherwise x's table is made first, as by any read. Class set-up asks
// whether an attribute has an attribute of some name for many attributes.
object *attrdefer_lookup(void *x, symbol *name, object *(*find)(void *, symbol *));
// What object_attr_getvalueof(x, name, ...) answers, in *result, without
// making x's table, where something kept for x is named `name`: the value is
// read from that one attribute, made alone and freed. False, with nothing
// done, where nothing kept is named `name` (or it could not be made).
bool attrdefer_getvalue(void *x, symbol *name, long *count, atom **atoms, long *result);
// Makes, in the order they were kept, what was kept for x; x's table is whole
// when this returns. Cheap for objects that are not attributes.
void attrdefer_make(void *x);
// Forgets what was kept for an attribute being freed.
void attrdefer_drop(object *attr);
