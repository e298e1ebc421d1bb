// The patcher's small attributes and messages and the helpers around its
// dictionary form: toolbar customisation lists, the application version,
// cords and monikers, name paths and the inspector's fixed answers (devices:
// jpatcher_devices.cpp, the id and new-object logs: jpatcher_logs.cpp).
// Main thread only.

#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatchline_internal.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/defaults.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Turns patcher messages and attribute calls into changes on the state kept beside the record, and
// moves parts of a patcher to and from dictionaries. The toolbar messages edit two lists, which
// one pair of exported functions loads and saves. Cord messages build lines out of dictionaries;
// writing lines goes the other way, resolving each argument through the moniker lookup and marking
// the line before the write. Style work is handed to hooks and does nothing while they are empty.
// The file-local functions become reachable by name once jpatcher_adddictmessages has registered
// them on the class.
symbol *sym(const char *s) { return gensym(s); }

// One flag for the whole process: both messages ignore the patcher they are sent to, so a value
// set through one patcher is read back through every other.
char g_dontshowsubpatcher = 0;

// ---- Toolbars ----

bool erase_item(std::vector<symbol *> &list, symbol *s)
{
    // Takes out the first match only. A name that stands twice in the list is still there once
    // afterwards, and the result is true all the same.
    auto it = std::find(list.begin(), list.end(), s);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// Including first cancels an earlier exclusion, and records an addition only if there was none to
// cancel. After "exclude x", one "include x" leaves both lists without x; a second one puts x into
// the additions.
void msg_includetoolbaritem(jpatcher_record *p, symbol *item)
{
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (!erase_item(e->toolbarexclusions, item))
        e->toolbaradditions.push_back(item);
}

// The mirror of including: an item that was added is merely taken off the additions, and goes on
// the exclusions only if it was not there.
void msg_excludetoolbaritem(jpatcher_record *p, symbol *item)
{
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (!erase_item(e->toolbaradditions, item))
        e->toolbarexclusions.push_back(item);
}

// Appends to the list and does not clear it first. A missing key leaves the list as it was, and
// atoms that are not symbols are skipped without failing the rest.
void read_symbols(t_dictionary *d, const char *key, std::vector<symbol *> &into)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, sym(key), &n, &v) || !v)
        return;
    for (long i = 0; i < n; i++)
        if (atom_gettype(v + i) == ATOM_SYM)
            into.push_back(atom_getsym(v + i));
}

void write_symbols(t_dictionary *d, const char *key, const std::vector<symbol *> &from)
{
    // An empty list writes no key at all; read_symbols treats the missing key as nothing to add,
    // so the two agree.
    if (from.empty())
        return;
    std::vector<atom> v(from.size());
    for (size_t i = 0; i < from.size(); i++)
        atom_setsym(&v[i], from[i]);
    t_atomarray *a = atomarray_new((long)v.size(), v.data());
    if (a)
        dictionary_appendatomarray(d, sym(key), (object *)a);
}

// ---- Attributes answered from the tree ----

long get_project(jpatcher_record *p, void *, long *argc, atom **argv)
{
    return attr_answerobj(jpatcher_extra_get(p)->project, argc, argv);
}

// Anything but an object atom, including no argument, clears the project. The result is 0 in each
// case.
long set_project(jpatcher_record *p, void *, long argc, atom *argv)
{
    jpatcher_extra *e = jpatcher_extra_get(p);
    // The old project has to be detached while its pointer is still in the field; once that is
    // overwritten, nothing here could end the attachment.
    if (e->project)
        object_detach_byptr(p, e->project);
    e->project =
        argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    if (e->project)
        object_attach_byptr_register(p, e->project, _sym_nobox);
    return 0;
}

long get_deviceheight(jpatcher_record *p, void *, long *argc, atom **argv)
{
    return attr_answerfloat(jpatcher_extra_get(p)->deviceheight, argc, argv);
}

long set_deviceheight(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    jpatcher_extra_get(p)->deviceheight = atom_getfloat(argv);
    // The height is stored before the views are told, so a view that reads it during the redraw
    // gets the new value.
    jpatcher_tellviews(&p->ob, _sym_redraw);
    return 0;
}

// ---- Fixed answers of the inspector ----

