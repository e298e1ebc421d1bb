// Style-aware attributes and the per-object inheritance flags. A class makes
// an attribute style-aware with class_attr_setstyle: its getter and setter
// become the style accessors, which keep the attribute's own accessors (as
// its "get" and "set" attribute-attributes when they are not the defaults)
// and call them. Every object of such a class that has a "style" attribute
// gets an inheritance table in its extension: attribute name -> an integer
// whose lowest bit says the attribute still inherits (other bits are left
// alone). Style objects and the default style are not here yet, so the
// chain an inheriting attribute walks has no holder above the object: it
// reads the object's own value. Main thread only.

#include "jpatcherlib/styles/styleattr_internal.h"

#include "jpatcherlib/document/jpatcher_hooks.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/hashtab.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include "core/objects/callcast.h"

namespace {

struct Syms {
    symbol *inheritab = gensym("inheritab");
    symbol *parentstyle = gensym("parentstyle");
    symbol *stylemap = gensym("stylemap");
    symbol *stylemaptab = gensym("stylemaptab");
    symbol *get = gensym("get");
    symbol *set = gensym("set");
    symbol *get_default = gensym("get_default");
    symbol *set_default = gensym("set_default");
    symbol *get_filterset = gensym("get_filterset");
    symbol *setmethod = gensym("setmethod");
    symbol *defaultattr = gensym("defaultattr");
    symbol *setdefaultattr = gensym("setdefaultattr");
};

const Syms &syms()
{
    static const Syms s;
    return s;
}

// The record of "inheritab": the flags table holds plain integers, so
// freeing it leaves the values alone.
struct t_inheritab {
    object ob;
    t_hashtab *flags;
};

kivclass *g_inheritab;

void inheritab_free(t_inheritab *x)
{
    if (x->flags)
        hashtab_chuck(x->flags);
    x->flags = nullptr;
}

t_inheritab *inheritab_new()
{
    if (!g_inheritab) {
        g_inheritab = class_new("inheritab", nullptr, as_method(inheritab_free),
                                sizeof(t_inheritab), nullptr, 0, 0);
        class_register(_sym_nobox, g_inheritab);
    }
    auto *x = (t_inheritab *)object_alloc(g_inheritab);
    if (x)
        x->flags = hashtab_new(3);
    return x;
}

t_hashtab *flags_of(void *x)
{
    object *table = nullptr;
    if (!x || object_obex_lookup(x, syms().inheritab, &table) != 0 || !table)
        return nullptr;
    return ((t_inheritab *)table)->flags;
}

// The attribute's own accessor: the one kept when the style accessors took
// its place, else the attribute class's default.
method own_accessor(t_attr *a, bool getter)
{
    object *kept = object_attr_get(a, getter ? syms().get : syms().set);
    if (kept) {
        long n = 0;
        atom *v = nullptr;
        object_attr_getvalueof(a, getter ? syms().get : syms().set, &n, &v);
        method m = n > 0 ? (method)atom_getobj(v) : nullptr;
        if (v)
            sysmem_freeptr(v);
        if (m)
            return m;
    }
    return (method)object_method(a, getter ? syms().get_default : syms().set_default);
}

bool same_values(long ca, atom *a, long cb, atom *b)
{
    if (ca != cb)
        return false;
    for (long i = 0; i < ca; i++)
        if (!atom_equal(a + i, b + i))
            return false;
    return true;
}

// The "style" attribute: the name kept in the extension; choosing one
// clears the attribute's own flag. Style objects are not there to be
// found yet, so the object's overrides stay as they are.
long style_get(void *x, t_attr *, long *count, atom **atoms)
{
    symbol *name = nullptr;
    if (object_obex_lookupsym(x, _sym_style, &name) != 0 || !name)
        name = _sym_nothing;
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setsym(*atoms, name);
    *count = 1;
    return 0;
}

long style_set(void *x, t_attr *, long count, atom *atoms)
{
    symbol *name = count > 0 && atoms ? atom_getsym(atoms) : _sym_nothing;
    object_obex_storesym(x, _sym_style, name ? name : _sym_nothing);
    object_attr_setinherited(x, _sym_style, 0, 1);
    return 0;
}

object *add_style_attribute(kivclass *c)
{
    t_attr *a = attribute_new("style", _sym_symbol, 0, as_method(style_get), as_method(style_set));
    if (!a || class_addattr(c, (object *)a) != 0)
        return nullptr;
    class_attr_addattr_parse(c, _sym_style, "style", _sym_symbol, 0, "style");
    class_attr_addattr_parse(c, _sym_style, "paint", _sym_long, 0, "1");
    class_attr_addattr_format(c, _sym_style, "label", _sym_symbol, 0, "s", gensym_tr("Style"));
    class_attr_addattr_format(c, _sym_style, "category", _sym_symbol, 0, "s",
                              gensym_tr("Appearance"));
    class_attr_addattr_parse(c, _sym_style, "save", _sym_long, 0, "1");
    return (object *)a;
}

// Keeps the attribute's own accessor as its "get" or "set"
// attribute-attribute when it is not the default one, so that the style
// accessor can still reach it. One kept earlier, or a set filter, stays.
void keep_accessor(kivclass *c, t_attr *a, symbol *which, symbol *fallback)
{
    if (class_attr_attr_get(c, a->name, which) || object_method(a, syms().get_filterset))
        return;
    method current = which == syms().get ? a->get : a->set;
    method plain = (method)object_method(a, fallback);
    // Made style-aware a second time, the attribute already has the style
    // accessors: keeping those as its own would have them call themselves.
    method style =
        which == syms().get ? as_method(object_attr_style_get) : as_method(object_attr_style_set);
    if (!current || current == plain || current == style)
        return;
    atom v;
    atom_setobj(&v, (void *)current);
    class_attr_addattr_atoms(c, a->name, which->name, _sym_pointer, 0, 1, &v);
}

}  // namespace

