// Style-aware attributes and the per-object inheritance flags. A class makes
// an attribute style-aware with class_attr_setstyle: its getter and setter
// become the style accessors, which keep the attribute's own accessors (as
// its "get" and "set" attribute-attributes when they are not the defaults).
// Every object of such a class that has a "style" attribute gets an
// inheritance table in its extension: attribute name -> an integer whose
// lowest bit says the attribute still inherits (other bits are left alone),
// and the object's own fill dictionaries. While an attribute inherits, its
// getter walks holders in passes: the object and its style chain, its
// patcher and the patcher's style chain, the default style; the first that
// holds the key answers. A style seen once in a walk is never walked again,
// so parent cycles end. Main thread only.

#include "jpatcherlib/styles/styleattr_internal.h"

#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/styles/style_internal.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/docfile.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jfill.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_views.h"
#include "kiv/filetypes.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/patcher_boxes.h"
#include "kiv/path.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include "core/internal/callcast.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <optional>
#include <unordered_map>
#include <vector>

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
    symbol *style_getparent = gensym("style_getparent");
    symbol *fontchanged = gensym("fontchanged");
    symbol *stylealias = gensym("stylealias");
    symbol *aliaslegacy = gensym("aliaslegacy");
    symbol *setlegacyonly = gensym("setlegacyonly");
    symbol *rgba = gensym("rgba");
    symbol *label = gensym("label");
    symbol *modernui = gensym("modernui");
    symbol *appversion = gensym("appversion");
    symbol *PD = gensym("#PD");
};

const Syms &syms()
{
    static const Syms s;
    return s;
}

// A value an inheriting attribute read from a style, kept until anything
// that decides the walk changes (a flag, a style's values, a table, a style
// name): every such change bumps the generation.
struct Cached {
    uint64_t generation;
    long n;
    atom v[4];
};

uint64_t g_generation = 1;
// The shared values' own count: a box's flags and style name are part of
// no other object's chain, so they leave it alone.
uint64_t g_shared_generation = 1;

// Values read from styles, shared by every object that reads the same
// attribute (so of one class) with the same style name under the same owner:
// what such a read finds past the object itself depends on nothing else
// while the object inherits the attribute under its own name. A patcher of
// 1,000 boxes of one style so walks the chain once. Kept, like each
// object's own cache, until any style, flag or style name changes
// (g_generation).
struct SharedKey {
    t_attr *attr;
    symbol *classname, *style;
    object *owner;
    bool operator==(const SharedKey &o) const
    {
        return attr == o.attr && classname == o.classname && style == o.style && owner == o.owner;
    }
};

struct SharedKeyHash {
    size_t operator()(const SharedKey &k) const
    {
        size_t h = std::hash<void *>()(k.attr);
        for (void *p : {(void *)k.classname, (void *)k.style, (void *)k.owner})
            h = h * 31 + std::hash<void *>()(p);
        return h;
    }
};

std::unordered_map<SharedKey, Cached, SharedKeyHash> &shared_cache()
{
    static std::unordered_map<SharedKey, Cached, SharedKeyHash> cache;
    return cache;
}

// The record of "inheritab": one flag word per style attribute of the
// object (bit 1: inherits), in a flat array (a box has a few tens at most,
// and every box made with a style makes one); the fill table (made on the
// first own fill) owns its dictionaries.
struct FlagEntry {
    symbol *name;
    long value;
};

struct t_inheritab {
    object ob;
    FlagEntry *flags;
    long nflags, capacity;
    t_hashtab *fills;
    std::unordered_map<symbol *, Cached> *cache;
};

kivclass *g_inheritab;

void inheritab_free(t_inheritab *x)
{
    sysmem_freeptr(x->flags);
    x->flags = nullptr;
    x->nflags = x->capacity = 0;
    if (x->fills)
        object_free(x->fills);
    x->fills = nullptr;
    delete x->cache;
    x->cache = nullptr;
}

t_inheritab *inheritab_new()
{
    if (!g_inheritab) {
        g_inheritab = class_new("inheritab", nullptr, as_method(inheritab_free),
                                sizeof(t_inheritab), nullptr, 0, 0);
        class_register(_sym_nobox, g_inheritab);
    }
    auto *x = (t_inheritab *)object_alloc(g_inheritab);
    if (x) {
        x->flags = nullptr;
        x->nflags = x->capacity = 0;
        x->fills = nullptr;
        x->cache = nullptr;
    }
    return x;
}

