// The "style" class, the default style "global", the three style tables and
// the style files. A style keeps its values in a dictionary (key -> class
// name -> value) and an inheritance table like a box's, so the style
// attributes read through it and its parents as they do for a box. The
// local-and-library table keys a local style with its owner patcher and a
// library style with none; a patcher's local styles go when the patcher
// does, so a later patcher at the same address never sees them. The tables
// own their styles. Main thread only.

#include "jpatcherlib/styles/style_internal.h"

#include "jpatcherlib/styles/styleattr_internal.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jfill.h"
#include "kiv/jpatcher.h"
#include "kiv/jsonfile.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/patcher_boxes.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/projects.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "core/internal/callcast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Set once by style_initclass, before the default style is made, because style_new needs it to
// allocate.
kivclass *g_style_class = nullptr;
// Held apart from the three tables, so style_lookup does not reach it by way of them; callers get
// it from style_getdefault.
t_style *g_default = nullptr;

// The local-and-library table: (owner, name), a null owner for a library
// style. Kept ordered so the names of one owner come out sorted.
using LocalKey = std::pair<object *, std::string>;
std::map<LocalKey, t_style *> *g_local = nullptr;
// Filled from folders scanned with the factory flag. Styles from such a scan's "ambergate"
// subfolder go to g_ambergate instead, which style_lookup searches last.
std::map<std::string, t_style *> *g_factory = nullptr;
std::map<std::string, t_style *> *g_ambergate = nullptr;

struct Syms {
    symbol *dflt = gensym("default");
    symbol *multi = gensym("multi");
    symbol *parentstyle = gensym("parentstyle");
    symbol *classname = gensym("classname");
    symbol *bgfillcolor = gensym("bgfillcolor");
    symbol *global = gensym("global");
};

// The class, the default style and the tables, made on the first need of any
// of them: a run that shows no box and asks for no style reads no style file.
bool tables_ready()
{
    if (!g_local)
        style_initclass();
    return g_local != nullptr;
}

// The symbols are made on the first call and kept for the rest of the run.
const Syms &syms()
{
    static const Syms s;
    return s;
}

// The style keys: the attributes of the style class, in their order.
const char *const kFontKeys[] = {"fontname", "fontsize", "fontface", "textjustification",
                                 "centerjust"};
// style_initclass registers everything listed here as a float64 attribute, so a new colour key
// needs only an entry in this array. A new font key needs its own add_value_attr call as well,
// since the font keys differ in type.
const char *const kColourKeys[] = {"color",          "bgcolor",       "bgfillcolor",
                                   "accentcolor",    "gradientcolor", "textcolor_inverse",
                                   "textcolor",      "bordercolor",   "elementcolor",
                                   "selectioncolor", "stripecolor",   "patchlinecolor",
                                   "clearcolor"};

// Takes ownership of s. A style already stored under the same name is freed, so the last file read
// wins. Remembered reads are dropped first, before a style they may have come from goes away.
void store_named(std::map<std::string, t_style *> &t, t_style *s)
{
    style_walkchanged();
    auto it = t.find(s->name->name);
    if (it != t.end()) {
        if (it->second != s)
            object_free(it->second);
        it->second = s;
    } else {
        t.emplace(s->name->name, s);
    }
}

t_style *find_named(const std::map<std::string, t_style *> *t, symbol *name)
{
    if (!t)
        return nullptr;
    auto it = t->find(name->name);
    return it == t->end() ? nullptr : it->second;
}

// Returns a new array that the caller frees, or null with a count of 0 when there are no names or
// no memory. The order is by byte value, so "Zed" comes before "amber".
symbol **sorted_copy(const std::vector<symbol *> &names, long *count)
{
    *count = (long)names.size();
    if (names.empty())
        return nullptr;
    std::vector<symbol *> v = names;
    std::sort(v.begin(), v.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    auto **out = (symbol **)sysmem_newptr(sizeof(symbol *) * v.size());
    if (!out) {
        *count = 0;
        return nullptr;
    }
    std::copy(v.begin(), v.end(), out);
    return out;
}

// The result still belongs to d and must not be freed by the caller. Null means that d is null,
// the key is missing or its value is not a dictionary.
t_dictionary *subdict(t_dictionary *d, symbol *key)
{
    object *sub = nullptr;
    if (!d || dictionary_getdictionary(d, key, &sub) != 0)
        return nullptr;
    return (t_dictionary *)sub;
}

// The value under one class entry: atoms, or one atom holding a fill.
bool entry_atoms(t_dictionary *sub, symbol *cls, long *n, atom **v)
{
    *n = 0;
    *v = nullptr;
    return dictionary_getatoms(sub, cls, n, v) == 0 && *n > 0 && *v;
}

// The fallback for a style that is not multi: whichever class its value was filed under, the first
// entry answers. The key list is freed before returning, but the atoms belong to sub and stay
// readable.
bool first_entry(t_dictionary *sub, long *n, atom **v)
{
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(sub, &count, &keys) != 0 || count < 1 || !keys)
        return false;
    const bool ok = entry_atoms(sub, keys[0], n, v);
    dictionary_freekeys(sub, count, keys);
    return ok;
}

