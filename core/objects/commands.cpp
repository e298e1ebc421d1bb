// Commands of classes ("commandtab" and "enablertab" in the class's extra
// table: command name -> function, read-only once made) and the disabled,
// invisible and frozen states of one object's attributes. Disabled states
// are a small table in the object's extension; invisible and frozen states
// are attributes of the object's own copy of the attribute. Main thread; the
// command tables are read without locks.

#include "kiv/commands.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

namespace {

constexpr long kDisabledSlots = 3;

// The gensym call runs only on the first use; the function-local static then keeps the pointer, so
// later table lookups cost no symbol search. The three functions below work the same way.
symbol *sym_commandtab()
{
    static symbol *s = gensym("commandtab");
    return s;
}
symbol *sym_enablertab()
{
    static symbol *s = gensym("enablertab");
    return s;
}
symbol *sym_disabledattrs()
{
    static symbol *s = gensym("disabledattrs");
    return s;
}
symbol *sym_freezevalue()
{
    static symbol *s = gensym("freezevalue");
    return s;
}

// The class's table under `key`, made (read-only, holding plain function
// pointers) when missing and `make` is set.
t_hashtab *command_table(kivclass *c, symbol *key, bool make)
{
    if (!c)
        return nullptr;
    // A lookup with `make` unset never creates a table, so asking a class that has no commands
    // leaves its extra table as it was.
    t_hashtab *t = (t_hashtab *)class_extra_lookup(c, key);
    if (t || !make)
        return t;
    t = hashtab_new(0);
    if (!t)
        return nullptr;
    // The stored values are code addresses cast to object *, not real objects, so the table is
    // flagged as holding plain data before anything goes into it.
    hashtab_flags(t, CONTAINER_FLAG_DATA);
    hashtab_readonly(t, 1);
    class_extra_store(c, key, (object *)t);
    return t;
}

// Shared by the command and enabler lookups, which differ only in `key`. `fn` may be null when the
// caller only wants to know whether an entry exists; otherwise it is cleared first, so after a
// failed lookup it holds null and not an old pointer.
long lookup_function(void *x, symbol *key, symbol *command, method *fn)
{
    if (fn)
        *fn = nullptr;
    t_hashtab *t = command_table(object_class(x), key, false);
    object *found = nullptr;
    // The order matters: the table and the command are tested before the lookup uses them. An
    // entry holding a null function counts as missing, so success means a function that can be
    // called.
    if (!t || !command || hashtab_lookup(t, command, &found) != 0 || !found)
        return KIV_ERR_GENERIC;
    if (fn)
        *fn = (method)found;
    return 0;
}

// Returns null both for a null object and for one that never had a disabled state set;
// object_attr_getdisabled relies on this to choose its fallback.
t_hashtab *disabled_table(void *x)
{
    object *t = nullptr;
    if (!x || object_obex_lookup(x, sym_disabledattrs(), &t) != 0)
        return nullptr;
    return (t_hashtab *)t;
}

// Adds a state attribute of type "char" holding `state` to x's own copy of
// the attribute.
long add_state(void *x, symbol *name, const char *state_name, long state)
{
    atom a;
    atom_setlong(&a, state);
    return object_attr_addattr_atoms(x, name, state_name, _sym_char, 0, 1, &a);
}

}  // namespace

KIV_EXPORT long class_addcommand(kivclass *c, method handler, method enabler, method message,
                                 const char *name)
{
    if (!c || !name)
        return KIV_ERR_INVALID_PTR;
    t_hashtab *commands = command_table(c, sym_commandtab(), true);
    t_hashtab *enablers = command_table(c, sym_enablertab(), true);
    // The command is also an ordinary message of the class. With handler h, no enabler, no message
    // and the name "copy", both the method "copy" and the commandtab entry are h, while enablertab
    // gets no entry, so object_getenabler fails for "copy".
    class_addmethod(c, message ? message : handler, name, ATOM_GIMMEBACK, 0);
    symbol *command = gensym(name);
    if (commands)
        hashtab_store(commands, command, (object *)handler);
    if (enablers && enabler)
        hashtab_store(enablers, command, (object *)enabler);
    return 0;
}

KIV_EXPORT long object_getcommand(void *x, symbol *command, method *fn)
{
    return lookup_function(x, sym_commandtab(), command, fn);
}

KIV_EXPORT long object_getenabler(void *x, symbol *command, method *fn)
{
    return lookup_function(x, sym_enablertab(), command, fn);
}

KIV_EXPORT long object_handlecommand(void *x, symbol *command, long count, atom *atoms,
                                     atom *result)
{
    method fn = nullptr;
    // An unknown command returns 0 without touching `result`, so the return value alone does not
    // tell it from a handler that answered 0.
    if (object_getcommand(x, command, &fn) != 0 || !fn)
        return 0;
    // The table keeps only the generic pointer type, so each handler must really have the
    // command_handler_fn signature: this cast is the one place where it is assumed.
    return as_fn<command_handler_fn>(fn)(x, command, count, atoms, result);
}

