// The objects the inspector edits together, and the attribute queries asked
// of such a list. The list keeps its members in the order given because the
// row of a multiple selection shows the first member's value and some
// comparisons demand the same order. Edits that go through a patcher's
// controller live with the inspector (jpatcherlib/inspector); this file
// reads and writes objects directly only.

#include "kiv/commonsyms.h"
#include "kiv/objectlist.h"

#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/console.h"
#include "core/internal/layerhooks.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/hashtab.h"
#include "kiv/method.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "core/internal/callcast.h"

#include <cstring>
#include <set>
#include <vector>

namespace {

kivclass *list_class;

void list_release(t_objectlist *x)
{
    if (x->objects)
        sysmem_freeptr(x->objects);
    x->objects = nullptr;
    x->count = 0;
}

bool member(t_objectlist *x, object *o)
{
    for (int64_t i = 0; x && i < x->count; i++)
        if (x->objects[i] == o)
            return true;
    return false;
}

bool is_patcher(object *o) { return o && object_classname(o) == _sym_jpatcher; }

symbol **names_copy(const std::vector<symbol *> &names, long *count, bool always)
{
    *count = (long)names.size();
    if (names.empty() && !always)
        return nullptr;
    symbol **out = (symbol **)sysmem_newptr((t_ptr_size)((names.size() + 1) * sizeof(symbol *)));
    for (size_t i = 0; out && i < names.size(); i++)
        out[i] = names[i];
    return out;
}

std::vector<symbol *> shown_names(object *o)
{
    std::vector<symbol *> out;
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(o, &count, &names);
    for (long i = 0; names && i < count; i++)
        if (object_attr_inspectable(o, names[i]))
            out.push_back(names[i]);
    if (names)
        sysmem_freeptr(names);
    return out;
}

}  // namespace

KIV_EXPORT void objectlist_initclass(void)
{
    if (list_class)
        return;
    list_class = class_new("objectlist", as_method(objectlist_new), as_method(list_release),
                           sizeof(t_objectlist), nullptr, 0, 0);
}

KIV_EXPORT t_objectlist *objectlist_new(long count, object **objects)
{
    objectlist_initclass();
    t_objectlist *x = (t_objectlist *)object_alloc(list_class);
    if (!x)
        return nullptr;
    x->count = 0;
    x->objects = nullptr;
    if (count > 0) {
        x->objects = (object **)sysmem_newptrclear((t_ptr_size)(count * sizeof(object *)));
        if (!x->objects) {
            object_free(x);
            return nullptr;
        }
        x->count = count;
        if (objects)
            std::memcpy(x->objects, objects, (size_t)count * sizeof(object *));
    }
    return x;
}

KIV_EXPORT t_objectlist *objectlist_new_fromatoms(long count, atom *atoms, long as_integers)
{
    t_objectlist *x = objectlist_new(atoms ? count : 0, nullptr);
    for (int64_t i = 0; x && i < x->count; i++)
        x->objects[i] = as_integers ? (object *)(intptr_t)atom_getlong(atoms + i)
                                    : (object *)atom_getobj(atoms + i);
    return x;
}

KIV_EXPORT long objectlist_toatoms(t_objectlist *x, long *count, atom **atoms)
{
    if (!x || !count || !atoms)
        return KIV_ERR_GENERIC;
    char alloc = 0;
    if (!*atoms) {
        *count = 0;
        if (atom_alloc_array((long)x->count, count, atoms, &alloc) != 0)
            return KIV_ERR_GENERIC;
    } else if (*count > x->count) {
        *count = (long)x->count;
    }
    long n = *atoms ? (long)x->count : 0;
    if (n > *count)
        n = *count;
    for (long i = 0; i < n; i++)
        atom_setobj(*atoms + i, x->objects[i]);
    *count = n;
    return 0;
}

KIV_EXPORT long objectlist_count(t_objectlist *x) { return x ? (long)x->count : 0; }

KIV_EXPORT object *objectlist_getfirst(t_objectlist *x)
{
    return x && x->count > 0 ? x->objects[0] : nullptr;
}

