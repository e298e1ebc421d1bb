// The patcher dictionary: the writer appends { "patcher": P } with P's keys
// in one fixed order (the JSON writer keeps insertion order, so a document
// read and written back gives the same text), the reader turns P into the
// patcher's settings, and the paste makes the boxes and then the cords of
// P, mapping the ids of pasted boxes whose id was taken. Main thread only.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "core/internal/methodtable.h"
#include "core/internal/files.h"
#include "core/internal/layerhooks.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_services.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_file.h"
#include "kiv/class.h"
#include "kiv/classfilename.h"
#include "kiv/patcher.h"
#include "kiv/path.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <cstdio>
#include <vector>

namespace {

struct Version {
    long major, minor, revision;
};

Version running_version()
{
    Version v = {7, 0, 1};
#ifdef KIV_VERSION_TEXT
    sscanf(KIV_VERSION_TEXT, "%ld.%ld.%ld", &v.major, &v.minor, &v.revision);
#endif
    return v;
}

symbol *key(const char *name) { return gensym(name); }

void put_rect(t_dictionary *d, const char *name, const double *v, long n)
{
    atom a[4];
    for (long i = 0; i < n; i++)
        atom_setfloat(a + i, v[i]);
    dictionary_appendatoms(d, key(name), n, a);
}

void put_sym_if(t_dictionary *d, const char *name, symbol *s)
{
    if (s && s != _sym_nothing)
        dictionary_appendsym(d, key(name), s);
}

t_dictionary *appversion_dictionary(const Version &v, bool modern, const char *arch)
{
    t_dictionary *a = dictionary_new();
    dictionary_appendlong(a, key("major"), v.major);
    dictionary_appendlong(a, key("minor"), v.minor);
    dictionary_appendlong(a, key("revision"), v.revision);
    dictionary_appendsym(a, key("architecture"), key(arch));
    if (modern)
        dictionary_appendlong(a, key("modernui"), 1);
    return a;
}

// Writes "boxes" from the back of the box list to the front and "lines" from
// the oldest cord to the newest, which is the order the reader makes them
// in, so a document read and written back is unchanged.
void put_objects(t_dictionary *d, symbol *name, t_linklist *list, symbol *wrapper, bool oldest_last,
                 long marked_only, uint64_t mask)
{
    std::vector<atom> elements;
    std::vector<object *> items = jpatcher_items(list);
    const long n = (long)items.size();
    elements.reserve((size_t)n);
    for (long k = 0; k < n; k++) {
        object *o = items[(size_t)(oldest_last ? n - 1 - k : k)];
        if (!o || (!jbox_isbox(o) && !jpatchline_cast(o)))
            continue;
        if (marked_only) {
            t_jbox *b = jbox_cast(o);
            if (b && !(b->b_tempmarks & mask))
                continue;
            jpatchline_record *l = jpatchline_cast(o);
            if (l && !l->marked)
                continue;
        }
        t_dictionary *inner = dictionary_new();
        object_method(o, _sym_appendtodictionary, inner);
        t_dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, wrapper, &inner->ob);
        atom a;
        atom_setobj(&a, outer);
        elements.push_back(a);
    }
    dictionary_appendatoms(d, name, (long)elements.size(), elements.data());
}

// The patcher's own saved keys, in the order the writer puts them (a
// document read and written back keeps its text). `save` says when a key
// is written; rows with `load` are read back by the one loop of the reader,
// the others (fonts, style, global name) by code that must order them.
enum class Type { chr, lng, dbl, sym, nums };
enum class Save {
    never,    // read only
    always,   // the field's value
    nonzero,  // only a value other than 0 (for numbers: any of them)
    zero,     // only 0, which differs from the default 1
    named,    // only a symbol other than "" (and none)
    flagged,  // only when the char at `flag` is set
    twoone,   // a flag written 2 for on, 1 for off; read on only for 2
    custom,   // by `write`
};
constexpr unsigned kLoad = 1;   // read back by the reader's loop
constexpr unsigned kReset = 2;  // absent, the field takes `fallback` (else it keeps its value)
constexpr unsigned kBool = 4;   // read as 0 or 1, written as 1
constexpr unsigned kExact = 8;  // numbers: read only when exactly `count` are given