t_inheritab *table_of(void *x)
{
    object *table = nullptr;
    if (!x)
        return nullptr;
    if (object_obex_lookup(x, syms().inheritab, &table) == 0 && table)
        return (t_inheritab *)table;
    // A box's flags are made when first asked for, as they would have been
    // made when the box was: a patcher's boxes are mostly never asked while
    // it loads.
    t_jbox *b = jbox_cast((object *)x);
    if (!b || !(b->b_boxstate & JBOX_STATE_STYLEPENDING))
        return nullptr;
    b->b_boxstate &= ~JBOX_STATE_STYLEPENDING;
    object_style_initinheritance(x);
    if (object_obex_lookup(x, syms().inheritab, &table) != 0 || !table)
        return nullptr;
    return (t_inheritab *)table;
}

FlagEntry *flag_entry(t_inheritab *t, symbol *name)
{
    for (long i = 0; i < t->nflags; i++)
        if (t->flags[i].name == name)
            return t->flags + i;
    return nullptr;
}

// The entry of name, made (with no bit set) when there is none; null when
// memory runs out.
FlagEntry *flag_entry_make(t_inheritab *t, symbol *name)
{
    if (FlagEntry *e = flag_entry(t, name))
        return e;
    if (t->nflags == t->capacity) {
        const long more = t->capacity ? 2 * t->capacity : 8;
        auto *grown =
            (FlagEntry *)sysmem_resizeptr(t->flags, (t_ptr_size)(more * sizeof(FlagEntry)));
        if (!grown)
            return nullptr;
        t->flags = grown;
        t->capacity = more;
    }
    FlagEntry *e = t->flags + t->nflags++;
    e->name = name;
    e->value = 0;
    return e;
}

bool flag_of(t_inheritab *t, symbol *name)
{
    const FlagEntry *e = flag_entry(t, name);
    return e && (e->value & 1);
}

// The style keys of attributes, read once per attribute: the getter asks
// on every read of an inheriting attribute.
std::unordered_map<t_attr *, symbol *> &stylemap_cache()
{
    static std::unordered_map<t_attr *, symbol *> cache;
    return cache;
}

symbol *stylemap_of(t_attr *a)
{
    auto &cache = stylemap_cache();
    auto it = cache.find(a);
    if (it != cache.end())
        return it->second;
    long n = 0;
    atom *v = nullptr;
    symbol *key = nullptr;
    if (object_attr_get(a, syms().stylemap)) {
        object_attr_getvalueof(a, syms().stylemap, &n, &v);
        key = n > 0 ? atom_getsym(v) : nullptr;
        if (v)
            sysmem_freeptr(v);
    }
    if (key == _sym_nothing)
        key = nullptr;
    cache[a] = key;
    return key;
}

// Whether a style-aware attribute holds a fill, read once per attribute:
// every read and write of a style colour asks. A class that makes another
// of its attributes a fill forgets the answers (style_classchanged).
std::unordered_map<t_attr *, bool> &fill_cache()
{
    static std::unordered_map<t_attr *, bool> cache;
    return cache;
}

bool attr_isfill(void *x, t_attr *a)
{
    auto &cache = fill_cache();
    auto it = cache.find(a);
    if (it != cache.end())
        return it->second;
    const bool fill = object_attr_getfill(x, a->name) != 0;
    cache.emplace(a, fill);
    return fill;
}

// The own accessors, resolved once per attribute and direction.
struct Own {
    method get = nullptr, set = nullptr;
    bool got = false, setgot = false;
};

std::unordered_map<t_attr *, Own> &own_cache()
{
    static std::unordered_map<t_attr *, Own> cache;
    return cache;
}

method resolve_own(t_attr *a, bool getter)
{
    symbol *which = getter ? syms().get : syms().set;
    if (object_attr_get(a, which)) {
        long n = 0;
        atom *v = nullptr;
        object_attr_getvalueof(a, which, &n, &v);
        method m = n > 0 ? (method)atom_getobj(v) : nullptr;
        if (v)
            sysmem_freeptr(v);
        if (m)
            return m;
    }
    return (method)object_method(a, getter ? syms().get_default : syms().set_default);
}

bool same_values(long ca, const atom *a, long cb, const atom *b)
{
    if (ca != cb)
        return false;
    for (long i = 0; i < ca; i++)
        if (!atom_equal(a + i, b + i))
            return false;
    return true;
}

}  // namespace

// The style name a holder names: a style's parent, a box's extension
// entry, or the "style" attribute of anything else.
symbol *style_name_of(object *c)
{
    if (style_isstyle(c))
        return ((t_style *)c)->parentstyle;
    symbol *name = nullptr;
    if (object_obex_lookupsym(c, _sym_style, &name) == 0 && name)
        return name;
    if (!object_attr_get(c, _sym_style))
        return nullptr;
    return object_attr_getsym(c, _sym_style);
}