// The style stores its own copy: the dictionary the value came from still
// owns any object in it, and an object held by both would be freed twice.
// A value with an object that cannot be copied is not stored.
void store_atoms(t_dictionary *d, symbol *key, long count, atom *atoms)
{
    // The old entry goes first, so atoms must not point into that same entry. It also means that a
    // value that cannot be copied leaves the key with no entry, not with its former value.
    dictionary_deleteentry(d, key);
    if (count == 1 && atom_gettype(atoms) == ATOM_OBJ && atom_getobj(atoms) &&
        object_classname(atom_getobj(atoms)) == _sym_dictionary) {
        dictionary_appenddictionary(d, key,
                                    (object *)dictionary_clone((t_dictionary *)atom_getobj(atoms)));
        return;
    }
    const bool objects = std::any_of(
        atoms, atoms + count, [](const atom &a) { return a.type == ATOM_OBJ && a.value.obj; });
    // Numbers and symbols carry no ownership, so they go in as they are.
    if (!objects) {
        if (count == 1)
            dictionary_appendatom(d, key, atoms);
        else
            dictionary_appendatoms(d, key, count, atoms);
        return;
    }
    long n = 0;
    atom *copy = nullptr;
    if (cloneatoms(count, atoms, &n, &copy) != 0 || !copy)
        return;
    // A copied atom that still points at the source's object was not really cloned. One such atom
    // spoils the whole value.
    bool copied = true;
    for (long i = 0; i < n; i++)
        copied = copied && !(copy[i].type == ATOM_OBJ && copy[i].value.obj &&
                             copy[i].value.obj == atoms[i].value.obj);
    if (!copied) {
        // Frees only the clones that were really made. If the first of two objects was cloned and
        // the second was not, the first copy is freed and the second is left to its owner.
        for (long i = 0; i < n; i++)
            if (copy[i].type == ATOM_OBJ && copy[i].value.obj &&
                copy[i].value.obj != atoms[i].value.obj)
                object_free(copy[i].value.obj);
    } else if (n == 1) {
        dictionary_appendatom(d, key, copy);
    } else {
        dictionary_appendatoms(d, key, n, copy);
    }
    sysmem_freeptr(copy);
}

// Hands the value to the caller: into its array when it gave one, else in a
// new one.
long give_atoms(long n, const atom *v, long *count, atom **atoms)
{
    if (*atoms && *count > 0) {
        const long m = std::min(n, *count);
        std::copy(v, v + m, *atoms);
        *count = m;
        return 0;
    }
    *atoms = (atom *)sysmem_newptr(sizeof(atom) * n);
    if (!*atoms) {
        *count = 0;
        return KIV_ERR_OUT_OF_MEM;
    }
    std::copy(v, v + n, *atoms);
    *count = n;
    return 0;
}

bool is_fill_attr(object *x, symbol *name)
{
    return x && name && object_attr_getfill(x, name) != 0;
}

// ---- The class's messages ----

void style_free(t_style *x)
{
    if (x->values)
        object_free(x->values);
    x->values = nullptr;
}

long style_notify(t_style *, symbol *, symbol *, void *, void *) { return 0; }

long style_appendtodictionary(t_style *x, t_dictionary *d) { return style_todictionary(x, d); }

// Answers with the style itself when it has its own value for the attribute, and with null when
// the value is inherited and the search has to go on.
void *style_attrlookup(t_style *x, symbol *name)
{
    return object_attr_getinherited(x, name) ? nullptr : x;
}

// A result of 0 says that a parent is named, not that it exists: *out can still be null when
// style_lookup finds no such style. The name is resolved for the requester, so the same parent
// name can lead to different local styles in two patchers.
long style_getparent_msg(t_style *x, object *requester, object **out)
{
    if (x->parentstyle && x->parentstyle != _sym_nothing) {
        if (out)
            *out = (object *)style_lookup(requester, x->parentstyle);
        return 0;
    }
    if (out)
        *out = nullptr;
    return -1;
}

// The own accessors of the style class's attributes: its values under the
// class it last took one from.
long style_attr_get(t_style *x, t_attr *attr, long *count, atom **atoms)
{
    return style_getvalue(x, attr->name, attr->name, syms().dflt, count, atoms, nullptr);
}

// On a multi style this writes the entry of the remembered class, or "default" when none is
// remembered. On any other style style_setvalue files the value under "default".
long style_attr_set(t_style *x, t_attr *attr, long count, atom *atoms)
{
    return style_setvalue(x, attr->name, x->classname ? x->classname : syms().dflt, count, atoms);
}