KIV_EXPORT void objectlist_remove(t_objectlist *x, object *o)
{
    if (!x)
        return;
    for (int64_t i = x->count - 1; i >= 0; i--) {
        if (x->objects[i] != o)
            continue;
        std::memmove(x->objects + i, x->objects + i + 1,
                     (size_t)(x->count - i - 1) * sizeof(object *));
        x->count--;
        return;
    }
}

KIV_EXPORT void objectlist_free(t_objectlist *x)
{
    if (x)
        list_release(x);
}

KIV_EXPORT long objectlist_contains(t_objectlist *x, object *o) { return member(x, o); }

KIV_EXPORT long objectlist_same(t_objectlist *a, t_objectlist *b)
{
    return a && b && objectlist_sameobjects(a, (long)b->count, b->objects);
}

KIV_EXPORT long objectlist_sameobjects(t_objectlist *x, long count, object **objects)
{
    if (!x || x->count != count)
        return 0;
    for (long i = 0; i < count; i++)
        if (!objects || x->objects[i] != objects[i])
            return 0;
    return 1;
}

KIV_EXPORT long objectlist_matchlist(t_objectlist *x, long count, object **objects)
{
    if (!x || x->count != count)
        return 0;
    for (long i = 0; i < count; i++)
        if (!objects || !member(x, objects[i]))
            return 0;
    return 1;
}

KIV_EXPORT long objectlist_atom_sameorder(t_objectlist *x, long count, atom *atoms)
{
    if (!x || x->count != count)
        return 0;
    for (long i = 0; i < count; i++)
        if (!atoms || (object *)atom_getobj(atoms + i) != x->objects[i])
            return 0;
    return 1;
}

KIV_EXPORT long objectlist_atom_sameobjects(t_objectlist *x, long count, atom *atoms)
{
    if (!x)
        return count == 0;
    if (x->count != count)
        return 0;
    for (long i = 0; i < count; i++)
        if (!atoms || !member(x, (object *)atom_getobj(atoms + i)))
            return 0;
    return 1;
}

KIV_EXPORT long objectlist_sameclass(t_objectlist *x)
{
    if (!x || x->count == 0)
        return 0;
    symbol *first = object_classname(x->objects[0]);
    for (int64_t i = 1; i < x->count; i++)
        if (object_classname(x->objects[i]) != first)
            return 0;
    return 1;
}

KIV_EXPORT symbol *objectlist_classname(t_objectlist *x)
{
    return objectlist_sameclass(x) ? object_classname(x->objects[0]) : nullptr;
}

KIV_EXPORT long objectlist_attr_allhave(t_objectlist *x, symbol *name)
{
    for (int64_t i = 0; x && i < x->count; i++)
        if (!object_attr_get(x->objects[i], name))
            return 0;
    return x != nullptr;
}

KIV_EXPORT object *objectlist_attr_findowner(t_objectlist *x, symbol *name)
{
    for (int64_t i = 0; x && i < x->count; i++)
        if (object_attr_inspectable(x->objects[i], name))
            return x->objects[i];
    return nullptr;
}

KIV_EXPORT long objectlist_attr_anyowner(t_objectlist *x, symbol *name)
{
    return objectlist_attr_findowner(x, name) != nullptr;
}

KIV_EXPORT void objectlist_filter_attr(t_objectlist *x, symbol *name, t_objectlist **out)
{
    if (!out)
        return;
    std::vector<object *> keep;
    for (int64_t i = 0; x && i < x->count; i++)
        if (object_attr_inspectable(x->objects[i], name))
            keep.push_back(x->objects[i]);
    *out = keep.empty() ? nullptr : objectlist_new((long)keep.size(), keep.data());
}

KIV_EXPORT void objectlist_getcommonobjattributes(t_objectlist *x, long *count, symbol ***names)
{
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    if (!objectlist_sameclass(x) || is_patcher(x->objects[0]))
        return;
    *names = names_copy(shown_names(x->objects[0]), count, false);
}