struct SavedKey {
    const char *name;
    Type type;
    long offset;  // in jpatcher_record; -1: none
    long count;   // numbers
    Save save;
    unsigned flags;
    long fallback = 0;
    long flag = -1;  // Save::flagged, and set by a read of the key
    void (*write)(jpatcher_record *, t_dictionary *) = nullptr;
};

void write_fileversion(jpatcher_record *, t_dictionary *P)
{
    dictionary_appendlong(P, key("fileversion"), 1);
}

void write_appversion(jpatcher_record *, t_dictionary *P)
{
    dictionary_appenddictionary(P, jpatcher_syms().appversion,
                                &appversion_dictionary(running_version(), true, "x64")->ob);
}

// "rect" while the window has no open rectangle of its own.
void write_rect(jpatcher_record *p, t_dictionary *P)
{
    const t_rect &o = p->openrect;
    if ((o.x == 0 && o.y == 0) || (o.width == 0 && o.height == 0))
        put_rect(P, "rect", &p->rect.x, 4);
}

// The fonts as the patcher shows them: while they inherit, what its style
// chain gives, which reads back as inheriting again.
void write_fontsize(jpatcher_record *p, t_dictionary *P)
{
    dictionary_appendfloat(P, _sym_default_fontsize, object_attr_getfloat(&p->ob, _sym_fontsize));
}

void write_fontface(jpatcher_record *p, t_dictionary *P)
{
    dictionary_appendlong(P, _sym_default_fontface, object_attr_getlong(&p->ob, _sym_fontface));
}

void write_fontname(jpatcher_record *p, t_dictionary *P)
{
    symbol *font = object_attr_getsym(&p->ob, _sym_fontname);
    dictionary_appendsym(P, _sym_default_fontname, font ? font : p->fontname);
}

// The patcher's style, then its local styles and its own style colours.
void write_style(jpatcher_record *p, t_dictionary *P)
{
    symbol *style = object_attr_getsym(&p->ob, _sym_style);
    dictionary_appendsym(P, _sym_style, style ? style : _sym_nothing);
    jpatcher_stylestodictionary(&p->ob, P);
    if (g_jpatcher_hooks.patcher_stylecolorstodictionary)
        g_jpatcher_hooks.patcher_stylecolorstodictionary(&p->ob, P);
}

#define AT(f) (long)offsetof(jpatcher_record, f)