long get_inspector_rect(jpatcher_record *, void *, long *argc, atom **argv)
{
    static const double r[4] = {100, 100, 560, 500};
    char alloc = 0;
    // A nonzero result means there is no room for the answer, and the getter fails before touching
    // the values. On success the count is set to 4 at the end, whatever count came in.
    if (atom_alloc_array(4, argc, argv, &alloc))
        return -1;
    for (int i = 0; i < 4; i++)
        atom_setfloat(*argv + i, r[i]);
    *argc = 4;
    return 0;
}

long get_inspector_color(jpatcher_record *, void *, long *argc, atom **argv)
{
    // Eight-bit levels scaled to the range 0 to 1: 243 becomes about 0.953, 237 about 0.929 and
    // 235 about 0.922, with full alpha.
    const double c[4] = {243 / 255.0, 237 / 255.0, 235 / 255.0, 1.0};
    char alloc = 0;
    if (atom_alloc_array(4, argc, argv, &alloc))
        return -1;
    for (int i = 0; i < 4; i++)
        atom_setfloat(*argv + i, c[i]);
    *argc = 4;
    return 0;
}

long get_inspector_fontattr(jpatcher_record *, void *, long *argc, atom **argv)
{
    // The answer is three names, not a font, size and face; the caller has to look the values up
    // itself.
    const char *const names[3] = {"default_fontname", "default_fontsize", "default_fontface"};
    char alloc = 0;
    if (atom_alloc_array(3, argc, argv, &alloc))
        return -1;
    for (int i = 0; i < 3; i++)
        atom_setsym(*argv + i, sym(names[i]));
    *argc = 3;
    return 0;
}

long get_inspector_toolbarid(jpatcher_record *, void *, long *argc, atom **argv)
{
    return attr_answersym(sym("patcherinspector"), argc, argv);
}

// ---- Messages ----

void msg_setbglock(jpatcher_record *p, long locked) { jpatcher_setbglocked(&p->ob, locked); }

// Nothing is kept in the record: the value goes straight to vnewobj, and is dropped when there is
// none or it has no such attribute. Atoms after the first are ignored.
void msg_border(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    if (p->vnewobj && argc > 0 && object_attr_get(p->vnewobj, _sym_border))
        object_attr_setvalueof(p->vnewobj, _sym_border, 1, argv);
}

void msg_offset(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    // Both numbers are needed; a message with a single one is ignored and not applied in part.
    if (p->vnewobj && argc >= 2 && object_attr_get(p->vnewobj, _sym_offset))
        object_attr_setvalueof(p->vnewobj, _sym_offset, 2, argv);
}

void msg_setdontshowsubpatcher(jpatcher_record *, long v) { g_dontshowsubpatcher = v ? 1 : 0; }
long msg_getdontshowsubpatcher(jpatcher_record *) { return g_dontshowsubpatcher; }

// Expects an object atom holding a dictionary that has the cord's own dictionary under the
// patchline key. Each check that fails gives null, and no line is made.
object *msg_newpatchline(jpatcher_record *p, atom *a)
{
    if (!a || atom_gettype(a) != ATOM_OBJ)
        return nullptr;
    object *d = (object *)atom_getobj(a);
    if (!d || object_classname(d) != _sym_dictionary)
        return nullptr;
    object *line = nullptr;
    if (dictionary_getdictionary((t_dictionary *)d, _sym_patchline, &line) || !line)
        return nullptr;
    // The order is fixed by position: the patcher that will hold the cord first, then the cord's
    // dictionary.
    atom args[2];
    atom_setobj(args, p);
    atom_setobj(args + 1, line);
    return (object *)object_new_typed(_sym_nobox, _sym_jpatchline, 2, args);
}

// Each atom is tried on its own, so an entry that makes no line does not stop the ones after it.
void msg_restorelines(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    for (long i = 0; argv && i < argc; i++)
        msg_newpatchline(p, argv + i);
}

void add_attr(kivclass *c, const char *name, const char *type, method get, method set)
{
    if (object *a = (object *)attribute_new(name, gensym(type), 0, get, set))
        class_addattr(c, a);
}

}  // namespace

// ---- Toolbars and styles ----