KIV_EXPORT long object_commandenabled(void *x, symbol *command)
{
    method fn = nullptr;
    // A command registered without an enabler reports 0 here, the same answer as an enabler that
    // says no.
    if (object_getenabler(x, command, &fn) != 0 || !fn)
        return 0;
    return as_fn<command_enabler_fn>(fn)(x, command);
}

// Only attributes that exist can be given a state. The first call makes the object's table, and
// from then on the table alone decides what object_attr_getdisabled answers.
KIV_EXPORT long object_attr_setdisabled(void *x, symbol *name, long state)
{
    object *attr = object_attr_get(x, name);
    if (!attr)
        return KIV_ERR_GENERIC;
    t_hashtab *t = disabled_table(x);
    if (!t) {
        t = hashtab_new(kDisabledSlots);
        if (!t)
            return KIV_ERR_OUT_OF_MEM;
        hashtab_flags(t, CONTAINER_FLAG_DATA);
        if (object_obex_store(x, sym_disabledattrs(), (object *)t) != 0) {
            // The table was not attached to the object, so nothing else owns it and it must be
            // freed here.
            object_free(t);
            return KIV_ERR_GENERIC;
        }
    }
    hashtab_storelong(t, name, state ? 1 : 0);
    // Sent after the store, so a listener that calls object_attr_getdisabled on this message reads
    // the new state.
    object_notify(x, _sym_attr_setdisabled, attr);
    return 0;
}

KIV_EXPORT long object_attr_getdisabled(void *x, symbol *name)
{
    if (t_hashtab *t = disabled_table(x)) {
        long value = 0;
        // With a table present, a name that is not in it counts as enabled; the attribute's own
        // disabled attribute is read only while the object has no table.
        if (hashtab_lookuplong(t, name, &value) != 0)
            return 0;
        return value ? 1 : 0;
    }
    return object_attr_attr_getlong(x, name, _sym_disabled) ? 1 : 0;
}

KIV_EXPORT long object_attr_setinvisible(void *x, symbol *name, long state)
{
    object *attr = object_attr_get(x, name);
    if (!attr)
        return KIV_ERR_GENERIC;
    // The state attribute is added once, on the first call, even when `state` is 0. Later calls
    // find it on the attribute and only change its value.
    if (object_attr_get(attr, _sym_invisible))
        object_attr_setlong(attr, _sym_invisible, state);
    else
        add_state(x, name, "invisible", state);
    object_notify(x, _sym_attr_setinvisible, attr);
    return 0;
}

// Keeps a copy of the current value beside the attribute. If the value is 5 when frozen and then
// changes to 8, object_attr_getvalueof_frozen still gives 5 and object_attr_copyfrozenvalue sets 5
// back. Thawing only clears the flag and leaves the stored copy in place.
KIV_EXPORT long object_attr_freeze(void *x, symbol *name, long state)
{
    object *attr = object_attr_get(x, name);
    if (!attr)
        return KIV_ERR_GENERIC;
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(x, name, &count, &atoms);
    long result = 0;
    // Frozen at least once before: both state attributes exist, so they are set and not added
    // again. Freezing anew replaces the old copy with the value read above.
    if (object_attr_get(attr, _sym_frozen)) {
        object_attr_setlong(attr, _sym_frozen, state);
        if (state)
            object_attr_setvalueof(attr, sym_freezevalue(), count, atoms);
    } else if (!state) {
        result = KIV_ERR_GENERIC;  // never frozen: nothing to thaw
    } else {
        // The value is added before the flag, because readers that find the flag set go straight
        // to the stored value.
        object_attr_addattr_atoms(x, name, "freezevalue", _sym_atom, 0, count, atoms);
        add_state(x, name, "frozen", state);
    }
    if (atoms)
        sysmem_freeptr(atoms);
    if (result == 0)
        object_notify(x, gensym("attr_freeze"), attr);
    return result;
}

KIV_EXPORT long object_attr_getvalueof_frozen(void *x, symbol *name, long frozen_only, long *count,
                                              atom **atoms)
{
    object *attr = object_attr_get(x, name);
    if (attr && object_attr_getlong(attr, _sym_frozen))
        return object_attr_getvalueof(attr, sym_freezevalue(), count, atoms);
    // With `frozen_only` set the caller gets an error and not the live value, which is how
    // object_attr_copyfrozenvalue avoids writing an unfrozen value onto itself.
    if (frozen_only)
        return KIV_ERR_GENERIC;
    return object_attr_getvalueof(x, name, count, atoms);
}

KIV_EXPORT long object_attr_copyfrozenvalue(void *x, symbol *name)
{
    long count = 0;
    atom *atoms = nullptr;
    long r = object_attr_getvalueof_frozen(x, name, 1, &count, &atoms);
    if (r != 0) {
        // The atoms are this call's to free on each path, including a failed read that still left
        // a block behind.
        if (atoms)
            sysmem_freeptr(atoms);
        return r;
    }
    if (atoms) {
        object_attr_setvalueof(x, name, count, atoms);
        sysmem_freeptr(atoms);
    }
    return 0;
}