KIV_EXPORT void objectlist_getcommonboxattributes(t_objectlist *x, long *count, symbol ***names)
{
    if (!count || !names)
        return;
    std::vector<symbol *> keep;
    if (object *first = objectlist_getfirst(x)) {
        long n = 0;
        symbol **all = nullptr;
        object_attr_getnames(first, &n, &all);
        for (long k = 0; all && k < n; k++) {
            symbol *name = all[k];
            bool ok = x->count > 1 || object_attr_inspectable(first, name);
            // A name that must differ between objects (a scripting name) is
            // never offered for several at once.
            for (int64_t i = 1; ok && i < x->count; i++)
                ok = object_attr_get(x->objects[i], name) &&
                     object_attr_inspectable(x->objects[i], name) &&
                     !object_attr_unique(x->objects[i], name);
            if (ok)
                keep.push_back(name);
        }
        if (all)
            sysmem_freeptr(all);
    }
    *names = names_copy(keep, count, true);
}

KIV_EXPORT void objectlist_getallobjattributes(t_objectlist *x, long *count, symbol ***names)
{
    if (!count || !names)
        return;
    std::set<symbol *> classes;
    std::vector<symbol *> out;
    std::set<symbol *> seen;
    for (int64_t i = 0; x && i < x->count; i++) {
        if (!classes.insert(object_classname(x->objects[i])).second)
            continue;
        for (symbol *s : shown_names(x->objects[i]))
            if (seen.insert(s).second)
                out.push_back(s);
    }
    *names = names_copy(out, count, false);
}

KIV_EXPORT void objectlist_postattrnames(t_objectlist *x)
{
    long n = 0;
    symbol **all = nullptr;
    if (object *first = objectlist_getfirst(x))
        object_attr_getnames(first, &n, &all);
    for (long i = 0; all && i < n; i++)
        cpost("%ld: %s\n", i, all[i]->name);
    if (all)
        sysmem_freeptr(all);
}

KIV_EXPORT void objectlist_notify(t_objectlist *x, symbol *message, void *data)
{
    for (int64_t i = 0; x && i < x->count; i++)
        object_notify(x->objects[i], message, data);
}

KIV_EXPORT void objectlist_attach(t_objectlist *x, object *client)
{
    for (int64_t i = 0; x && i < x->count; i++)
        object_attach_byptr_register(client, x->objects[i], _sym_box);
}

KIV_EXPORT void objectlist_detach(t_objectlist *x, object *client)
{
    for (int64_t i = 0; x && i < x->count; i++)
        object_detach_byptr(client, x->objects[i]);
}

KIV_EXPORT void objectlist_deleteattr(t_objectlist *x, symbol *name)
{
    for (int64_t i = 0; x && i < x->count; i++)
        object_deleteattr(x->objects[i], name);
}

KIV_EXPORT object *objectlist_addattr(t_objectlist *x, symbol *name, symbol *type, long flags,
                                      long count, atom *atoms)
{
    object *first = nullptr;
    for (int64_t i = 0; x && i < x->count && name; i++) {
        t_attr *a = attribute_new(name->name, type, flags, nullptr, nullptr);
        if (!a)
            continue;
        if (object_addattr(x->objects[i], (object *)a) != 0) {
            object_free(a);
            continue;
        }
        if (count > 0 && atoms)
            object_attr_setvalueof(x->objects[i], name, count, atoms);
        // The mark that tells a user's own attribute from the class's.
        object_attr_addattr_parse(x->objects[i], name, "instanceattr", _sym_long, 0, "1");
        if (i == 0)
            first = (object *)a;
    }
    return first;
}

// The list forms of the attribute queries.

namespace {

template <typename F> long all_of(t_objectlist *x, F f, long empty)
{
    if (!x || x->count == 0)
        return empty;
    for (int64_t i = 0; i < x->count; i++)
        if (!f(x->objects[i]))
            return 0;
    return 1;
}

template <typename F> long any_of(t_objectlist *x, F f)
{
    for (int64_t i = 0; x && i < x->count; i++)
        if (f(x->objects[i]))
            return 1;
    return 0;
}

bool attrattr_on(object *o, symbol *name, const char *aa)
{
    return object_attr_get(o, name) && object_attr_attr_getlong(o, name, gensym(aa)) != 0;
}

bool values_differ(long ca, atom *a, long cb, atom *b)
{
    if (ca != cb)
        return true;
    for (long i = 0; i < ca; i++)
        if (!atom_equal(a + i, b + i))
            return true;
    return false;
}

}  // namespace