KIV_EXPORT void jpatcher_toolbarsfromdictionary(object *patcher, t_dictionary *d)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !d)
        return;
    // Both lists are appended to, so reading a second dictionary adds its names to those already
    // present.
    jpatcher_extra *e = jpatcher_extra_get(p);
    read_symbols(d, "toolbaradditions", e->toolbaradditions);
    read_symbols(d, "toolbarexclusions", e->toolbarexclusions);
}

KIV_EXPORT void jpatcher_toolbarstodictionary(object *patcher, t_dictionary *d)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    // Tests the extra pointer directly, where jpatcher_extra_get would create the state. Saving a
    // patcher that never needed it therefore allocates nothing and writes no lists.
    if (!p || !d || !p->extra)
        return;
    write_symbols(d, "toolbaradditions", p->extra->toolbaradditions);
    write_symbols(d, "toolbarexclusions", p->extra->toolbarexclusions);
}

// The patcher's local styles belong to the style module, which fills these
// hooks; without it a patcher has none. Styles read here that had to take a
// new name stay recorded for jpatcher_applystyle until the paste that reads
// them ends.
KIV_EXPORT void jpatcher_stylesfromdictionary(object *patcher, t_dictionary *d, long)
{
    if (patcher && d && g_jpatcher_hooks.patcher_stylesfromdictionary)
        g_jpatcher_hooks.patcher_stylesfromdictionary(patcher, d);
}

KIV_EXPORT void jpatcher_stylestodictionary(object *patcher, t_dictionary *d)
{
    if (patcher && d && g_jpatcher_hooks.patcher_stylestodictionary)
        g_jpatcher_hooks.patcher_stylestodictionary(patcher, d);
}

// A box whose style took a new name (recorded for the patcher) follows it.
// The style is the same, so the box keeps its own values: the "style"
// setter would drop them. The box's own "style" attribute, else its
// object's.
KIV_EXPORT void jpatcher_applystyle(object *patcher, object *box)
{
    const jpatcher_hooks &h = g_jpatcher_hooks;
    // Both hooks are needed: one finds the new name, the other makes the object follow it.
    if (!patcher || !box || !h.patcher_renamedstyle || !h.object_followstyle)
        return;
    object *x = box;
    if (!object_attr_get(x, _sym_style) && jbox_isbox(box))
        x = jbox_get_object(box);
    if (!x || !object_attr_get(x, _sym_style))
        return;
    symbol *name = object_attr_getsym(x, _sym_style);
    if (!name || name == _sym_nothing)
        return;
    // A null answer means no new name is recorded for this style, and the box is left alone.
    if (symbol *renamed = h.patcher_renamedstyle(patcher, name))
        h.object_followstyle(x, renamed);
}

// ---- Dictionary helpers ----

KIV_EXPORT long jpatcher_appendappversiontodictionary(t_dictionary *d)
{
    t_dictionary *v = d ? dictionary_new() : nullptr;
    // One test covers two cases, no target dictionary and a failed allocation.
    if (!v)
        return -1;
    // The low 16 bits are read as hexadecimal digits: 0x0861 gives major 8, minor 6 and revision
    // 1. The top digit is masked away, so each part stays within 0 to 15.
    long version = (unsigned short)get_kivversion();
    dictionary_appendlong(v, sym("major"), (version >> 8) & 0xf);
    dictionary_appendlong(v, sym("minor"), (version >> 4) & 0xf);
    dictionary_appendlong(v, sym("revision"), version & 0xf);
    dictionary_appendsym(v, sym("architecture"), sym("x64"));
    dictionary_appendlong(v, sym("modernui"), 1);
    dictionary_appenddictionary(d, jpatcher_syms().appversion, (object *)v);
    return 0;
}