const SavedKey kSavedKeys[] = {
    {"fileversion", Type::lng, AT(fileversion), 1, Save::custom, kLoad | kReset, 0, -1,
     write_fileversion},
    {"appversion", Type::lng, -1, 1, Save::custom, 0, 0, -1, write_appversion},
    {"rect", Type::nums, AT(rect), 4, Save::custom, kLoad, 0, -1, write_rect},
    {"defrect", Type::nums, AT(rect), 4, Save::never, kLoad},
    {"openrect", Type::nums, AT(openrect), 4, Save::nonzero, kLoad},
    {"bgcolor", Type::nums, AT(locked_bgcolor), 4, Save::flagged, kLoad, 0, AT(bgcolor_set)},
    {"editing_bgcolor", Type::nums, AT(editing_bgcolor), 4, Save::flagged, kLoad, 0,
     AT(editing_bgcolor_set)},
    {"bglocked", Type::chr, AT(bglocked), 1, Save::always, kLoad},
    {"openinpresentation", Type::chr, AT(openinpresentation), 1, Save::always, kLoad},
    {"default_fontsize", Type::dbl, -1, 1, Save::custom, 0, 0, -1, write_fontsize},
    {"default_fontface", Type::lng, -1, 1, Save::custom, 0, 0, -1, write_fontface},
    {"default_fontname", Type::sym, -1, 1, Save::custom, 0, 0, -1, write_fontname},
    {"gridonopen", Type::chr, AT(gridonopen), 1, Save::twoone, kLoad},
    {"gridsize", Type::nums, AT(gridsize), 2, Save::always, kLoad | kExact},
    {"gridsnaponopen", Type::chr, AT(gridsnaponopen), 1, Save::twoone, kLoad},
    {"objectsnaponopen", Type::lng, AT(objectsnaponopen), 1, Save::always, kLoad},
    {"statusbarvisible", Type::lng, AT(statusbarvisible), 1, Save::always, kLoad},
    {"toolbarvisible", Type::lng, AT(toolbarvisible), 1, Save::always, kLoad},
    {"lefttoolbarpinned", Type::lng, AT(toolbarpins[0]), 1, Save::always, kLoad},
    {"toptoolbarpinned", Type::lng, AT(toolbarpins[1]), 1, Save::always, kLoad},
    {"righttoolbarpinned", Type::lng, AT(toolbarpins[2]), 1, Save::always, kLoad},
    {"bottomtoolbarpinned", Type::lng, AT(toolbarpins[3]), 1, Save::always, kLoad},
    {"toolbars_unpinned_last_save", Type::lng, AT(toolbars_unpinned_last_save), 1, Save::always,
     kLoad},
    {"tallnewobj", Type::lng, AT(tallnewobj), 1, Save::always, kLoad},
    {"boxanimatetime", Type::lng, AT(boxanimatetime), 1, Save::always, kLoad},
    {"enablehscroll", Type::lng, AT(enablehscroll), 1, Save::always, kLoad},
    {"enablevscroll", Type::lng, AT(enablevscroll), 1, Save::always, kLoad},
    {"devicewidth", Type::dbl, AT(devicewidth), 1, Save::always, kLoad},
    // written only when set, so other documents stay as they were
    {"lockededit", Type::chr, AT(lockededit), 1, Save::nonzero, kLoad},
    {"description", Type::sym, AT(description), 1, Save::always, kLoad},
    {"digest", Type::sym, AT(digest), 1, Save::always, kLoad},
    {"tags", Type::sym, AT(tags), 1, Save::always, kLoad},
    {"style", Type::sym, -1, 1, Save::custom, 0, 0, -1, write_style},
    {"subpatcher_template", Type::sym, AT(subpatcher_template), 1, Save::always, kLoad},
    {"showrootpatcherontab", Type::lng, AT(showrootpatcherontab), 1, Save::zero, kLoad},
    {"workspacedisabled", Type::lng, AT(workspacedisabled), 1, Save::nonzero, kLoad | kBool},
    {"isolateaudio", Type::lng, AT(isolateaudio), 1, Save::nonzero, kLoad | kBool},
    {"globalpatchername", Type::sym, AT(globalpatchername), 1, Save::named, 0},
    {"defaultfocusbox", Type::sym, AT(defaultfocusbox), 1, Save::named, kLoad},
    {"title", Type::sym, AT(title), 1, Save::named, kLoad},
    {"name", Type::sym, AT(name), 1, Save::never, kLoad},
    {"filename", Type::sym, AT(filename), 1, Save::never, kLoad},
};

#undef AT

template <typename T> T &field(jpatcher_record *p, const SavedKey &k)
{
    return *(T *)((char *)p + k.offset);
}

long long_of(jpatcher_record *p, const SavedKey &k)
{
    return k.type == Type::chr ? field<char>(p, k) : field<long>(p, k);
}

void save_key(jpatcher_record *p, t_dictionary *P, const SavedKey &k)
{
    if (k.save == Save::never)
        return;
    if (k.save == Save::custom) {
        k.write(p, P);
        return;
    }
    if (k.save == Save::flagged && !*((char *)p + k.flag))
        return;
    switch (k.type) {
    case Type::chr:
    case Type::lng: {
        long v = long_of(p, k);
        if ((k.save == Save::nonzero && v == 0) || (k.save == Save::zero && v != 0))
            return;
        if (k.save == Save::twoone)
            v = v ? 2 : 1;
        dictionary_appendlong(P, key(k.name), (k.flags & kBool) ? 1 : v);
        return;
    }
    case Type::dbl:
        dictionary_appendfloat(P, key(k.name), field<double>(p, k));
        return;
    case Type::sym: {
        symbol *s = field<symbol *>(p, k);
        if (k.save == Save::named)
            put_sym_if(P, k.name, s);
        else
            dictionary_appendsym(P, key(k.name), s);
        return;
    }
    case Type::nums: {
        const double *v = &field<double>(p, k);
        if (k.save == Save::nonzero && std::all_of(v, v + k.count, [](double x) { return x == 0; }))
            return;
        put_rect(P, k.name, v, k.count);
        return;
    }
    }
}

}  // namespace

