// Kernel-internal parts of the attribute tables: the two fixed message-list
// entries typed dispatch hands out when a message names an attribute. The
// exported layer is include/kiv/attrtable.h.

#pragma once

#include "kiv/attrtable.h"

// {"g_mess_attr_getdump", object_attr_getdump, {8}} for "get" + name, and
// {"g_mess_attr_setvalueof", object_attr_setvalueof, {8}} for the name itself.
messlist *attr_getdump_entry(void);
messlist *attr_setvalueof_entry(void);

// Stores the attribute in x's own table (made on first use) without telling
// x's clients; 0, or an error when x cannot hold a table.
long attrtable_add_quiet(void *x, object *attr);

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