long object_attr_style_get(void *x, t_attr *attr, long *count, atom **atoms)
{
    method own = attr ? own_accessor(attr, true) : nullptr;
    if (!own)
        return KIV_ERR_GENERIC;
    return as_fn<attr_getter>(own)(x, attr, count, atoms);
}

long object_attr_style_set(void *x, t_attr *attr, long count, atom *atoms)
{
    method own = attr ? own_accessor(attr, false) : nullptr;
    if (!own)
        return 0;
    // Writing what the attribute already gives keeps it inheriting; any
    // other value becomes the object's own.
    bool clear = false;
    if (object_attr_getinherited(x, attr->name)) {
        long n = 0;
        atom *now = nullptr;
        object_attr_style_get(x, attr, &n, &now);
        clear = !same_values(count, atoms, n, now);
        if (now)
            sysmem_freeptr(now);
    }
    as_fn<attr_setter>(own)(x, attr, count, atoms);
    if (clear)
        object_attr_setinherited(x, attr->name, 0, 0);
    return 0;
}

KIV_EXPORT object *class_attr_setstyle(kivclass *c, symbol *name)
{
    auto *a = c && name ? (t_attr *)class_attr_get(c, name) : nullptr;
    if (!a)
        return nullptr;
    keep_accessor(c, a, syms().get, syms().get_default);
    keep_accessor(c, a, syms().set, syms().set_default);
    object_method(a, syms().setmethod, syms().get, as_method(object_attr_style_get));
    object_method(a, syms().setmethod, syms().set, as_method(object_attr_style_set));
    class_attr_addattr_parse(c, name, "paint", _sym_long, 0, "1");
    if (!class_attr_attr_get(c, name, _sym_save))
        class_attr_addattr_parse(c, name, "save", _sym_long, 0, "1");
    if (object *style = class_attr_get(c, _sym_style))
        return style;
    return add_style_attribute(c);
}