// The class owns the attribute once class_addattr succeeds; if it refuses, the attribute is freed
// here.
void add_value_attr(kivclass *c, const char *name, symbol *type)
{
    t_attr *a = attribute_new(name, type, 0, as_method(style_attr_get), as_method(style_attr_set));
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

// A new parent changes what every object using the style reads.
long parent_attr_set(t_style *x, t_attr *, long count, atom *atoms)
{
    // No arguments clear the parent: the field then holds _sym_nothing, which style_getparent_msg
    // treats as no parent.
    symbol *name = count > 0 && atoms ? atom_getsym(atoms) : _sym_nothing;
    x->parentstyle = name ? name : _sym_nothing;
    style_walkchanged();
    return 0;
}

// Called for both "parentstyle" and "style", which are two names for the one parentstyle field.
// Setting either changes the other.
void add_parent_attr(kivclass *c, const char *name, long flags)
{
    t_attr *a = attr_offset_new(name, _sym_symbol, flags, nullptr, as_method(parent_attr_set),
                                (long)offsetof(t_style, parentstyle));
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

// Sets the colour common to all classes, as red, green, blue and alpha from 0 to 1.
void style_setcolour(t_style *s, const char *key, double r, double g, double b, double a)
{
    atom v[4];
    atom_setfloat(v, r);
    atom_setfloat(v + 1, g);
    atom_setfloat(v + 2, b);
    atom_setfloat(v + 3, a);
    style_setvalue(s, gensym(key), syms().dflt, 4, v);
}

// The default style's colours for one box class, by style key.
struct ClassColour {
    const char *classname, *key;
    double r, g, b, a;
};

const ClassColour kClassColours[] = {
    {"message", "bgcolor", 0.86, 0.86, 0.86, 1},     {"number", "bgcolor", 0.94, 0.94, 0.94, 1},
    {"flonum", "bgcolor", 0.94, 0.94, 0.94, 1},      {"button", "bgcolor", 0.94, 0.94, 0.94, 1},
    {"button", "color", 1.0, 0.74, 0.05, 1},         {"button", "elementcolor", 0.2, 0.2, 0.2, 1},
    {"toggle", "bgcolor", 0.94, 0.94, 0.94, 1},      {"toggle", "color", 0.2, 0.2, 0.2, 1},
    {"toggle", "elementcolor", 0.85, 0.85, 0.85, 1}, {"slider", "bgcolor", 0.94, 0.94, 0.94, 1},
    {"slider", "color", 0.2, 0.2, 0.2, 1},           {"newobj", "bgcolor", 1.0, 1.0, 1.0, 1},
};

// Builds the style at the end of the inheritance chain. It is not multi, so its "default" entries
// answer for classes without an entry of their own. The caller keeps the result, and no table owns
// it.
t_style *make_default()
{
    t_style *s = style_new(syms().global);
    if (!s)
        return nullptr;
    atom a;
    symbol *font = preferences_defaultfontname();
    atom_setsym(&a, font && font != _sym_nothing ? font : gensym("Arial"));
    style_setvalue(s, _sym_fontname, syms().dflt, 1, &a);
    const double size = preferences_defaultfontsize();
    // A preference of zero or less counts as unset and gives 12.
    atom_setfloat(&a, size > 0 ? size : 12.0);
    style_setvalue(s, _sym_fontsize, syms().dflt, 1, &a);
    const std::pair<const char *, long> ints[] = {
        {"fontface", 0}, {"textjustification", 0}, {"centerjust", 1}};
    for (const auto &i : ints) {
        atom_setlong(&a, i.second);
        style_setvalue(s, gensym(i.first), syms().dflt, 1, &a);
    }
    const struct {
        const char *key;
        double r, g, b, a;
    } colours[] = {
        {"color", 205 / 255.0, 229 / 255.0, 232 / 255.0, 1},
        {"bgcolor", 74 / 255.0, 79 / 255.0, 77 / 255.0, 1},
        {"textcolor", 0, 0, 0, 1},
        {"textcolor_inverse", 235 / 255.0, 234 / 255.0, 238 / 255.0, 1},
        {"elementcolor", 96 / 255.0, 98 / 255.0, 102 / 255.0, 1},
        {"selectioncolor", 208 / 255.0, 219 / 255.0, 89 / 255.0, 1},
        {"accentcolor", 125 / 255.0, 127 / 255.0, 132 / 255.0, 1},
        {"patchlinecolor", 0.65, 0.65, 0.65, 0.9},
        {"clearcolor", 1, 1, 1, 0},
    };
    for (const auto &c : colours)
        style_setcolour(s, c.key, c.r, c.g, c.b, c.a);
    // The everyday boxes keep their own light look while they inherit: the
    // default style answers them by class before its common value.
    for (const ClassColour &c : kClassColours) {
        atom v[4];
        atom_setfloat(v, c.r);
        atom_setfloat(v + 1, c.g);
        atom_setfloat(v + 2, c.b);
        atom_setfloat(v + 3, c.a);
        // Written straight into the key's dictionary, because style_setvalue would file the colour
        // under "default" and replace the common one. The common colours have to be set first: a
        // key without a dictionary is skipped. As a result "button" reads 1.0, 0.74, 0.05 for
        // "color", while a class without an entry gets the common 205, 229, 232.
        if (t_dictionary *sub = subdict(s->values, gensym(c.key)))
            store_atoms(sub, gensym(c.classname), 4, v);
    }
    t_dictionary *fill = dictionary_new();
    fill_defaultgradient(fill);
    atom_setobj(&a, fill);
    style_setvalue(s, syms().bgfillcolor, syms().dflt, 1, &a);
    // The style stored a clone of the gradient, so this one is still ours to free.
    object_free(fill);
    return s;
}

// Reads one ".kivstyle" file into the table the flags choose.
void read_style_file(const char *name, short path, long factory, long ambergate)
{
    t_dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != 0 || !d)
        return;
    t_style *s = style_fromdictionary(d);
    // The style has copied its values out of d, so d can go whether or not a style came back.
    object_free(d);
    if (!s)
        return;
    if (factory && ambergate)
        store_named(*g_ambergate, s);
    else if (factory)
        store_named(*g_factory, s);
    else
        style_store(nullptr, s);
}

}  // namespace