KIV_EXPORT long jpatcher_appendtodictionary(object *patcher, t_dictionary *d)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !d)
        return -1;
    t_dictionary *P = dictionary_new();
    if (!P)
        return -1;
    dictionary_appenddictionary(d, _sym_patcher, &P->ob);
    for (const SavedKey &k : kSavedKeys)
        save_key(p, P, k);
    jpatcher_doappendboxes(p, P, 0);
    jpatcher_doappendlines(p, P, 0);
    // The tree's parameter names and orders ("parameters"), written by the
    // hub of the patcher being saved when it has one.
    object *hub = nullptr;
    object_obex_lookup(patcher, key("_parameter_hub"), &hub);
    if (hub)
        object_method(hub, _sym_appendtodictionary, P);
    jpatcher_services_todictionary(p, P);
    jpatcher_doappenddependencycachetodictionary(&p->ob, P, 1);
    // A device carries its project's document.
    object *project = p->extra ? p->extra->project : nullptr;
    if (project && jpatcher_isdevice(patcher))
        if (object *doc = (object *)object_method(project, key("serialize")))
            dictionary_appenddictionary(P, key("project"), doc);
    return 0;
}

namespace {

// One object per external class (a class with a path) in the patcher and
// its sub-patchers, in box-list order, depth first; bundles that are part
// of the application or keep out of collectives are left out.
void collect_externals(jpatcher_record *p, std::vector<kivclass *> &found,
                       std::unordered_set<jpatcher_record *> &seen)
{
    if (!seen.insert(p).second)
        return;
    static symbol *const s_yes = gensym("yes");
    for (object *box : jpatcher_items(p->boxes)) {
        object *o = jbox_isbox(box) ? jbox_get_object(box) : box;
        kivclass *c = o ? object_class(o) : nullptr;
        if (c && class_getpath(c) != 0 && std::find(found.begin(), found.end(), c) == found.end() &&
            class_getproperty(c, gensym("oqzfactoryexternal")) != s_yes &&
            class_getproperty(c, gensym("oqzexcludefromcollectives")) != s_yes)
            found.push_back(c);
        long index = 0;
        while (object *sub = o ? object_subpatcher(o, &index, nullptr) : nullptr)
            if (jpatcher_record *q = jpatcher_cast(sub); q && q != p)
                collect_externals(q, found, seen);
    }
}

}  // namespace

KIV_EXPORT long jpatcher_doappenddependencycachetodictionary(object *patcher, t_dictionary *d,
                                                             long skip_externals)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !d)
        return -1;
    // Only the top-level patcher writes the cache: it covers the whole tree.
    if (p->parent)
        return 0;
    (void)skip_externals;  // selects file records; patchers keep none of their own yet
    std::vector<atom> entries;
    if (p->classnamespace == _sym_box) {
        std::vector<kivclass *> found;
        std::unordered_set<jpatcher_record *> seen;
        collect_externals(p, found, seen);
        for (kivclass *c : found) {
            t_dictionary *e = dictionary_new();
            dictionary_appendsym(e, _sym_name,
                                 gensym((std::string(c->name->name) + ".kvo").c_str()));
            dictionary_appendsym(e, _sym_type, key("iLaX"));
            entries.emplace_back();
            atom_setobj(&entries.back(), e);
        }
    }
    return dictionary_appendatoms(d, key("dependency_cache"), (long)entries.size(), entries.data());
}

long jpatcher_doappendboxes(jpatcher_record *p, t_dictionary *d, long marked_only)
{
    put_objects(d, _sym_boxes, p->boxes, _sym_box, false, marked_only, p->markmask);
    return 0;
}

long jpatcher_doappendlines(jpatcher_record *p, t_dictionary *d, long marked_only)
{
    put_objects(d, _sym_lines, p->lines, _sym_patchline, true, marked_only, p->markmask);
    return 0;
}