namespace {

bool holds(object *c, symbol *key, object *requester)
{
    if (style_isstyle(c))
        return style_holds((t_style *)c, key, requester);
    return !object_attr_getinherited(c, key);
}

long answer_from(object *h, symbol *key, symbol *name, object *requester, long *count, atom **atoms)
{
    if (style_isstyle(h))
        return style_getvalue((t_style *)h, key, name, object_classname(requester), count, atoms,
                              requester);
    if (object_attr_getfill(h, key))
        return object_style_getfilldict(h, key, count, atoms);
    auto *a = (t_attr *)object_attr_get(h, key);
    if (a && a->get == as_method(object_attr_style_get)) {
        method own = object_attr_ownaccessor(a, true);
        return own ? as_fn<attr_getter>(own)(h, a, count, atoms) : (long)KIV_ERR_GENERIC;
    }
    return object_attr_getvalueof(h, key, count, atoms);
}

// Hands atoms to a getter's caller: into its array when it gave one (at
// most its size), else in a new one.
long give_atoms(long n, const atom *v, long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc_array(n, count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    const long m = n < *count ? n : *count;
    std::copy(v, v + m, *atoms);
    *count = m;
    return 0;
}

// Keeps a value read from a style for the next read. Only whole values of
// at most four atoms that are no fill: what a style answers for a fill
// depends on the room the caller gives.
void remember(t_inheritab *t, object *o, t_attr *attr, symbol *key, const SharedKey *shared,
              long given, long n, const atom *v)
{
    symbol *name = attr->name;
    if (n < 1 || n > 4 || (given && n == given && n < 4) || attr_isfill(o, attr) ||
        (key != name && object_attr_getfill(o, key)))
        return;
    for (long i = 0; i < n; i++)
        if (atom_gettype(v + i) == ATOM_OBJ)
            return;
    if (!t->cache)
        t->cache = new std::unordered_map<symbol *, Cached>;
    Cached &c = (*t->cache)[name];
    c.generation = g_generation;
    c.n = n;
    std::copy(v, v + n, c.v);
    if (shared && key == name) {
        auto &table = shared_cache();
        if (table.size() > 4096)
            table.clear();  // keys of owners long gone pile up otherwise
        Cached &one = table[*shared];
        one = c;
        one.generation = g_shared_generation;
    }
}

// The style-aware attributes of each class, found once per class: every new
// box asks. A class that gets another style or fill attribute is asked again.
std::unordered_map<kivclass *, std::vector<symbol *>> &class_style_attrs()
{
    static std::unordered_map<kivclass *, std::vector<symbol *>> table;
    return table;
}

const std::vector<symbol *> &style_attrs_of(void *x)
{
    auto &table = class_style_attrs();
    kivclass *c = object_class(x);
    auto it = table.find(c);
    if (it != table.end())
        return it->second;
    std::vector<symbol *> &found = table[c];
    long n = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    for (long i = 0; names && i < n; i++)
        if (object_attr_isstyleattr(x, names[i]))
            found.push_back(names[i]);
    if (names)
        sysmem_freeptr(names);
    return found;
}

// ---- "style" and "parentstyle" ----

long style_attr_get(void *x, t_attr *, long *count, atom **atoms)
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

}  // namespace

// Choosing a style that exists drops the object's overrides; choosing one
// that does not, or none, keeps them.
void object_style_reinherit(object *x, symbol *name)
{
    if (!style_lookup(x, name))
        return;
    long n = 0;
    symbol **names = nullptr;
    object_style_getinheritedattrs(x, &n, &names);
    for (long i = 0; names && i < n; i++)
        object_attr_setinherited(x, names[i], 1, 1);
    if (names)
        sysmem_freeptr(names);
}

namespace {

void redraw_boxes(object *patcher)
{
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        jbox_redraw((t_jbox *)b);
}

long style_attr_set(void *x, t_attr *, long count, atom *atoms)
{
    symbol *name = count > 0 && atoms ? atom_getsym(atoms) : _sym_nothing;
    if (!name)
        name = _sym_nothing;
    object_obex_storesym(x, _sym_style, name);
    style_objectchanged(x);
    object_style_reinherit((object *)x, name);
    object_attr_setinherited(x, _sym_style, 0, 1);
    if (object_classname(x) == _sym_jpatcher) {
        redraw_boxes((object *)x);
        jpatcher_notifyalllineschanged((object *)x);
    } else if (jbox_isbox((object *)x)) {
        // What the box inherits has changed with its style.
        jbox_redraw((t_jbox *)x);
    }
    return 0;
}

long parentstyle_get(void *x, t_attr *, long *count, atom **atoms)
{
    symbol *name = style_name_of((object *)x);
    symbol *answer = _sym_nothing;
    if (name && name != _sym_nothing) {
        t_style *s = style_lookup((object *)x, name);
        answer = s ? s->parentstyle : name;
    }
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setsym(*atoms, answer ? answer : _sym_nothing);
    *count = 1;
    return 0;
}

object *add_style_attribute(kivclass *c)
{
    t_attr *a = attribute_new("style", _sym_symbol, 0, as_method(style_attr_get),
                              as_method(style_attr_set));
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

void add_parentstyle_attribute(kivclass *c)
{
    t_attr *a =
        attribute_new("parentstyle", _sym_symbol, 0x302, as_method(parentstyle_get), nullptr);
    if (!a || class_addattr(c, (object *)a) != 0)
        return;
    class_attr_addattr_format(c, syms().parentstyle, "category", _sym_symbol, 0, "s",
                              gensym_tr("Appearance"));
    class_attr_addattr_parse(c, syms().parentstyle, "paint", _sym_long, 0, "1");
    class_attr_addattr_format(c, syms().parentstyle, "label", _sym_symbol, 0, "s",
                              gensym_tr("Parent Style"));
}

// ---- Messages ----

symbol *attr_attr_sym(object *x, symbol *name, symbol *which)
{
    GotAtoms v;
    if (object_attr_attr_getvalueof(x, name, which, &v.n, &v.v) != 0 || v.n < 1)
        return nullptr;
    return atom_gettype(v.v) == ATOM_SYM ? atom_getsym(v.v) : nullptr;
}

// The colour attributes of one box, as two lines: names, then labels.
// Lines grow as needed, so no box has too many colours to list.
void box_colour_lines(object *box, std::string &names, std::string &labels)
{
    symbol *cls = object_classname(box);
    names = labels = cls ? cls->name : "";
    long n = 0;
    symbol **attrs = nullptr;
    object_attr_getnames(box, &n, &attrs);
    std::vector<symbol *> sorted(attrs, attrs + (attrs ? n : 0));
    if (attrs)
        sysmem_freeptr(attrs);
    std::sort(sorted.begin(), sorted.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    for (symbol *name : sorted) {
        if (attr_attr_sym(box, name, _sym_style) != syms().rgba)
            continue;
        symbol *label = attr_attr_sym(box, name, syms().label);
        names += std::string(",") + name->name;
        labels += std::string(",") + (label ? label->name : "");
    }
    names += "\n";
    labels += "\n";
}

// A file "dumpcolors" wrote: lines of a class name and its colour
// attributes (or their labels) apart by commas, and nothing else.
long is_colour_list(object *, const char *content, long size)
{
    bool comma = false;
    for (long i = 0; i < size; i++) {
        unsigned char c = (unsigned char)content[i];
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t')
            return 0;
        comma = comma || c == ',';
    }
    return comma || size == 0;
}

// Writes the text under the writers' rule: inside the document's folder (the
// default folder for a patcher from none), never through a link, and over
// no file but an earlier list; false after its console line.
bool write_colour_list(object *x, const char *name, const std::string &text)
{
    static const char *const kSuffixes[] = {".txt", ".csv", nullptr};
    return docfile_write(x, name, 0, "colour list", kSuffixes, is_colour_list, text.data(),
                         (long)text.size(), nullptr, 0) == 0;
}

void style_dumpcolors(object *x, symbol *file)
{
    object *patcher = object_classname(x) == _sym_jpatcher ? x : jbox_get_patcher(x);
    std::string text;
    for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
         b = jbox_get_nextobject(b)) {
        std::string names, labels;
        box_colour_lines(jbox_get_object(b) ? jbox_get_object(b) : b, names, labels);
        text += names + labels;
    }
    if (file && file != _sym_nothing) {
        if (!style_safefilename(file->name))
            object_error(x, "dumpcolors: cannot write %s", file->name);
        else if (write_colour_list(x, file->name, text))
            return;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        post("%s", text.substr(start, end - start).c_str());
        start = end + 1;
    }
}

void style_dumpstyle(object *x)
{
    symbol *name = style_name_of(x);
    if (t_style *s = name && name != _sym_nothing ? style_lookup(x, name) : nullptr)
        style_dump(s);
}

void *object_style_attrlookup(object *x, symbol *name)
{
    if (object_attr_getinherited(x, name)) {
        symbol *style = style_name_of(x);
        return style && style != _sym_nothing ? style_lookup(x, style) : nullptr;
    }
    return object_attr_get(x, name) ? x : nullptr;
}

long box_style_getparent(object *x, object *, object **out)
{
    object *p = nullptr;
    if (object_obex_lookup(x, _sym_pound_P, &p) != 0 || !p) {
        if (out)
            *out = nullptr;
        return -1;
    }
    if (out)
        *out = p;
    return 0;
}

long patcher_style_getparent(object *, object *, object **out)
{
    if (out)
        *out = (object *)style_getdefault();
    return 0;
}

long add_messages(kivclass *c, method getparent)
{
    class_addmethod(c, as_method(style_dumpcolors), "dumpcolors", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(style_dumpstyle), "dumpstyle", 0);
    class_addmethod(c, as_method(object_style_attrlookup), "style_attrlookup", ATOM_CANT, 0);
    return class_addmethod(c, getparent, "style_getparent", ATOM_CANT, 0);
}

// ---- The alias attributes ----

long alias_get(void *x, t_attr *a, long *count, atom **atoms)
{
    symbol *target = object_attr_getsym(a, syms().stylealias);
    return target ? object_attr_getvalueof(x, target, count, atoms) : (long)KIV_ERR_GENERIC;
}

long alias_set(void *x, t_attr *a, long count, atom *atoms)
{
    symbol *target = object_attr_getsym(a, syms().stylealias);
    if (!target)
        return 0;
    if (object_attr_getlong(a, syms().aliaslegacy) &&
        object_attr_getlong(a, syms().setlegacyonly) && style_modernui())
        return 0;
    return object_attr_setvalueof(x, target, count, atoms);
}

}  // namespace

// ---- Shared with the style module and the fills ----

t_hashtab *object_style_filltable(void *x)
{
    t_inheritab *t = table_of(x);
    if (t && !t->fills)
        t->fills = hashtab_new(3);
    return t ? t->fills : nullptr;
}

void style_walkchanged(void)
{
    ++g_generation;
    ++g_shared_generation;
}

// A change of x's own flags or style name: a patcher's or a style's is part
// of other objects' chains, a box's only of its own.
void style_objectchanged(void *x)
{
    if (style_isstyle(x) || object_classname(x) == _sym_jpatcher)
        style_walkchanged();
    else
        ++g_generation;
}

void style_classchanged(kivclass *c)
{
    class_style_attrs().erase(c);
    fill_cache().clear();
}

method object_attr_ownaccessor(t_attr *a, bool getter)
{
    Own &own = own_cache()[a];
    if (getter && !own.got) {
        own.get = resolve_own(a, true);
        own.got = true;
    } else if (!getter && !own.setgot) {
        own.set = resolve_own(a, false);
        own.setgot = true;
    }
    return getter ? own.get : own.set;
}

// Made style-aware a second time, the attribute already has the style
// accessors: keeping those as its own would have them call themselves.
void class_attr_keepaccessor(kivclass *c, t_attr *a, bool getter)
{
    symbol *which = getter ? syms().get : syms().set;
    own_cache().erase(a);
    if (class_attr_attr_get(c, a->name, which) || object_method(a, syms().get_filterset))
        return;
    method current = getter ? a->get : a->set;
    method plain = (method)object_method(a, getter ? syms().get_default : syms().set_default);
    method style = getter ? as_method(object_attr_style_get) : as_method(object_attr_style_set);
    if (!current || current == plain || current == style)
        return;
    atom v;
    atom_setobj(&v, (void *)current);
    class_attr_addattr_atoms(c, a->name, which->name, _sym_pointer, 0, 1, &v);
}

bool style_modernui(void)
{
    object *pd = syms().PD->thing;
    if (!pd || pd->magic != OBJECT_MAGIC || object_classname(pd) != _sym_dictionary)
        return true;
    object *app = nullptr;
    int64_t modern = 0;
    return dictionary_getdictionary((t_dictionary *)pd, syms().appversion, &app) == 0 && app &&
           dictionary_getlong((t_dictionary *)app, syms().modernui, &modern) == 0 && modern;
}

// ---- The accessors ----

KIV_EXPORT long object_attr_style_get(void *x, t_attr *attr, long *count, atom **atoms)
{
    if (!x || !attr)
        return KIV_ERR_GENERIC;
    auto *o = (object *)x;
    symbol *name = attr->name;
    symbol *key = name;
    std::optional<SharedKey> shared;
    t_inheritab *table = table_of(o);
    const bool inherited = table ? flag_of(table, name) : object_attr_getinherited(o, name) != 0;
    if (inherited) {
        if (table && table->cache) {
            auto it = table->cache->find(name);
            if (it != table->cache->end() && it->second.generation == g_generation)
                return give_atoms(it->second.n, it->second.v, count, atoms);
        }
        if (symbol *mapped = stylemap_of(attr))
            key = mapped;
        if (table && key == name) {
            symbol *style = style_name_of(o);
            shared = SharedKey{attr, object_classname(o), style ? style : _sym_nothing,
                               style_getowner(o)};
            auto &cache = shared_cache();
            auto it = cache.find(*shared);
            if (it != cache.end() && it->second.generation == g_shared_generation)
                return give_atoms(it->second.n, it->second.v, count, atoms);
        }
    }
    const long given = atoms && *atoms ? *count : 0;
    // Styles already walked in this read; a holder met again holds nothing
    // new, so meeting one ends the pass (and a cycle of parents with it).
    object *seen[16];
    std::vector<object *> more;
    size_t nseen = 0;
    auto visited = [&](object *s) {
        for (size_t i = 0; i < nseen && i < 16; i++)
            if (seen[i] == s)
                return true;
        return std::find(more.begin(), more.end(), s) != more.end();
    };
    auto visit = [&](object *s) {
        if (nseen < 16)
            seen[nseen++] = s;
        else
            more.push_back(s);
    };
    object *r = o, *c = o;
    for (;;) {
        while (c) {
            if (object_attr_get(c, key) && holds(c, key, o)) {
                const long err = answer_from(c, key, name, o, count, atoms);
                if (err == 0 && inherited && table && style_isstyle(c))
                    remember(table, o, attr, key, shared ? &*shared : nullptr, given, *count,
                             *atoms);
                return err;
            }
            symbol *style = style_name_of(c);
            if (!style || style == _sym_nothing)
                break;
            object *next = (object *)style_lookup(c, style);
            if (!next || visited(next))
                break;
            visit(next);
            c = next;
        }
        object *parent = nullptr;
        if (!zgetfn(r, syms().style_getparent))
            return -1;
        long err = (long)(intptr_t)object_method(r, syms().style_getparent, o, &parent);
        if (err)
            return err;
        if (!parent || (style_isstyle(parent) && visited(parent)))
            return -1;
        if (style_isstyle(parent))
            visit(parent);
        r = c = parent;
    }
}

KIV_EXPORT long object_attr_style_set(void *x, t_attr *attr, long count, atom *atoms)
{
    if (!x || !attr)
        return 0;
    if (attr_isfill(x, attr)) {
        object_attr_fill_set(x, attr->name, count, atoms);
        return 0;
    }
    method own = object_attr_ownaccessor(attr, false);
    if (!own)
        return 0;
    // Writing what the attribute already gives keeps it inheriting; any
    // other value becomes the object's own.
    bool clear = false;
    if (object_attr_getinherited(x, attr->name)) {
        GotAtoms now;
        object_attr_style_get(x, attr, &now.n, &now.v);
        clear = !same_values(count, atoms, now.n, now.v);
    }
    // The value is the object's own before its setter runs: a setter that
    // reads the attribute back (a font change measuring the text in the new
    // font) must see the value it stores, not the style's.
    if (clear)
        object_attr_setinherited(x, attr->name, 0, 0);
    as_fn<attr_setter>(own)(x, attr, count, atoms);
    return 0;
}

// ---- Class side ----

KIV_EXPORT long class_addstyleattr(kivclass *c)
{
    if (!c)
        return KIV_ERR_GENERIC;
    add_style_attribute(c);
    add_parentstyle_attribute(c);
    // A patcher's chain goes on to the default style, a box's to its patcher.
    const bool patcher = c->name == _sym_jpatcher;
    return add_messages(c, patcher ? as_method(patcher_style_getparent)
                                   : as_method(box_style_getparent));
}

KIV_EXPORT object *class_attr_setstyle(kivclass *c, symbol *name)
{
    auto *a = c && name ? (t_attr *)class_attr_get(c, name) : nullptr;
    if (!a)
        return nullptr;
    style_classchanged(c);
    class_attr_keepaccessor(c, a, true);
    class_attr_keepaccessor(c, a, false);
    object_method(a, syms().setmethod, syms().get, as_method(object_attr_style_get));
    object_method(a, syms().setmethod, syms().set, as_method(object_attr_style_set));
    class_attr_addattr_parse(c, name, "paint", _sym_long, 0, "1");
    if (!class_attr_attr_get(c, name, _sym_save))
        class_attr_addattr_parse(c, name, "save", _sym_long, 0, "1");
    if (object *style = class_attr_get(c, _sym_style))
        return style;
    class_addstyleattr(c);
    return class_attr_get(c, _sym_style);
}

KIV_EXPORT long class_attr_stylemap(kivclass *c, symbol *name, symbol *key)
{
    if (!c || !name || !key || !class_attr_get(c, name))
        return KIV_ERR_GENERIC;
    atom k;
    atom_setsym(&k, key);
    class_attr_addattr_atoms(c, name, "stylemap", _sym_symbol, 0, 1, &k);
    stylemap_cache().erase((t_attr *)class_attr_get(c, name));
    auto *map = (t_hashtab *)class_extra_lookup(c, syms().stylemaptab);
    if (!map) {
        map = hashtab_new(0);
        hashtab_readonly(map, 1);
        class_extra_store(c, syms().stylemaptab, (object *)map);
    }
    // One attribute carries a key: a second mapping replaces the first.
    return hashtab_storesym(map, key, name);
}

KIV_EXPORT long class_attr_style_alias(kivclass *c, const char *alias, const char *target,
                                       long legacy)
{
    if (!c || !alias || !target)
        return KIV_ERR_GENERIC;
    t_attr *a = attribute_new(alias, _sym_atom, 0, as_method(alias_get), as_method(alias_set));
    if (!a || class_addattr(c, (object *)a) != 0)
        return KIV_ERR_GENERIC;
    atom t;
    atom_setsym(&t, gensym(target));
    class_attr_addattr_atoms(c, gensym(alias), "stylealias", _sym_symbol, 0, 1, &t);
    if (legacy)
        class_attr_addattr_parse(c, gensym(alias), "aliaslegacy", _sym_long, 0, "1");
    return 0;
}

// ---- Object side ----

KIV_EXPORT long object_attr_getinherited(void *x, symbol *name)
{
    if (t_inheritab *t = table_of(x))
        return flag_of(t, name);
    if (object_attr_attr_get(x, name, syms().defaultattr))
        return (long)(intptr_t)object_method(x, syms().defaultattr, name) != 0;
    return 0;
}

KIV_EXPORT long object_attr_setinherited(void *x, symbol *name, long inherited, long notify)
{
    if (!x || !name)
        return KIV_ERR_GENERIC;
    style_objectchanged(x);
    if (t_inheritab *t = table_of(x)) {
        if (FlagEntry *e = flag_entry_make(t, name))
            e->value = inherited ? (e->value | 1) : (e->value & ~1L);
    } else if (object_attr_attr_get(x, name, syms().defaultattr)) {
        object_method(x, syms().setdefaultattr, name, (void *)(intptr_t)(inherited ? 1 : 0),
                      (void *)(intptr_t)notify);
    }
    if (notify)
        object_notify(x, _sym_attr_modified, object_attr_get(x, name));
    return 0;
}

KIV_EXPORT long object_attr_isstyleattr(void *x, symbol *name)
{
    if (!x || !name || name == _sym_style || name == syms().parentstyle)
        return 0;
    auto *a = (t_attr *)object_attr_get(x, name);
    if (!a)
        return 0;
    if (a->get == as_method(object_attr_style_get))
        return 1;
    const size_t len = std::strlen(name->name);
    const size_t tail = std::strlen("_dictionary");
    return len > tail && std::strcmp(name->name + len - tail, "_dictionary") == 0 &&
           a->get == as_method(object_attr_filldictattr_get);
}

KIV_EXPORT symbol *object_attr_attrname_forstylemap(void *x, symbol *key)
{
    auto *map = x ? (t_hashtab *)class_extra_lookup(object_class(x), syms().stylemaptab) : nullptr;
    symbol *name = nullptr;
    if (map && hashtab_lookupsym(map, key, &name) == 0 && name)
        return name;
    return key;
}

KIV_EXPORT symbol *object_attr_stylemapname(void *x, symbol *name)
{
    auto *a = x && name ? (t_attr *)object_attr_get(x, name) : nullptr;
    return a ? stylemap_of(a) : nullptr;
}

KIV_EXPORT long object_style_hasinheritab(void *x) { return table_of(x) != nullptr; }

KIV_EXPORT void object_style_initinheritance(void *x)
{
    if (!x || !object_attr_get(x, _sym_style))
        return;
    t_inheritab *table = inheritab_new();
    if (!table || object_obex_store(x, syms().inheritab, (object *)table) != 0) {
        if (table)
            object_free(table);
        return;
    }
    for (symbol *name : style_attrs_of(x))
        if (FlagEntry *e = flag_entry_make(table, name))
            e->value = 1;
}

KIV_EXPORT void jpatcher_style_init(object *patcher)
{
    if (!patcher)
        return;
    object_attr_setsym(patcher, _sym_style, _sym_nothing);
    object_style_initinheritance(patcher);
}

KIV_EXPORT void object_style_getinheritedattrs(void *x, long *count, symbol ***names)
{
    *count = 0;
    *names = nullptr;
    t_inheritab *t = table_of(x);
    if (!t || t->nflags == 0)
        return;
    auto *keys = (symbol **)sysmem_newptr((t_ptr_size)(t->nflags * sizeof(symbol *)));
    if (!keys)
        return;
    for (long i = 0; i < t->nflags; i++)
        keys[i] = t->flags[i].name;
    const long n = t->nflags;
    std::sort(keys, keys + n,
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    *count = n;
    *names = keys;
}

namespace {

template <class Fn> bool every_name(void *x, Fn fn)
{
    long n = 0;
    symbol **names = nullptr;
    object_style_getinheritedattrs(x, &n, &names);
    bool all = true;
    for (long i = 0; all && names && i < n; i++)
        all = fn(names[i]);
    if (names)
        sysmem_freeptr(names);
    return all;
}

bool own_value(void *x, symbol *name, GotAtoms &out)
{
    return object_attr_getvalueof(x, name, &out.n, &out.v) == 0;
}

}  // namespace

KIV_EXPORT long object_style_allinherited(void *x)
{
    if (!table_of(x))
        return 0;
    return every_name(x, [&](symbol *name) {
        return name == _sym_style || name == syms().parentstyle ||
               object_attr_getinherited(x, name);
    });
}

KIV_EXPORT long object_style_hasoverrides(void *x)
{
    symbol *style = x ? style_name_of((object *)x) : nullptr;
    if (!style || style == _sym_nothing)
        return 0;
    return !every_name(
        x, [&](symbol *name) { return name == _sym_style || object_attr_getinherited(x, name); });
}

KIV_EXPORT long object_attr_equalsstyle(void *x, symbol *name)
{
    if (object_attr_getinherited(x, name))
        return 1;
    GotAtoms own, chain;
    own_value(x, name, own);
    object_attr_setinherited(x, name, 1, 0);
    own_value(x, name, chain);
    object_attr_setinherited(x, name, 0, 0);
    return same_values(own.n, own.v, chain.n, chain.v);
}

KIV_EXPORT long style_objects_agree(long count, object **objects)
{
    if (count < 1 || !objects || !objects[0])
        return 1;
    object *first = objects[0];
    return every_name(first, [&](symbol *name) {
        const long inherited = object_attr_getinherited(first, name);
        GotAtoms mine;
        if (!inherited && !own_value(first, name, mine))
            return false;
        for (long i = 1; i < count; i++) {
            if (object_attr_getinherited(objects[i], name) != inherited)
                return false;
            if (inherited)
                continue;
            GotAtoms theirs;
            own_value(objects[i], name, theirs);
            if (!same_values(mine.n, mine.v, theirs.n, theirs.v))
                return false;
        }
        return true;
    });
}

KIV_EXPORT void attr_dictionary_process_style(void *x, t_dictionary *d)
{
    if (x && d && object_attr_get(x, _sym_style) && dictionary_hasentry(d, _sym_style))
        dictionary_getattribute(d, _sym_style, _sym_style, x);
}

KIV_EXPORT void style_patcherattrchanged(object *patcher, symbol *name)
{
    const bool font = name && (name == gensym("textjustification") || name == _sym_fontface ||
                               name == _sym_fontsize || name == _sym_fontname);
    for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
         b = jbox_get_nextobject(b)) {
        object *o = jbox_get_object(b) ? jbox_get_object(b) : b;
        if (font && zgetfn(o, syms().fontchanged))
            object_method(o, syms().fontchanged, name);
        jbox_redraw((t_jbox *)b);
    }
}

namespace {

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_jpatcher_hooks.box_initstyle = [](object *box) {
        if (t_jbox *b = jbox_cast(box))
            b->b_boxstate |= JBOX_STATE_STYLEPENDING;
        else
            object_style_initinheritance(box);
    };
    g_jpatcher_hooks.patcher_initstyle = [](object *patcher) { jpatcher_style_init(patcher); };
    g_jpatcher_hooks.patcher_dropstyles = [](object *patcher) {
        style_pasterenames_clear(patcher);
        style_dropowner(patcher);
    };
    g_jpatcher_hooks.attr_isinherited = [](object *x, symbol *name) {
        // A box with no style has nothing to save under "style".
        if (name == _sym_style) {
            symbol *style = style_name_of(x);
            if (!style || style == _sym_nothing)
                return true;
        }
        return object_attr_getinherited(x, name) != 0;
    };
    return true;
}();

}  // namespace