bool style_isstyle(void *x) { return x && g_style_class && object_class(x) == g_style_class; }

// Tells whether a search for key may stop at this style. The default style says yes to every key,
// which ends the search. A multi style must have an entry for the requester's own class: with
// "bgcolor" stored only for "button", it holds the key for a button but not for a toggle.
bool style_holds(t_style *s, symbol *key, object *requester)
{
    if (s == g_default)
        return true;
    if (object_attr_getinherited(s, key))
        return false;
    t_dictionary *sub = subdict(s->values, key);
    if (!sub)
        return false;
    return !s->multi || dictionary_hasentry(sub, object_classname(requester));
}

// The new style is in no table, so it belongs to the caller until style_store takes it or the
// caller frees it. A null name gets a unique one. The attributes count as inherited until a value
// is set.
KIV_EXPORT t_style *style_new(symbol *name)
{
    if (!g_style_class)
        style_initclass();
    auto *s = g_style_class ? (t_style *)object_alloc(g_style_class) : nullptr;
    if (!s)
        return nullptr;
    s->multi = 0;
    s->name = name ? name : symbol_unique();
    s->parentstyle = _sym_nothing;
    s->classname = nullptr;
    s->owner = nullptr;
    s->values = dictionary_new();
    s->modified = 0;
    object_style_initinheritance(s);
    return s;
}

// The first call may create the class and read all the style files.
KIV_EXPORT t_style *style_getdefault(void) { return tables_ready() ? g_default : nullptr; }

// A style answers with the patcher it is stored under, a patcher with itself, and anything else is
// asked for its patcher as a box. Null means no owner, the place of the library styles.
KIV_EXPORT object *style_getowner(object *x)
{
    if (!x)
        return nullptr;
    if (style_isstyle(x))
        return ((t_style *)x)->owner;
    if (object_classname(x) == _sym_jpatcher)
        return x;
    return jbox_get_patcher(x);
}

// Joins the owner's address and the name into one symbol, so equal names in two patchers give
// different keys. Without an owner the name comes back unchanged. The result is valid as a key
// only while the owner lives, since a later object may get the same address.
KIV_EXPORT symbol *style_localkey(object *x, symbol *name)
{
    object *owner = style_getowner(x);
    if (!owner || !name)
        return name;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%p|||%s", (void *)owner, name->name);
    return gensym(buf);
}

// Looks in three places in order: the owner's styles, the factory table, then the ambergate table.
// A local style therefore hides a factory style of the same name.
KIV_EXPORT t_style *style_lookup(object *x, symbol *name)
{
    if (!name || name == _sym_nothing || !tables_ready())
        return nullptr;
    object *owner = style_getowner(x);
    // An object with an owner sees its owner's local styles here; library
    // styles (no owner) only from no object. A patcher uses a library
    // style through a local copy.
    auto it = g_local->find({owner, name->name});
    if (it != g_local->end())
        return it->second;
    if (t_style *s = find_named(g_factory, name))
        return s;
    return find_named(g_ambergate, name);
}

// Takes ownership of s when it returns 0. Another style with the same owner and name is freed,
// while storing the same style again is harmless. A style that is already stored elsewhere has to
// be taken out with style_unstore first, or two entries would own it.
KIV_EXPORT long style_store(object *owner, t_style *s)
{
    if (!s || !tables_ready())
        return KIV_ERR_GENERIC;
    style_walkchanged();
    s->owner = owner;
    auto key = LocalKey{owner, s->name->name};
    auto it = g_local->find(key);
    if (it != g_local->end()) {
        if (it->second != s)
            object_free(it->second);
        it->second = s;
    } else {
        g_local->emplace(key, s);
    }
    return 0;
}

// Takes the owner as given, a patcher or null for the library, and does not fall back on the
// factory tables. This tells a patcher's own copy from a style that style_lookup merely finds for
// it.
t_style *style_findlocal(object *owner, symbol *name)
{
    if (!name || !tables_ready())
        return nullptr;
    auto it = g_local->find({owner, name->name});
    return it == g_local->end() ? nullptr : it->second;
}

// Ownership passes to the caller, who stores the style again or frees it. Its owner field keeps
// the old value until the next style_store.
t_style *style_unstore(object *owner, symbol *name)
{
    if (!name || !tables_ready())
        return nullptr;
    auto it = g_local->find({owner, name->name});
    if (it == g_local->end())
        return nullptr;
    t_style *s = it->second;
    g_local->erase(it);
    style_walkchanged();
    return s;
}

// True when the style has its own value for key under some class; it does not say which.
bool style_hasvalue(t_style *s, symbol *key)
{
    return s && key && !object_attr_getinherited(s, key) && subdict(s->values, key);
}