// The choice of lines travels in their marks, since the arguments themselves are not passed on to
// jpatcher_doappendlines.
KIV_EXPORT long jpatcher_appendlinestodictionary(object *patcher, t_dictionary *d, long argc,
                                                 atom *argv)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !d)
        return -1;
    // Marks outlive a call, so every line is cleared first; otherwise lines chosen earlier would
    // be taken as chosen now.
    for (object *line : jpatcher_items(p->lines))
        if (jpatchline_record *l = jpatchline_cast(line))
            l->marked = 0;
    for (long i = 0; argv && i < argc; i++) {
        if (atom_gettype(argv + i) != ATOM_OBJ)
            continue;
        object *o = jpatcher_objectformoniker(patcher, (object *)atom_getobj(argv + i));
        // A line of another patcher is passed over. Naming the same line twice changes nothing, as
        // the mark is only a flag.
        if (jpatchline_record *l = jpatchline_cast(o); l && l->patcher == patcher)
            l->marked = 1;
    }
    return jpatcher_doappendlines(p, d, 1);
}

// An object that is not a dictionary is returned unchanged, so callers may pass real objects and
// monikers alike. A dictionary of an unknown type, or one that matches nothing, gives null.
KIV_EXPORT object *jpatcher_objectformoniker(object *patcher, object *moniker)
{
    if (!moniker || object_classname(moniker) != _sym_dictionary)
        return moniker;
    t_dictionary *m = (t_dictionary *)moniker;
    symbol *type = nullptr;
    dictionary_getsym(m, _sym_type, &type);
    auto box_named = [&](const char *key) -> object * {
        symbol *id = nullptr;
        if (dictionary_getsym(m, sym(key), &id) || !id)
            return nullptr;
        return jpatcher_getboxfromid(patcher, id);
    };
    // The value starts at 0, so a moniker without "outletnum" or "inletnum" means the first outlet
    // or inlet, and one without "isfirstin" means the box itself.
    auto number = [&](const char *key) -> long {
        int64_t v = 0;
        dictionary_getlong(m, sym(key), &v);
        return (long)v;
    };
    if (type == _sym_jbox) {
        object *box = box_named("id");
        if (box && number("isfirstin"))
            return jbox_get_object(box);
        return box;
    }
    if (type == _sym_jpatchline) {
        object *box1 = box_named("box1"), *box2 = box_named("box2");
        if (!box1 || !box2)
            return nullptr;
        long outlet = number("outletnum"), inlet = number("inletnum");
        // Two boxes can be joined by several cords, so both ends and both numbers must match. With
        // outletnum 1 and inletnum 0, a cord from outlet 0 between the same boxes is passed over.
        for (object *line = jpatcher_get_firstline(patcher); line;
             line = jpatchline_get_nextline(line))
            if (jpatchline_get_box1(line) == box1 && jpatchline_get_box2(line) == box2 &&
                jpatchline_get_outletnum(line) == outlet && jpatchline_get_inletnum(line) == inlet)
                return line;
        return nullptr;
    }
    return nullptr;
}

KIV_EXPORT object *jpatcher_boxfromatom(object *patcher, atom *a)
{
    if (!a)
        return nullptr;
    // A line's moniker, or one with "isfirstin" set, resolves here too, so the result is not
    // necessarily a box.
    if (atom_gettype(a) == ATOM_OBJ)
        return jpatcher_objectformoniker(patcher, (object *)atom_getobj(a));
    if (atom_gettype(a) == ATOM_SYM)
        return jpatcher_getboxfromid(patcher, atom_getsym(a));
    return nullptr;
}

KIV_EXPORT object *jpatcher_getjboxfromobj(object *x)
{
    object *box = nullptr;
    if (!x || object_obex_lookup(x, _sym_pound_B, &box))
        return nullptr;
    return box;
}

// ---- Small helpers ----

KIV_EXPORT void jpatcher_fadetinges(t_linklist *pairs)
{
    if (!pairs)
        return;
    // The list is flat, receiver then argument. Five items make two calls, (0, 1) and (2, 3), and
    // the last is left out.
    std::vector<object *> items = jpatcher_items(pairs);
    for (size_t i = 0; i + 1 < items.size(); i += 2)
        if (items[i])
            object_method(items[i], _sym_fadetinge, items[i + 1]);
    // The list is given up here, so the caller must not use or free it afterwards.
    linklist_chuck(pairs);
}