KIV_EXPORT object *objectlist_attr_get(t_objectlist *x, symbol *name)
{
    object *o = objectlist_getfirst(x);
    return o ? object_attr_get(o, name) : nullptr;
}

KIV_EXPORT long objectlist_attr_getvalueof(t_objectlist *x, symbol *name, long *count, atom **atoms)
{
    return object_attr_getvalueof(objectlist_getfirst(x), name, count, atoms);
}

KIV_EXPORT long objectlist_attr_getenumvals(t_objectlist *x, symbol *name, long *count,
                                            atom **atoms)
{
    return object_attr_getenumvals(objectlist_getfirst(x), name, count, atoms);
}

KIV_EXPORT long objectlist_attr_getenumenabled(t_objectlist *x, symbol *name, long *count,
                                               atom **atoms)
{
    return object_attr_getenumenabled(objectlist_getfirst(x), name, count, atoms);
}

KIV_EXPORT long objectlist_attr_usercanset(t_objectlist *x, symbol *name)
{
    object *o = objectlist_getfirst(x);
    return o && object_attr_get(o, name) && object_attr_usercanset(o, name);
}

KIV_EXPORT long objectlist_attr_canfreeze(t_objectlist *x, symbol *name)
{
    object *o = objectlist_getfirst(x);
    return o && object_attr_get(o, name) && !attrattr_on(o, name, "nofreeze");
}

KIV_EXPORT long objectlist_attr_instanceattr(t_objectlist *x, symbol *name)
{
    return object_attr_instanceattr(objectlist_getfirst(x), name);
}

KIV_EXPORT char objectlist_attr_getchar(t_objectlist *x, symbol *name)
{
    object *o = objectlist_getfirst(x);
    return o ? object_attr_getchar(o, name) : 0;
}

KIV_EXPORT symbol *objectlist_attr_getsym(t_objectlist *x, symbol *name)
{
    object *o = objectlist_getfirst(x);
    return o ? object_attr_getsym(o, name) : nullptr;
}

KIV_EXPORT double objectlist_attr_getfloat(t_objectlist *x, symbol *name)
{
    object *o = objectlist_getfirst(x);
    return o ? object_attr_getfloat(o, name) : 0.;
}

KIV_EXPORT symbol *objectlist_attr_getlabel(t_objectlist *x, symbol *name)
{
    return object_attr_getlabel(objectlist_getfirst(x), name);
}

KIV_EXPORT symbol *objectlist_attr_geteditortype(t_objectlist *x, symbol *name)
{
    return object_attr_geteditortype(objectlist_getfirst(x), name);
}

KIV_EXPORT long objectlist_attr_numeric(t_objectlist *x, symbol *name)
{
    return object_attr_numeric(objectlist_getfirst(x), name);
}

KIV_EXPORT long objectlist_attr_isparam(t_objectlist *x, symbol *name)
{
    return object_attr_isparam(objectlist_getfirst(x), name);
}

KIV_EXPORT long objectlist_attr_disabled(t_objectlist *x, symbol *name)
{
    return object_attr_disabled(objectlist_getfirst(x), name);
}

KIV_EXPORT long objectlist_params_purgeable(t_objectlist *x, symbol *name)
{
    return object_attr_params_purgeable(objectlist_getfirst(x), name);
}

KIV_EXPORT long objectlist_attr_getunits(t_objectlist *x, symbol *name, char *text, long size)
{
    return object_attr_getunits(objectlist_getfirst(x), name, text, size);
}

KIV_EXPORT long objectlist_attr_getunitsyms(t_objectlist *x, symbol *name, long *count,
                                            atom **atoms)
{
    return object_attr_attr_getvalueof(objectlist_getfirst(x), name, _sym_units, count, atoms);
}