namespace {

long get_long(t_dictionary *d, const char *name, long fallback)
{
    int64_t v = 0;
    return dictionary_getlong(d, key(name), &v) == 0 ? (long)v : fallback;
}

void get_sym(t_dictionary *d, const char *name, symbol **out)
{
    symbol *s = nullptr;
    if (dictionary_getsym(d, key(name), &s) == 0 && s)
        *out = s;
}

void load_key(jpatcher_record *p, t_dictionary *P, const SavedKey &k)
{
    symbol *name = key(k.name);
    if (k.flag >= 0 && dictionary_hasentry(P, name))
        *((char *)p + k.flag) = 1;
    switch (k.type) {
    case Type::chr:
    case Type::lng: {
        int64_t v = 0;
        long value = long_of(p, k);
        if (dictionary_getlong(P, name, &v) == 0)
            value = (long)v;
        else if (k.save == Save::twoone || (k.flags & kReset))
            value = k.fallback;
        if (k.save == Save::twoone)
            value = value == 2;
        else if (k.flags & kBool)
            value = value ? 1 : 0;
        if (k.type == Type::chr)
            field<char>(p, k) = (char)value;
        else
            field<long>(p, k) = value;
        return;
    }
    case Type::dbl:
        dictionary_getfloat(P, name, &field<double>(p, k));
        return;
    case Type::sym:
        get_sym(P, k.name, &field<symbol *>(p, k));
        return;
    case Type::nums: {
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(P, name, &n, &v) != 0 || n < k.count ||
            ((k.flags & kExact) && n != k.count))
            return;
        double *out = &field<double>(p, k);
        for (long i = 0; i < k.count; i++)
            out[i] = atom_getfloat(v + i);
        return;
    }
    }
}

// While a pasted box is made, its "style" entry names the new name its
// style took in this paste, so that the box's saved values are compared
// with the style it will use; the entry is put back afterwards. (Moving the
// box once it exists would leave values that equalled the old style's
// inheriting from the new one.)
class RenamedStyle
{
public:
    // bare: the element is the box's own dictionary.
    RenamedStyle(object *patcher, t_dictionary *element, bool renamed, bool bare = false)
    {
        if (!renamed || !g_jpatcher_hooks.patcher_renamedstyle)
            return;
        object *inner = nullptr;
        box_ = !bare && dictionary_getdictionary(element, _sym_box, &inner) == 0 && inner
                   ? (t_dictionary *)inner
                   : element;
        symbol *name = nullptr;
        if (dictionary_getsym(box_, _sym_style, &name) != 0 || !name || name == _sym_nothing)
            return;
        if (symbol *moved = g_jpatcher_hooks.patcher_renamedstyle(patcher, name)) {
            old_ = name;
            dictionary_appendsym(box_, _sym_style, moved);
        }
    }
    ~RenamedStyle()
    {
        if (old_)
            dictionary_appendsym(box_, _sym_style, old_);
    }
    RenamedStyle(const RenamedStyle &) = delete;
    RenamedStyle &operator=(const RenamedStyle &) = delete;

private:
    t_dictionary *box_ = nullptr;
    symbol *old_ = nullptr;
};

// Registers the local styles of P's "styles"; true when one had to take a
// new name (recorded until the paste ends).
bool read_styles(jpatcher_record *p, t_dictionary *P);
// Makes the boxes and cords of D; with read_own_styles, reads D's "styles"
// first, else takes `renamed` from a caller that already read them.
long paste_contents(jpatcher_record *p, t_dictionary *D, bool read_own_styles, bool renamed);

}  // namespace