KIV_EXPORT void style_dropowner(object *patcher)
{
    // Values read through a patcher are remembered under its address, which
    // the next patcher may get: forget them even when it held no style.
    style_walkchanged();
    // A null patcher must stop here: null is the owner key of the library styles, and the loop
    // would free them all.
    if (!g_local || !patcher)
        return;
    for (auto it = g_local->begin(); it != g_local->end();) {
        if (it->first.first == patcher) {
            object_free(it->second);
            // Erasing ends the life of this iterator, so the loop goes on from the one that erase
            // returns.
            it = g_local->erase(it);
        } else {
            ++it;
        }
    }
}

// For an object without an owner, null included, this lists the library styles. The caller frees
// the array.
KIV_EXPORT void style_getlocalnames(object *x, long *count, symbol ***names)
{
    std::vector<symbol *> found;
    object *owner = style_getowner(x);
    if (tables_ready())
        for (auto &e : *g_local)
            if (e.first.first == owner)
                found.push_back(e.second->name);
    *names = sorted_copy(found, count);
}

KIV_EXPORT void style_getfactorynames(long *count, symbol ***names)
{
    std::vector<symbol *> found;
    if (tables_ready())
        for (auto &e : *g_factory)
            found.push_back(gensym(e.first.c_str()));
    *names = sorted_copy(found, count);
}

KIV_EXPORT void style_getambergatenames(long *count, symbol ***names)
{
    std::vector<symbol *> found;
    if (tables_ready())
        for (auto &e : *g_ambergate)
            found.push_back(gensym(e.first.c_str()));
    *names = sorted_copy(found, count);
}

// True for a name in either built-in table, even when a local style of that name hides it.
KIV_EXPORT long style_isfactory(symbol *name)
{
    return name && tables_ready() && (find_named(g_factory, name) || find_named(g_ambergate, name));
}

// Returns -1 when the style has no own value for the key and class, so the caller can look further
// up. A multi style answers only for the exact class, without trying its "default" entry; any
// other style falls back on its first entry. The caller's array, or the lack of one, is handled by
// give_atoms.
KIV_EXPORT long style_getvalue(t_style *s, symbol *key, symbol *attrname, symbol *classname,
                               long *count, atom **atoms, object *requester)
{
    if (!s || !key || !count || !atoms)
        return -1;
    t_dictionary *sub = subdict(s->values, key);
    if (!sub || object_attr_getinherited(s, key))
        return -1;
    long n = 0;
    atom *v = nullptr;
    if (!entry_atoms(sub, classname ? classname : syms().dflt, &n, &v) &&
        !(!s->multi && first_entry(sub, &n, &v)))
        return -1;
    if (n == 1 && atom_gettype(v) == ATOM_OBJ) {
        auto *fill = (t_dictionary *)atom_getobj(v);
        // Room for exactly four atoms is taken as a request for a plain colour. A stored gradient
        // then answers with its "color" entry, as it also does for a requester whose attribute is
        // not a fill. Otherwise the one atom holding the fill is handed out, and the fill still
        // belongs to the style.
        const bool colour_only = *count == 4 && *atoms;
        const bool plain_requester =
            requester && !is_fill_attr(requester, key) && !is_fill_attr(requester, attrname);
        if (colour_only || plain_requester) {
            long cn = 0;
            atom *cv = nullptr;
            if (dictionary_getatoms(fill, _sym_color, &cn, &cv) != 0 || cn < 1 || !cv)
                return -1;
            return give_atoms(cn, cv, count, atoms);
        }
    }
    return give_atoms(n, v, count, atoms);
}

// On a style that is not multi the class decides only what is remembered: a value set for "button"
// is filed under "default" and classname becomes "button". On a multi style it is filed under
// "button" and classname stays as it was.
KIV_EXPORT long style_setvalue(t_style *s, symbol *key, symbol *classname, long count, atom *atoms)
{
    if (!s || !key || count < 1 || !atoms)
        return KIV_ERR_GENERIC;
    t_dictionary *sub = subdict(s->values, key);
    if (!sub) {
        sub = dictionary_new();
        dictionary_appenddictionary(s->values, key, (object *)sub);
    }
    symbol *cls = classname ? classname : syms().dflt;
    store_atoms(sub, s->multi ? cls : syms().dflt, count, atoms);
    if (!s->multi)
        s->classname = cls;
    // Marks the key as the style's own. While it counts as inherited, style_getvalue refuses it
    // even if a value is stored.
    object_attr_setinherited(s, key, 0, 0);
    return 0;
}

// Replaces all of dst's values with clones, leaving its name, parent and multi setting alone. The
// two have to be different styles, because dst's dictionary is freed before src's is cloned.
KIV_EXPORT long style_copyvalues(t_style *src, t_style *dst)
{
    if (!src || !dst)
        return KIV_ERR_GENERIC;
    style_walkchanged();
    if (dst->values)
        object_free(dst->values);
    dst->values = dictionary_clone(src->values);
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(dst->values, &n, &keys);
    for (long i = 0; i < n; i++)
        object_attr_setinherited(dst, keys[i], 0, 0);
    if (keys)
        dictionary_freekeys(dst->values, n, keys);
    return 0;
}

