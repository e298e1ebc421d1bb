// Class prototypes: the dictionary of a class's attribute defaults that a
// dictionary constructor's new object starts from, and the dictionary built
// from a box's creation arguments. The prototype lives in the class's extra
// table under "prototype" (dictionary_prototypefromclass). Main thread.

#include "core/internal/callcast.h"
#include "core/values/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "core/internal/layerhooks.h"
#include "kiv/dictobjects.h"
#include "kiv/hashtab.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

namespace {

// Builds the attribute defaults that new objects start from and turns creation arguments into a
// dictionary. class_buildprototype fills a class's prototype from the attributes that carry a
// default, and class_cloneprototype hands out a copy of it. object_dictionary_fromnewargs starts
// from a dictionary in the arguments, a patcher's override or that copy, in this order, then
// applies the remaining arguments.
symbol *sym(const char *name) { return gensym(name); }

// The key of an attribute's own default: "default", else "defaultname", else null.
symbol *default_key(object *attr)
{
    // "default" wins when an attribute has both; a null answer makes class_buildprototype skip the
    // attribute.
    if (object_attr_get(attr, sym("default")))
        return sym("default");
    if (object_attr_get(attr, sym("defaultname")))
        return sym("defaultname");
    return nullptr;
}

// The order of the tests matters: null and invalid pointers are turned away before the class name
// is read.
bool is_dictionary(void *x)
{
    return x && atom_objectvalid((object *)x) && object_classname_compare(x, sym("dictionary"));
}

}  // namespace

// Answers 0 on every path, so the result does not tell whether a prototype was filled.
KIV_EXPORT long class_buildprototype(kivclass *c)
{
    if (!c || !c->attributes)
        return 0;
    t_dictionary *proto = dictionary_prototypefromclass(c);
    if (!proto)
        return 0;
    long count = 0;
    symbol **names = nullptr;
    hashtab_getkeys(c->attributes, &count, &names);
    for (long i = 0; i < count; i++) {
        object *attr = nullptr;
        if (hashtab_lookup(c->attributes, names[i], &attr) != 0 || !attr)
            continue;
        symbol *key = default_key(attr);
        if (!key)
            continue;
        dictionary_appendattribute(proto, names[i], key, attr);
        // Only defaults found through "defaultname" are announced to the layer hook, which may be
        // unset.
        if (key == sym("defaultname") && g_layer_hooks.defaults_register)
            g_layer_hooks.defaults_register(c, names[i]);
    }
    sysmem_freeptr(names);
    return 0;
}

// A null class, or one without a usable prototype, yields a new dictionary instead of null.
KIV_EXPORT t_dictionary *class_cloneprototype(kivclass *c)
{
    t_dictionary *proto = c ? (t_dictionary *)class_extra_lookup(c, sym("prototype")) : nullptr;
    t_dictionary *copy =
        is_dictionary(proto) ? (t_dictionary *)object_clone(&proto->ob) : dictionary_new();
    if (copy)
        dictionary_readonly(copy, 1);
    return copy;
}

// made reports ownership: 1 for a dictionary created here, 0 for one that came in with the
// arguments or when null is returned.
KIV_EXPORT t_dictionary *object_dictionary_fromnewargs(object *patcher, kivclass *c, long count,
                                                       atom *atoms, long flags, char *made)
{
    if (made)
        *made = 0;
    if (!c)
        return nullptr;
    if (count < 0 || (count > 0 && !atoms))
        count = 0;
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(count, atoms);
    bool mine = false;
    if (d) {
        dictionary_copyunique_defaults(d, c);
        // The dictionary took the first atom, so three atoms leave two for the steps below.
        atoms++;
        count--;
    } else {
        void *over = patcher ? object_method(patcher, sym("getoverriddenprototype"), c) : nullptr;
        if (is_dictionary(over)) {
            d = (t_dictionary *)object_clone((object *)over);
        } else {
            d = class_cloneprototype(c);
            // The patcher is added under "#P" only to a copy of the class prototype; a cloned
            // override is left as it is.
            if (d && patcher)
                dictionary_appendobject_flags(d, sym("#P"), patcher, 1);
        }
        mine = d != nullptr;
    }
    if (!d)
        return nullptr;
    if (count > 0) {
        method stdargs = class_method(c, sym("stdargs"));
        if (stdargs != as_method(method_false)) {
            // With five atoms and an attr_args_offset of 2, stdargs is told of 2; either flag
            // makes it 5.
            long plain = (c->flags & CLASS_FLAG_STDARGS_ALL) || (flags & 2)
                             ? count
                             : attr_args_offset((int32_t)count, atoms);
            as_fn<void *(*)(t_dictionary *, symbol *, long, atom *)>(stdargs)(d, c->name, plain,
                                                                              atoms);
        }
        attr_args_dictionary(d, (short)count, atoms);
    }
    if (made)
        *made = mine ? 1 : 0;
    return d;
}

KIV_EXPORT long class_clonable(kivclass *c)
{
    // class_method answers method_false for a method the class lacks, hence the comparison with
    // it.
    return c && class_method(c, sym("object_clone")) != as_method(method_false) ? 1 : 0;
}

KIV_EXPORT long object_clonable(object *x)
{
    return atom_objectvalid(x) ? class_clonable(object_class(x)) : 0;
}