// The colour is written only when a default with at least four values is found. Otherwise it keeps
// what the caller put there, so callers should set a fallback first.
KIV_EXPORT void jpatcher_getdefaultcolor(object *, symbol *attr, t_jrgba *c)
{
    if (!attr || !c)
        return;
    long n = 0, freeflag = 0;
    atom *v = nullptr;
    if (defaults_attr_getvalueof(nullptr, attr, &n, &v, &freeflag) == 0 && v && n >= 4)
        *c = {atom_getfloat(v), atom_getfloat(v + 1), atom_getfloat(v + 2), atom_getfloat(v + 3)};
    if (v && freeflag)
        sysmem_freeptr(v);
}

// The array must be null or a sysmem block, as it is resized and freed in place. A count of 0
// frees it and succeeds; a negative count frees it as well but returns -1.
KIV_EXPORT long jpatcher_atomrealloc(long count, long *ac, atom **atoms)
{
    if (!ac || !atoms)
        return -1;
    if (count <= 0) {
        if (*atoms)
            sysmem_freeptr(*atoms);
        *atoms = nullptr;
        *ac = 0;
        return count < 0 ? -1 : 0;
    }
    if (*atoms && *ac == count)
        return 0;
    // Only a first allocation asks for cleared memory; when an array grows, the caller should fill
    // the added atoms.
    atom *made = *atoms ? (atom *)sysmem_resizeptr(*atoms, count * (long)sizeof(atom))
                        : (atom *)sysmem_newptrclear(count * (long)sizeof(atom));
    if (!made) {
        *ac = 0;
        return -1;
    }
    *atoms = made;
    *ac = count;
    return 0;
}

// Splits a path at its colons and drops empty parts: ":a::b" gives the global symbol, a and b, and
// returns 3. The caller owns the array, and must free it even when the count is 0 but the pointer
// is set, as for an empty text.
KIV_EXPORT long jpatcher_namepath_symarray_new(const char *text, symbol ***out)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!text)
        return 0;
    std::vector<symbol *> parts;
    if (text[0] == ':')
        parts.push_back(_sym_global);
    std::string part;
    for (const char *c = text;; c++) {
        // The terminator is handled like a colon, so the last part is stored before the loop ends.
        if (*c == ':' || !*c) {
            if (!part.empty())
                parts.push_back(gensym(part.c_str()));
            part.clear();
            if (!*c)
                break;
        } else {
            part += *c;
        }
    }
    // The extra cleared slot leaves a null after the last symbol, so the array can be walked
    // without its count.
    symbol **array = (symbol **)sysmem_newptrclear((long)((parts.size() + 1) * sizeof(symbol *)));
    if (!array)
        return 0;
    std::copy(parts.begin(), parts.end(), array);
    *out = array;
    return (long)parts.size();
}

// The type given with each method must fit its C signature, since as_method hides the signature
// from the compiler: ATOM_GIMME goes with the functions that take a symbol, a count and atoms.
void jpatcher_adddictmessages(kivclass *c)
{
    class_addmethod(c, as_method(msg_includetoolbaritem), "includetoolbaritem", ATOM_SYM, 0);
    class_addmethod(c, as_method(msg_excludetoolbaritem), "excludetoolbaritem", ATOM_SYM, 0);
    class_addmethod(c, as_method(msg_setbglock), "setbglock", ATOM_LONG, 0);
    class_addmethod(c, as_method(msg_border), "border", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_offset), "offset", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_setdontshowsubpatcher), "setdontshowsubpatcher", ATOM_LONG, 0);
    class_addmethod(c, as_method(msg_getdontshowsubpatcher), "getdontshowsubpatcher", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_newpatchline), "newpatchline", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_restorelines), "restorelines", ATOM_GIMME, 0);
    jpatcher_adddevicemessages(c);
    // The inspector's answers are constants, so they share a setter that refuses writes.
    const method ro = as_method(attr_setreadonly);
    add_attr(c, "project", "object", as_method(get_project), as_method(set_project));
    add_attr(c, "deviceheight", "float64", as_method(get_deviceheight),
             as_method(set_deviceheight));
    add_attr(c, "inspector_rect", "float64", as_method(get_inspector_rect), ro);
    add_attr(c, "inspector_color", "float64", as_method(get_inspector_color), ro);
    add_attr(c, "inspector_fontattr", "symbol", as_method(get_inspector_fontattr), ro);
    add_attr(c, "inspector_toolbarid", "symbol", as_method(get_inspector_toolbarid), ro);
}