namespace {

// Sorting removes the order in which the keys were added, so two dictionaries with the same keys
// give equal lists. Symbols are unique by name, so comparing the pointers is enough.
std::vector<symbol *> sorted_keys(t_dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    std::vector<symbol *> out;
    if (d && dictionary_getkeys(d, &n, &keys) == 0 && keys) {
        out.assign(keys, keys + n);
        dictionary_freekeys(d, n, keys);
    }
    std::sort(out.begin(), out.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    return out;
}

// Colours count as equal when they round to the same 8-bit level: 0.5 gives 127.5 and 0.501 gives
// 127.755, and both round to 128. The small differences left by saving and reading a file then do
// not matter.
long to8(double x) { return std::lround(x * 255.0); }

}  // namespace

// Compares the multi setting and the values; name, parent and owner play no part, so a renamed
// copy is still equal.
KIV_EXPORT long style_equal(t_style *a, t_style *b)
{
    if (!a || !b || a->multi != b->multi)
        return 0;
    const std::vector<symbol *> ka = sorted_keys(a->values), kb = sorted_keys(b->values);
    if (ka != kb)
        return 0;
    for (symbol *key : ka) {
        const std::vector<symbol *> ca = sorted_keys(subdict(a->values, key));
        const std::vector<symbol *> cb = sorted_keys(subdict(b->values, key));
        if (ca.size() != cb.size())
            return 0;
        // Class entries pair up by their sorted position, names aside.
        for (size_t i = 0; i < ca.size(); i++) {
            atom va[4], vb[4];
            atom *pa = va, *pb = vb;
            // The room for four atoms makes style_getvalue reduce a fill to its colour, so fills
            // are compared by colour alone. It also keeps the values in these local arrays, with
            // nothing to free.
            long na = 4, nb = 4;
            const long ea = style_getvalue(a, key, key, ca[i], &na, &pa, nullptr);
            const long eb = style_getvalue(b, key, key, cb[i], &nb, &pb, nullptr);
            if (ea != eb || na != nb)
                return 0;
            // Both reads failed with the same result, which counts as a match.
            if (ea != 0)
                continue;
            if (na == 4) {
                for (int j = 0; j < 4; j++)
                    if (to8(atom_getfloat(va + j)) != to8(atom_getfloat(vb + j)))
                        return 0;
            } else if (na > 0 && !atom_equal(va, vb)) {
                return 0;
            }
        }
    }
    return 1;
}

// Reads the default style's common colour, not the one for a box class: as first made, "bgcolor"
// gives 74, 79, 77 out of 255 and not the 0.86 grey of a message box. A key that the default style
// has no value for gives an error.
KIV_EXPORT long style_defaultcolor(const char *attrname, t_jrgba *out)
{
    if (!attrname || !out || !tables_ready() || !g_default)
        return KIV_ERR_GENERIC;
    atom v[4];
    atom *p = v;
    long n = 4;
    if (style_getvalue(g_default, gensym(attrname), gensym(attrname), syms().dflt, &n, &p,
                       nullptr) != 0)
        return KIV_ERR_GENERIC;
    return atoms_to_jrgba(n, v, out);
}

// Turns the storage inside out: the style keeps key, then class, while d gets class, then key. A
// colour under "bgcolor", "button" is written under "button", "bgcolor". The values are copied, so
// d can outlive the style. The remembered classname is not written.
KIV_EXPORT long style_todictionary(t_style *s, t_dictionary *d)
{
    if (!s || !d)
        return KIV_ERR_GENERIC;
    long n = 0;
    symbol **names = nullptr;
    object_attr_getnames(s, &n, &names);
    for (long i = 0; names && i < n; i++) {
        symbol *name = names[i];
        // "style" shares its field with "parentstyle", which is written by itself at the end.
        if (std::strstr(name->name, "_dictionary") || name == _sym_style)
            continue;
        t_dictionary *sub = subdict(s->values, name);
        if (!sub)
            continue;
        long nc = 0;
        symbol **classes = nullptr;
        dictionary_getkeys_ordered(sub, &nc, &classes);
        for (long j = 0; classes && j < nc; j++) {
            t_dictionary *per = subdict(d, classes[j]);
            if (!per) {
                per = dictionary_new();
                dictionary_appenddictionary(d, classes[j], (object *)per);
            }
            long vn = 0;
            atom *v = nullptr;
            if (entry_atoms(sub, classes[j], &vn, &v))
                store_atoms(per, name, vn, v);
        }
        if (classes)
            dictionary_freekeys(sub, nc, classes);
    }
    if (names)
        sysmem_freeptr(names);
    dictionary_appendsym(d, syms().parentstyle, s->parentstyle ? s->parentstyle : _sym_nothing);
    dictionary_appendsym(d, _sym_name, s->name);
    dictionary_appendlong(d, syms().multi, s->multi);
    return 0;
}

// The reverse of style_todictionary. The result is in no table and belongs to the caller; d is
// left as it was. A missing or empty name is replaced by a unique one.
KIV_EXPORT t_style *style_fromdictionary(t_dictionary *d)
{
    if (!d)
        return nullptr;
    symbol *name = nullptr;
    if (dictionary_getsym(d, _sym_name, &name) != 0 || !name || name == _sym_nothing)
        name = symbol_unique();
    t_style *s = style_new(name);
    if (!s)
        return nullptr;
    int64_t multi = 0;
    dictionary_getdeflong(d, syms().multi, &multi, 0);
    s->multi = multi ? 1 : 0;
    symbol *cls = nullptr;
    dictionary_getdefsym(d, syms().classname, &cls, syms().dflt);
    s->classname = cls ? cls : syms().dflt;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; keys && i < n; i++) {
        t_dictionary *per = subdict(d, keys[i]);
        // Only dictionaries are class entries. The name, parent and multi setting lie at the same
        // level and are passed over here.
        if (!per)
            continue;
        long nk = 0;
        symbol **values = nullptr;
        dictionary_getkeys_ordered(per, &nk, &values);
        for (long j = 0; values && j < nk; j++) {
            long vn = 0;
            atom *v = nullptr;
            if (!entry_atoms(per, values[j], &vn, &v))
                continue;
            t_dictionary *sub = subdict(s->values, values[j]);
            if (!sub) {
                sub = dictionary_new();
                dictionary_appenddictionary(s->values, values[j], (object *)sub);
            }
            // Files the value under the class it was saved with, even for a style that is not
            // multi. Such a style may have no "default" entry at all, and style_getvalue then
            // answers from the first one.
            store_atoms(sub, keys[i], vn, v);
            object_attr_setinherited(s, values[j], 0, 0);
        }
        if (values)
            dictionary_freekeys(per, nk, values);
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    symbol *parent = nullptr;
    dictionary_getdefsym(d, syms().parentstyle, &parent, _sym_nothing);
    s->parentstyle = parent ? parent : _sym_nothing;
    style_walkchanged();
    return s;
}

// Returns 1 for a name that can become a file name inside one folder. "warm.v2" passes; an empty
// name, ".warm", "a..b", "a/b" and names with control characters do not. Bytes above 0x7f pass, so
// accented names in UTF-8 are allowed.
KIV_EXPORT long style_safefilename(const char *name)
{
    if (!name || !*name || *name == '.')
        return 0;
    if (std::strstr(name, ".."))
        return 0;
    for (const char *p = name; *p; p++)
        if (*p == '/' || *p == '\\' || (unsigned char)*p < 0x20 || *p == 0x7f)
            return 0;
    return 1;
}

KIV_EXPORT void style_scanfolder(short path, long factory, long ambergate)
{
    if (!tables_ready())
        return;
    t_folderstate *folder = path_openfolder(path);
    if (!folder)
        return;
    // The whole listing is taken and the folder closed before anything is read, so a descent
    // through nested folders does not hold them all open.
    std::vector<std::pair<std::string, uint32_t>> entries;
    char name[1024];
    uint32_t type = 0;
    while (path_foldernextfile(folder, &type, name, 0))
        entries.emplace_back(name, type);
    path_closefolder(folder);
    const uint32_t kFolder = FOUR_CHAR_CODE('f', 'o', 'l', 'd');
    for (const auto &e : entries) {
        if (e.second == kFolder) {
            short sub = 0;
            // The factory flag is passed down, but the ambergate flag depends only on the name of
            // the folder being entered. "styles/ambergate" sets it, and a folder inside that one
            // clears it again unless it has the same name.
            if (path_getpath(path, e.first.c_str(), &sub) == 0)
                style_scanfolder(sub, factory, e.first == "ambergate");
        } else if (e.first.find(".kivstyle") != std::string::npos) {
            read_style_file(e.first.c_str(), path, factory, ambergate);
        }
    }
}

// The order decides which library style survives: preferences are read after the packages, so a
// style there replaces a package's style of the same name. The application's own styles go to the
// factory tables and do not compete with them.
KIV_EXPORT void style_loadall(void)
{
    short app = 0;
    if (path_getpath(path_getapppath(), "styles", &app) == 0 && app)
        style_scanfolder(app, 1, 0);
    // The packages' folders only: the application's own was read above.
    if (t_linklist *packages = packages_createsubpathlist("styles", 0)) {
        for (long i = 0; i < linklist_getsize(packages); i++)
            if (short id = (short)(intptr_t)linklist_getindex(packages, i))
                style_scanfolder(id, 0, 0);
        object_free(packages);
    }
    if (short prefs = style_getprefsfolder())
        style_scanfolder(prefs, 0, 0);
}

KIV_EXPORT short style_getprefsfolder(void)
{
    short prefs = 0, styles = 0;
    if (preferences_path("", 1, &prefs) != 0 || !prefs)
        return 0;
    if (preferences_subpath("styles", prefs, 1, &styles) != 0)
        return 0;
    return styles;
}

namespace {

// The named folder inside parent, made when missing; 0 when it cannot be.
short find_or_make(short parent, const char *name)
{
    short id = 0;
    if (path_getpath(parent, name, &id) == 0 && id)
        return id;
    if (path_createfolder(parent, name, &id) == 0 && id)
        return id;
    return 0;
}

}  // namespace

// Finds or makes Packages/Kiv/styles in the shared folder. When any step of that path fails, the
// styles folder in the preferences is used, and 0 comes back only if that fails too.
KIV_EXPORT short style_getlibraryfolder(void)
{
    short product = path_sharedkivfolder();
    if (!product)
        return style_getprefsfolder();
    short packages = 0;
    // Both spellings are tried before one is made, so that a file system that tells upper from
    // lower case does not end up with two folders.
    if (path_getpath(product, "Packages", &packages) != 0 || !packages)
        if (path_getpath(product, "packages", &packages) != 0 || !packages)
            packages = find_or_make(product, "Packages");
    short kiv = packages ? find_or_make(packages, "Kiv") : 0;
    short styles = kiv ? find_or_make(kiv, "styles") : 0;
    return styles ? styles : style_getprefsfolder();
}

// Writes the changed library styles, one file each; patcher styles are left out. It tests g_local
// directly, because tables_ready would read every style file just to find nothing to save.
KIV_EXPORT void style_savelibrary(void)
{
    if (!g_local)
        return;
    short folder = 0;
    for (auto &e : *g_local) {
        t_style *s = e.second;
        if (e.first.first || !s->modified)
            continue;
        // A name from a document or the renamer may not leave the folder.
        if (!style_safefilename(s->name->name)) {
            object_error(nullptr, "style name %s cannot name a file", s->name->name);
            // The style stays marked as modified, and the others are still saved.
            continue;
        }
        // The folder is looked up at the first style that needs it, so a run without changes
        // creates no folders. Without a folder nothing can be written and the marks stay.
        if (!folder && !(folder = style_getlibraryfolder()))
            return;
        t_dictionary *d = dictionary_new();
        style_todictionary(s, d);
        const std::string file = std::string(s->name->name) + ".kivstyle";
        // The mark is cleared only after a successful write, so a failed save is tried again at
        // the next call.
        if (dictionary_write(d, file.c_str(), folder) == 0)
            s->modified = 0;
        object_free(d);
    }
}

KIV_EXPORT void style_dump(t_style *s)
{
    if (!s)
        return;
    cpost("style object %s:\n", s->name->name);
    if (s->parentstyle && s->parentstyle != _sym_nothing)
        cpost(" parent style %s\n", s->parentstyle->name);
    long n = 0;
    symbol **names = nullptr;
    object_style_getinheritedattrs(s, &n, &names);
    for (long i = 0; names && i < n; i++) {
        if (object_attr_getinherited(s, names[i])) {
            cpost(" %s: <inherited>\n", names[i]->name);
            continue;
        }
        cpost("%s: style value:\n", names[i]->name);
        if (t_dictionary *sub = subdict(s->values, names[i]))
            dictionary_dump(sub, 1, 1);
    }
    if (names)
        sysmem_freeptr(names);
}

KIV_EXPORT symbol *style_getname(t_style *s) { return s ? s->name : nullptr; }
KIV_EXPORT symbol *style_getparentname(t_style *s) { return s ? s->parentstyle : nullptr; }
KIV_EXPORT long style_getmulti(t_style *s) { return s ? s->multi : 0; }
// Marks a style for style_savelibrary. Setting values does not do this, so code that edits a
// library style has to call it for the change to reach a file.
KIV_EXPORT void style_setmodified(t_style *s, long on)
{
    if (s)
        s->modified = on ? 1 : 0;
}

// The order matters. The tables and g_style_class have to stand before make_default and
// style_loadall, since both create styles through style_new and the loader stores them. If the
// class cannot be made, the tables stay null and tables_ready reports false.
KIV_EXPORT void style_initclass(void)
{
    if (g_style_class)
        return;
    syms();
    kivclass *c =
        class_new("style", nullptr, as_method(style_free), sizeof(t_style), nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(style_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(style_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(style_attrlookup), "style_attrlookup", ATOM_CANT, 0);
    class_addmethod(c, as_method(style_getparent_msg), "style_getparent", ATOM_CANT, 0);
    add_value_attr(c, "fontname", _sym_symbol);
    add_value_attr(c, "fontsize", _sym_float64);
    add_value_attr(c, "fontface", _sym_char);
    add_value_attr(c, "textjustification", _sym_char);
    add_value_attr(c, "centerjust", _sym_char);
    for (const char *key : kColourKeys) {
        add_value_attr(c, key, _sym_float64);
        class_attr_addattr_parse(c, gensym(key), "paint", _sym_long, 0, "1");
    }
    add_parent_attr(c, "parentstyle", 0x200);
    add_parent_attr(c, "style", 0);
    // Has to follow the loop that adds "bgfillcolor" as a plain colour attribute; this lets it
    // hold a fill as well.
    class_attr_setfill(c, syms().bgfillcolor, 0);
    for (const char *key : kFontKeys)
        class_attr_setstyle(c, gensym(key));
    for (const char *key : kColourKeys)
        class_attr_setstyle(c, gensym(key));
    g_local = new std::map<LocalKey, t_style *>;
    g_factory = new std::map<std::string, t_style *>;
    g_ambergate = new std::map<std::string, t_style *>;
    class_register(_sym_nobox, c);
    g_style_class = c;
    g_default = make_default();
    filldemo_initclass();
    // Comes last: the files turn into styles and go into the tables, so both must be ready.
    style_loadall();
}