void jpatcher_fromdictionary(jpatcher_record *p, t_dictionary *P)
{
    object *inner = nullptr;
    if (dictionary_getdictionary(P, _sym_patcher, &inner) == 0 && inner)
        P = (t_dictionary *)inner;
    for (const SavedKey &k : kSavedKeys)
        if (k.flags & kLoad)
            load_key(p, P, k);
    symbol *ns = nullptr;
    get_sym(P, "classnamespace", &ns);
    p->classnamespace = ns && ns != _sym_nothing ? ns : _sym_box;
    // The fonts are set once the patcher's style is known (below).
    symbol *fontname = nullptr;
    get_sym(P, "default_fontname", &fontname);
    const bool has_fontface = dictionary_hasentry(P, _sym_default_fontface);
    const long fontface = get_long(P, "default_fontface", p->fontface);
    double fontsize = 0;
    dictionary_getfloat(P, _sym_default_fontsize, &fontsize);
    symbol *globalname = p->globalpatchername;
    get_sym(P, "globalpatchername", &globalname);
    jpatcher_setglobalname(p, globalname);
    if (p->openrect.x != 0 && p->openrect.y != 0) {
        p->rect.x = p->openrect.x;
        p->rect.y = p->openrect.y;
    }
    if (p->openrect.width != 0 && p->openrect.height != 0) {
        p->rect.width = p->openrect.width;
        p->rect.height = p->openrect.height;
    }
    int64_t vol = 0;
    if (dictionary_getlong(P, _sym_vol, &vol) == 0)
        p->path = (short)vol;
    jpatcher_argumentsfromdictionary(p, P);
    // The saved parameter names and orders go to the hub before any box is
    // made, so that each parameter finds its own when it registers.
    object *params = nullptr;
    if (dictionary_getdictionary(P, key("parameters"), &params) == 0 && params &&
        g_layer_hooks.parameter_hub_for_patcher) {
        if (object *holder = jpatcher_get_hubholder(&p->ob))
            if (object *hub = g_layer_hooks.parameter_hub_for_patcher(holder, 1))
                object_method(hub, key("restorefromdictionary"), params);
    }
    // The local styles, the patcher's style and its own style settings are
    // there before the boxes, so each box's saved values meet the chain they
    // will read from; a value equal to what the chain gives inherits.
    const bool renamed = read_styles(p, P);
    symbol *style = nullptr;
    get_sym(P, "style", &style);
    if (style && renamed && g_jpatcher_hooks.patcher_renamedstyle)
        if (symbol *moved = g_jpatcher_hooks.patcher_renamedstyle(&p->ob, style))
            style = moved;
    if (style)
        object_attr_setsym(&p->ob, _sym_style, style);
    if (fontname)
        object_attr_setsym(&p->ob, _sym_fontname, fontname);
    if (has_fontface)
        object_attr_setlong(&p->ob, _sym_fontface, fontface);
    if (fontsize > 0)
        object_attr_setfloat(&p->ob, _sym_fontsize, fontsize);
    if (g_jpatcher_hooks.patcher_stylecolorsfromdictionary)
        g_jpatcher_hooks.patcher_stylecolorsfromdictionary(&p->ob, P);
    // A device's boxes find their files through its project: the patcher,
    // whose project it now is, is the innermost event's object while they
    // are made (an outer load's context may name none).
    bool device_context = false;
    if (jpatcher_isdevice(&p->ob) && !p->parent && !jpatcher_extra_get(p)->project &&
        g_jpatcher_hooks.device_takeproject) {
        object *project = nullptr;
        dictionary_getdictionary(P, key("project"), &project);
        g_jpatcher_hooks.device_takeproject(&p->ob, (t_dictionary *)project);
        device_context = jpatcher_extra_get(p)->project &&
                         eventcontext_begin(EVENTCONTEXT_CLASS_LOADING,
                                            EVENTCONTEXT_VARIANT_CONSTRUCTION, 0, &p->ob);
    }
    paste_contents(p, P, false, renamed);
    if (device_context)
        eventcontext_end();
    jpatcher_services_fromdictionary(p, P);
    if (g_jpatcher_hooks.imprintdefaults)
        g_jpatcher_hooks.imprintdefaults(&p->ob);
    p->fileversion = 1;
}

KIV_EXPORT long jpatcher_pastefromdictionary(object *patcher, t_dictionary *D)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !D)
        return -1;
    return paste_contents(p, D, true, false);
}