KIV_EXPORT long objectlist_attr_gettext_frozen(t_objectlist *x, symbol *name, long *size,
                                               char **text)
{
    return object_attr_gettext_frozen(objectlist_getfirst(x), name, 1, size, text);
}

KIV_EXPORT long objectlist_attr_gettext(t_objectlist *x, symbol *name, long *size, char **text)
{
    return object_attr_gettext_frozen(objectlist_getfirst(x), name, 0, size, text);
}

KIV_EXPORT void *objectlist_method_cta(t_objectlist *x, symbol *message, void *a, void *b, void *c)
{
    object *o = objectlist_getfirst(x);
    return o ? object_method(o, message, a, b, c) : nullptr;
}

KIV_EXPORT long objectlist_attr_hasdefault(t_objectlist *x, symbol *name)
{
    return all_of(
        x, [&](object *o) { return object_attr_hasdefault(o, name) != 0; }, 1);
}

KIV_EXPORT long objectlist_attr_allbasic(t_objectlist *x, symbol *name)
{
    return all_of(
        x, [&](object *o) { return attrattr_on(o, name, "basic"); }, 0);
}

KIV_EXPORT long objectlist_attr_allsaveable(t_objectlist *x, symbol *name)
{
    return all_of(
        x, [&](object *o) { return object_attr_saveable(o, name) != 0; }, 0);
}

KIV_EXPORT long objectlist_attr_allfrozen(t_objectlist *x, symbol *name)
{
    return all_of(
        x, [&](object *o) { return attrattr_on(o, name, "frozen"); }, 0);
}

KIV_EXPORT long objectlist_attr_alljboxattr(t_objectlist *x, symbol *name)
{
    return all_of(
        x, [&](object *o) { return attrattr_on(o, name, "jboxattr"); }, 0);
}

KIV_EXPORT long objectlist_attr_anyfrozen(t_objectlist *x, symbol *name)
{
    return any_of(x, [&](object *o) { return attrattr_on(o, name, "frozen"); });
}

KIV_EXPORT long objectlist_attr_anyfrozen_deviating(t_objectlist *x, symbol *name)
{
    return any_of(x, [&](object *o) {
        return attrattr_on(o, name, "frozen") && !frozen_comparevalue(o, name);
    });
}

KIV_EXPORT long objectlist_attr_hasnameddefault_deviating(t_objectlist *x, symbol *name)
{
    return any_of(x, [&](object *o) {
        return object_attr_hasdefault(o, name) && g_layer_hooks.defaults_comparevalue &&
               !g_layer_hooks.defaults_comparevalue(o, name);
    });
}

KIV_EXPORT long objectlist_attr_hasdefault_deviating(t_objectlist *x, symbol *name)
{
    object *o = objectlist_getfirst(x);
    if (!o)
        return 0;
    t_dictionary *proto = dictionary_prototypefromclass(object_class(o));
    long pc = 0, cc = 0;
    atom *pa = nullptr, *ca = nullptr;
    if (!proto || dictionary_getatoms(proto, name, &pc, &pa) != 0 || pc <= 0)
        return 0;
    object_attr_getvalueof(o, name, &cc, &ca);
    bool differ = cc > 0 && values_differ(pc, pa, cc, ca);
    if (ca)
        sysmem_freeptr(ca);
    return differ;
}

KIV_EXPORT void objectlist_freeze(t_objectlist *x, symbol *name, long on)
{
    for (int64_t i = 0; x && i < x->count; i++)
        object_attr_freeze(x->objects[i], name, on);
}

KIV_EXPORT void objectlist_attr_settofrozenvalue(t_objectlist *x, symbol *name)
{
    for (int64_t i = 0; x && i < x->count; i++)
        if (attrattr_on(x->objects[i], name, "frozen"))
            object_attr_copyfrozenvalue(x->objects[i], name);
}

KIV_EXPORT void objectlist_attr_setunits(t_objectlist *x, symbol *name, symbol *units)
{
    for (int64_t i = 0; x && i < x->count; i++)
        object_attr_setunits(x->objects[i], name, units);
}