KIV_EXPORT long class_attr_stylemap(kivclass *c, symbol *name, symbol *key)
{
    if (!c || !name || !key || !class_attr_get(c, name))
        return KIV_ERR_GENERIC;
    atom k;
    atom_setsym(&k, key);
    class_attr_addattr_atoms(c, name, "stylemap", _sym_symbol, 0, 1, &k);
    auto *map = (t_hashtab *)class_extra_lookup(c, syms().stylemaptab);
    if (!map) {
        map = hashtab_new(0);
        hashtab_readonly(map, 1);
        class_extra_store(c, syms().stylemaptab, (object *)map);
    }
    // One attribute carries a key: a second mapping replaces the first.
    return hashtab_storesym(map, key, name);
}

KIV_EXPORT long object_attr_getinherited(void *x, symbol *name)
{
    if (t_hashtab *flags = flags_of(x)) {
        long v = 0;
        return hashtab_lookuplong(flags, name, &v) == 0 ? (v & 1) : 0;
    }
    if (object_attr_attr_get(x, name, syms().defaultattr))
        return (long)(intptr_t)object_method(x, syms().defaultattr, name) != 0;
    return 0;
}

KIV_EXPORT long object_attr_setinherited(void *x, symbol *name, long inherited, long notify)
{
    if (!x || !name)
        return KIV_ERR_GENERIC;
    if (t_hashtab *flags = flags_of(x)) {
        long v = 0;
        hashtab_lookuplong(flags, name, &v);
        hashtab_storelong(flags, name, inherited ? (v | 1) : (v & ~1L));
    } else if (object_attr_attr_get(x, name, syms().defaultattr)) {
        object_method(x, syms().setdefaultattr, name, (void *)(intptr_t)(inherited ? 1 : 0),
                      (void *)(intptr_t)notify);
    }
    if (notify)
        object_notify(x, _sym_attr_modified, object_attr_get(x, name));
    return 0;
}

long object_attr_isstyleattr(void *x, symbol *name)
{
    if (!x || !name || name == _sym_style || name == syms().parentstyle)
        return 0;
    auto *a = (t_attr *)object_attr_get(x, name);
    return a && a->get == as_method(object_attr_style_get);
}

symbol *object_attr_attrname_forstylemap(void *x, symbol *key)
{
    auto *map = x ? (t_hashtab *)class_extra_lookup(object_class(x), syms().stylemaptab) : nullptr;
    symbol *name = nullptr;
    if (map && hashtab_lookupsym(map, key, &name) == 0 && name)
        return name;
    return key;
}

symbol *object_attr_stylemapname(void *x, symbol *name)
{
    if (!object_attr_get(x, name))
        return nullptr;
    long n = 0;
    atom *v = nullptr;
    object_attr_attr_getvalueof(x, name, syms().stylemap, &n, &v);
    symbol *key = n > 0 ? atom_getsym(v) : nullptr;
    if (v)
        sysmem_freeptr(v);
    return key && key != _sym_nothing ? key : nullptr;
}

bool object_style_hasinheritab(void *x)
{
    object *table = nullptr;
    return x && object_obex_lookup(x, syms().inheritab, &table) == 0 && table;
}

void object_style_initinheritance(void *x)
{
    if (!object_attr_get(x, _sym_style))
        return;
    t_inheritab *table = inheritab_new();
    if (!table || object_obex_store(x, syms().inheritab, (object *)table) != 0) {
        if (table)
            object_free(table);
        return;
    }
    long n = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    for (long i = 0; names && i < n; i++)
        if (object_attr_isstyleattr(x, names[i]))
            hashtab_storelong(table->flags, names[i], 1);
    if (names)
        sysmem_freeptr(names);
}

namespace {

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_jpatcher_hooks.box_initstyle = [](object *box) { object_style_initinheritance(box); };
    return true;
}();

}  // namespace
