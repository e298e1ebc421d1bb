// The answers attribute getters give and the setter of read-only
// attributes, shared by every class whose getters compute a single value
// (any thread that may call the getter); and what the classes above the
// kernel that register attributes by the thousand or mark one hot use: the
// makers with the name already a symbol, the attributes of attributes kept
// as text from a static table, the hot attribute and the reads of an
// object's parameter made on every change of its value.

#pragma once

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <span>

// One value into the caller's atoms, allocated when the caller gave none;
// *argc becomes 1. 0, or -1 when memory runs out.
long attr_answerlong(int64_t value, long *argc, atom **argv);
long attr_answerfloat(double value, long *argc, atom **argv);
long attr_answersym(symbol *value, long *argc, atom **argv);
long attr_answerobj(void *value, long *argc, atom **argv);

// The setter of a read-only attribute: refuses every value (-1).
long attr_setreadonly(void *owner, void *attr, long argc, atom *argv);

// attribute_new, attr_offset_new and attr_offset_array_new with the name
// already a symbol (null: the empty symbol), for tables that register the
// same names for many classes.
t_attr *attribute_new_named(symbol *name, symbol *type, long flags, method get, method set);
t_attr *attr_offset_new_named(symbol *name, symbol *type, long flags, method get, method set,
                              long offset);
t_attr *attr_offset_array_new_named(symbol *name, symbol *type, long size, long flags, method get,
                                    method set, long offsetcount, long offset);

// An attribute of an attribute ready to be made, as a table of class set-up
// holds it for every class that registers the same attribute.
struct attrdefer_entry {
    symbol *name;
    symbol *type;
    long flags;
    long count;
    const atom *atoms;
};

// Keeps `entries` for `attr` without copying them or the span: both must
// outlive every attribute they are kept for (a static table) and hold no
// object atoms. They are made before whatever is kept for `attr` later.
// False, with nothing kept, where one of them could not be kept or something
// is kept for `attr` already.
bool attrdefer_keep_shared(object *attr, const std::span<const attrdefer_entry> *entries);

// The hot attribute: an own attribute that is set or read by name on every
// change of a value, as a parameter's "valueof" is by its owner on every
// move. object_attr_get finds it in the object's record, without the own
// table, its lock or the class table. Only an attribute record that is in
// x's own table under its name can be hot, and only on an object that is
// no attribute itself; at most one per object. Every change of that name
// in the own table (replaced, deleted, chucked) and every change of the
// table itself clears it first. Owner thread, like every change of the
// own table. 0, or an error when attr is not such an attribute.
long attrtable_sethot(void *x, object *attr);
// x's hot attribute, or null.
object *attrtable_gethot(void *x);
// Says that client returns at once from the "attr_modified" notices of x's
// hot attribute: while it is x's sole client they are not delivered to it.
// Null to deliver them again. Cleared with the hot attribute, so a promise
// about one attribute never covers another. Owner thread. 0, or an error
// when x has no hot attribute.
long attrtable_sethotquiet(void *x, object *client);
// Clears what attrtable_sethotquiet set, when client is the one it names.
void attrtable_drophotquiet(void *x, object *client);
// Clears x's hot attribute when its name is `name`, or whatever its name
// when `name` is null. For the changes of x's own table made elsewhere.
void attrtable_drophot(void *x, symbol *name);

// The entries "parameter" and "_parameter_hub", read as object_obex_lookup
// would answer them: a parameter asks for both on every value change, so a
// record's mirror of them is read directly.
object *obex_parameter_get(void *x);
object *obex_parameter_hub_get(void *x);