namespace {

bool read_styles(jpatcher_record *p, t_dictionary *P)
{
    return g_jpatcher_hooks.patcher_stylesfromdictionary &&
           g_jpatcher_hooks.patcher_stylesfromdictionary(&p->ob, P);
}

long paste_contents(jpatcher_record *p, t_dictionary *D, bool read_own_styles, bool renamed)
{
    object *patcher = &p->ob;
    const jpatcher_symbols &S = jpatcher_syms();
    object *saved_pd = S.PD->thing;
    // A patcher that lives in a collective (a positive volume) marks its
    // load, so the files its boxes name are looked for there first.
    const bool from_collective =
        p->path > 0 &&
        eventcontext_begin(EVENTCONTEXT_CLASS_COLLECTIVELOAD, 0, 0, &p->ob) != nullptr;
    const bool own_map = !p->pastemap;
    if (own_map)
        p->pastemap = dictionary_new();
    t_dictionary *P = D;
    object *inner = nullptr;
    if (dictionary_getdictionary(D, _sym_patcher, &inner) == 0 && inner)
        P = (t_dictionary *)inner;
    S.PD->thing = &P->ob;
    // A document the loader frees after this build gives up each box's and
    // cord's dictionary once it is made (the patcher's own keys stay).
    const bool consume = loader_documentconsumable(&P->ob);
    auto release = [consume](atom *element) {
        if (!consume)
            return;
        object_free((object *)atom_getobj(element));
        atom_setlong(element, 0);
    };
    if (!dictionary_hasentry(P, S.appversion))
        dictionary_appenddictionary(P, S.appversion,
                                    &appversion_dictionary({5, 0, 0}, false, "x86")->ob);
    // Each element is made as it is read: either from the dictionary, or
    // (a document read one element at a time, whose own lists are empty)
    // parsed from the file's text just before and freed just after.
    // The pasted styles come first, so the boxes that name them find them;
    // a box whose style had to take a new name is made with that name.
    if (read_own_styles)
        renamed = read_styles(p, P);
    // bare: the element read from the text came as the dictionary it holds
    // under "box" or "patchline", without the one around it.
    // What every element is made with: whether styles took new names, and
    // the cords' class, looked up once for all of them rather than by name
    // for each.
    struct Making {
        bool restyle;
        kivclass *line_class;
    };
    const Making making = {renamed, class_findbyname(_sym_nobox, _sym_jpatchline)};
    using maker = bool (*)(object *, atom *, const Making &, bool);
    maker make_box = [](object *into, atom *element, const Making &m, bool bare) {
        t_dictionary *e = atom_gettype(element) == ATOM_OBJ
                              ? (t_dictionary *)object_dictionaryarg(1, element)
                              : nullptr;
        if (!e)
            return false;
        RenamedStyle moved(into, e, m.restyle, bare);
        atom rv{};
        if (bare)
            jpatcher_newobject_box(into, e, &rv);
        else
            jpatcher_newobject(into, _sym_newobject, 1, element, &rv);
        return true;
    };
    maker make_line = [](object *into, atom *element, const Making &m, bool bare) {
        t_dictionary *e = atom_gettype(element) == ATOM_OBJ
                              ? (t_dictionary *)object_dictionaryarg(1, element)
                              : nullptr;
        object *line = nullptr;
        if (!e)
            return false;
        if (bare)
            line = &e->ob;
        else if (dictionary_getdictionary(e, _sym_patchline, &line) != 0 || !line)
            return false;
        atom args[2];
        atom_setobj(args, into);
        atom_setobj(args + 1, line);
        if (m.line_class)
            object_new_ofclass(m.line_class, 2, args);
        else
            object_new_typed(_sym_nobox, _sym_jpatchline, 2, args);
        return true;
    };
    long n = 0;
    atom *v = nullptr;
    symbol *const lists[2] = {_sym_boxes, _sym_lines};
    // The boxes and cords are counted before any is made: a paste or an
    // open that would pass its bound makes none of them.
    long counts[2] = {0, 0};
    for (long which = 0; which < 2; which++) {
        counts[which] = std::max(loader_streamcount(&P->ob, which), 0L);
        if (dictionary_getatoms(P, lists[which], &n, &v) == 0)
            counts[which] += n;
    }
    loadlimit_begin("paste");
    const bool allowed = loadlimit_take(counts[0], counts[1]);
    loadlimit_end();
    auto finish = [&](long result) {
        if (g_jpatcher_hooks.patcher_clearrenames)
            g_jpatcher_hooks.patcher_clearrenames(patcher);
        if (own_map) {
            object_free(p->pastemap);
            p->pastemap = nullptr;
        }
        S.PD->thing = saved_pd;
        if (from_collective)
            eventcontext_end();
        return result;
    };
    if (!allowed)
        return finish(-1);
    jpatcher_bulkbegin(patcher);
    for (long which = 0; which < 2; which++) {
        maker make = which == 0 ? make_box : make_line;
        for (long i = 0, count = loader_streamcount(&P->ob, which); i < count; i++) {
            bool bare = false;
            object *e = loader_streamtake(&P->ob, which, i, &bare);
            if (!e)
                break;
            atom a;
            atom_setobj(&a, e);
            make(patcher, &a, making, bare);
            object_free(e);
        }
        if (dictionary_getatoms(P, lists[which], &n, &v) == 0)
            for (long i = 0; i < n; i++)
                if (make(patcher, v + i, making, false))
                    release(v + i);
    }
    jpatcher_bulkend(patcher);
    return finish(0);
}

}  // namespace

KIV_EXPORT long jpatcher_pastefrombinbuf(object *patcher, t_binbuf *b, long intoself)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !b)
        return -1;
    // Placeholders "#0" to "#9" stand for themselves: pasted text keeps them.
    atom args[10];
    for (int i = 0; i < 10; i++) {
        char name[4] = {'#', (char)('0' + i), 0, 0};
        atom_setsym(args + i, gensym(name));
    }
    const short saved_path = path_getdefault();
    if (p->path)
        path_setdefault(p->path, 0);
    symbol *const named = _sym_patcher, *const reuse = gensym("#PO");
    object *saved_named = named->thing, *saved_p = _sym_pound_P->thing, *saved_reuse = reuse->thing;
    named->thing = patcher;
    _sym_pound_P->thing = patcher;
    // Into itself, the text's first "#N vpatcher" takes this patcher instead
    // of making a new one.
    if (intoself)
        reuse->thing = patcher;
    // Pasted text is patcher text from outside, as a file's is: it reaches
    // only the receivers that build patchers ("#N", "#P" ...).
    const bool was_restricted = eval_loadtimeonly();
    eval_setloadtimeonly(true);
    jpatcher_bulkbegin(patcher);
    binbuf_make(b, 10, args, nullptr);
    jpatcher_bulkend(patcher);
    eval_setloadtimeonly(was_restricted);
    reuse->thing = saved_reuse;
    _sym_pound_P->thing = saved_p;
    named->thing = saved_named;
    path_setdefault(saved_path, 0);
    return 0;
}

KIV_EXPORT long jpatcher_linestodictionaries(object *patcher, long argc, atom *argv, atom **out)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !argv || !out)
        return -1;
    atom *made = (atom *)sysmem_newptrclear((t_ptr_size)(std::max(1L, argc) * (long)sizeof(atom)));
    if (!made)
        return -1;
    for (long i = 0; i < argc; i++) {
        object *line =
            atom_gettype(argv + i) == ATOM_OBJ ? (object *)atom_getobj(argv + i) : nullptr;
        jpatchline_record *l = jpatchline_cast(line);
        if (!l || l->patcher != &p->ob)
            continue;
        t_dictionary *L = dictionary_new(), *e = dictionary_new();
        jpatchline_appendtodictionary(line, L);
        dictionary_appenddictionary(e, _sym_patchline, &L->ob);
        atom_setobj(made + i, e);
    }
    *out = made;
    return 0;
}

KIV_EXPORT long jpatcher_dictionary_version(void)
{
    object *pd = jpatcher_syms().PD->thing;
    if (pd && pd->magic == OBJECT_MAGIC && object_classname(pd) == _sym_dictionary) {
        object *app = nullptr;
        int64_t major = 0;
        if (dictionary_getdictionary((t_dictionary *)pd, jpatcher_syms().appversion, &app) == 0 &&
            app && dictionary_getlong((t_dictionary *)app, key("major"), &major) == 0)
            return (long)major;
    }
    return running_version().major;
}

KIV_EXPORT long jpatcher_doappendboxestodictionary(object *patcher, t_dictionary *d,
                                                   long marked_only)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p && d ? jpatcher_doappendboxes(p, d, marked_only) : -1;
}

KIV_EXPORT long jpatcher_doappendlinestodictionary(object *patcher, t_dictionary *d,
                                                   long marked_only)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p && d ? jpatcher_doappendlines(p, d, marked_only) : -1;
}
