// The box: the record user-interface classes embed after their header, its
// lifecycle (jbox_new, jbox_ready, jbox_free), the box attributes and their
// setters, the inlets and outlets of the held object and the order in which
// an outlet reaches its cords. The attribute table below is the one table
// of box attributes: registration, the default test and the dictionary
// writer all read it. Main thread only.

#include "kiv/jbox.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher_messages.h"

#include "core/objects/callcast.h"
#include "core/objects/outlet.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/obex.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/textfield.h"

#include <algorithm>
#include <string>
#include <cstdlib>
#include <unordered_map>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

std::unordered_set<kivclass *> &box_classes()
{
    static std::unordered_set<kivclass *> classes;
    return classes;
}

char *copy_text(const char *text)
{
    if (!text || !*text)
        return nullptr;
    size_t n = strlen(text);
    char *out = (char *)sysmem_newptr((t_ptr_size)n + 1);
    if (out)
        memcpy(out, text, n + 1);
    return out;
}

void set_owned_text(char **slot, const char *text)
{
    char *copy = copy_text(text);
    if (*slot)
        sysmem_freeptr(*slot);
    *slot = copy;
}

void box_tell(t_jbox *b, symbol *what)
{
    if (b->b_patcher && (b->b_boxstate & 1))
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, what);
}

bool atoms_numbers(long argc, atom *argv, long need)
{
    if (argc < need || !argv)
        return false;
    for (long i = 0; i < need; i++)
        if (atom_gettype(argv + i) != ATOM_LONG && atom_gettype(argv + i) != ATOM_FLOAT)
            return false;
    return true;
}

// ---- Setters and getters of the attribute table ----

long set_rect_common(t_jbox *b, symbol *which, long argc, atom *argv, long most)
{
    if (!argc || !argv)
        return -1;
    t_rect r;
    jbox_getrect(&b->b_ob, which, &r);
    double *v[4] = {&r.x, &r.y, &r.width, &r.height};
    long n = std::min(argc, most);
    for (long i = 0; i < n; i++) {
        if (atom_gettype(argv + i) != ATOM_LONG && atom_gettype(argv + i) != ATOM_FLOAT)
            return -1;
        *v[i] = atom_getfloat(argv + i);
    }
    jbox_setrect(&b->b_ob, which, r.x, r.y, r.width, r.height);
    return 0;
}

long set_patching_rect(t_jbox *b, void *, long argc, atom *argv)
{
    return set_rect_common(b, jpatcher_syms().patching_rect, argc, argv, 4);
}
long set_presentation_rect(t_jbox *b, void *, long argc, atom *argv)
{
    return set_rect_common(b, jpatcher_syms().presentation_rect, argc, argv, 4);
}
long set_patching_position(t_jbox *b, void *, long argc, atom *argv)
{
    return set_rect_common(b, jpatcher_syms().patching_rect, argc, argv, 2);
}
long set_presentation_position(t_jbox *b, void *, long argc, atom *argv)
{
    return set_rect_common(b, jpatcher_syms().presentation_rect, argc, argv, 2);
}
long set_rect(t_jbox *b, void *a, long argc, atom *argv)
{
    if (set_presentation_rect(b, a, argc, argv))
        return -1;
    return set_patching_rect(b, a, argc, argv);
}
long set_position(t_jbox *b, void *a, long argc, atom *argv)
{
    if (set_presentation_position(b, a, argc, argv))
        return -1;
    return set_patching_position(b, a, argc, argv);
}

long set_size_common(t_jbox *b, symbol *which, long argc, atom *argv)
{
    if (argc != 2 || !atoms_numbers(argc, argv, 2))
        return -1;
    t_rect r;
    jbox_getrect(&b->b_ob, which, &r);
    jbox_setrect(&b->b_ob, which, r.x, r.y, atom_getfloat(argv), atom_getfloat(argv + 1));
    return 0;
}
long set_patching_size(t_jbox *b, void *, long argc, atom *argv)
{
    return set_size_common(b, jpatcher_syms().patching_rect, argc, argv);
}
long set_presentation_size(t_jbox *b, void *, long argc, atom *argv)
{
    return set_size_common(b, jpatcher_syms().presentation_rect, argc, argv);
}
long set_size(t_jbox *b, void *a, long argc, atom *argv)
{
    if (set_presentation_size(b, a, argc, argv))
        return -1;
    return set_patching_size(b, a, argc, argv);
}

long get_doubles(atom **argv, long *argc, const double *v, long n)
{
    char alloc = 0;
    if (atom_alloc_array(n, argc, argv, &alloc))
        return -1;
    for (long i = 0; i < n; i++)
        atom_setfloat(*argv + i, v[i]);
    *argc = n;
    return 0;
}
long get_patching_position(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_doubles(argv, argc, &b->b_patching_rect.x, 2);
}
long get_presentation_position(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_doubles(argv, argc, &b->b_presentation_rect.x, 2);
}
long get_patching_size(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_doubles(argv, argc, &b->b_patching_rect.width, 2);
}
long get_presentation_size(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_doubles(argv, argc, &b->b_presentation_rect.width, 2);
}

long set_presentation(t_jbox *b, void *, long argc, atom *argv)
{
    if (!argc || !argv)
        return -1;
    char on = atom_getlong(argv) ? 1 : 0;
    if (on == b->b_presentation)
        return 0;
    b->b_presentation = on;
    if (on) {
        t_rect r = b->b_patching_rect;
        jbox_setrect(&b->b_ob, jpatcher_syms().presentation_rect, r.x, r.y, r.width, r.height);
    } else {
        b->b_presentation_rect = {0, 0, 0, 0};
    }
    box_tell(b, jpatcher_syms().presentation);
    return 0;
}

long set_hidden(t_jbox *b, void *, long argc, atom *argv)
{
    if (!argc || !argv)
        return -1;
    b->b_hidden = atom_getlong(argv) ? 1 : 0;
    box_tell(b, jpatcher_syms().hidden);
    return 0;
}

long set_background(t_jbox *b, void *, long argc, atom *argv)
{
    if (!argc || !argv)
        return -1;
    char on = atom_getlong(argv) ? 1 : 0;
    if (on != b->b_background) {
        b->b_background = on;
        jbox_layer_changed(b);
        box_tell(b, jpatcher_syms().background);
    }
    return 0;
}

long set_ignoreclick(t_jbox *b, void *, long argc, atom *argv)
{
    if (!argc || !argv)
        return -1;
    b->b_ignoreclick = atom_getlong(argv) ? 1 : 0;
    box_tell(b, jpatcher_syms().ignoreclick);
    return 0;
}

long set_color(t_jbox *b, void *, long argc, atom *argv)
{
    if (argc == 1 && argv && atom_gettype(argv) == ATOM_LONG) {
        jbox_colortable(atom_getlong(argv), &b->b_color);
    } else if ((argc == 3 || argc >= 4) && atoms_numbers(argc, argv, 3)) {
        b->b_color = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                      argc >= 4 ? atom_getfloat(argv + 3) : 1.0};
    } else {
        return -1;
    }
    box_tell(b, jpatcher_syms().color);
    return 0;
}

long text_setter(char **slot, long argc, atom *argv)
{
    // A missing or empty text clears the slot: null is the empty text.
    if (!argc || !argv || atom_gettype(argv) != ATOM_SYM) {
        if (argc && argv)
            return -1;
        set_owned_text(slot, nullptr);
        return 0;
    }
    set_owned_text(slot, atom_getsym(argv)->name);
    return 0;
}
long set_hint(t_jbox *b, void *, long argc, atom *argv)
{
    return text_setter(&b->b_hint, argc, argv);
}
long set_annotation(t_jbox *b, void *, long argc, atom *argv)
{
    long r = text_setter(&b->b_annotation, argc, argv);
    if (r == 0)
        box_tell(b, jpatcher_syms().annotation);
    return r;
}
long get_text_sym(const char *text, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setsym(*argv, gensym(text ? text : ""));
    *argc = 1;
    return 0;
}
long get_hint(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_text_sym(b->b_hint, argc, argv);
}
long get_annotation(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_text_sym(b->b_annotation, argc, argv);
}

long set_varname(t_jbox *b, void *, long argc, atom *argv)
{
    symbol *name = argc && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv)
                                                                  : jpatcher_syms().emptysym;
    jbox_set_varname(&b->b_ob, name);
    return 0;
}

long get_long_value(long value, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setlong(*argv, value);
    *argc = 1;
    return 0;
}
long get_numinlets(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_long_value(jbox_getnuminlets(&b->b_ob), argc, argv);
}
long get_numoutlets(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_long_value(jbox_getnumoutlets(&b->b_ob), argc, argv);
}
long get_outlettype(t_jbox *b, void *, long *argc, atom **argv)
{
    long n = jbox_getnumoutlets(&b->b_ob);
    char alloc = 0;
    if (atom_alloc_array(n > 0 ? n : 1, argc, argv, &alloc))
        return -1;
    for (long i = 0; i < n; i++)
        atom_setsym(*argv + i, jbox_getoutlettype(&b->b_ob, i));
    *argc = n;
    return 0;
}
long get_kivclass(t_jbox *b, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    // The attribute names what the box holds (an object box answers "+" or
    // "metro"); the box's own class stands when it holds nothing, and a
    // placeholder answers the class it stands for.
    object *held = b->b_bogus ? nullptr : jbox_get_object(&b->b_ob);
    atom_setsym(*argv,
                held && held != &b->b_ob ? object_classname(held) : jbox_get_kivclass(&b->b_ob));
    *argc = 1;
    return 0;
}
long set_readonly(t_jbox *, void *, long, atom *) { return -1; }

// The text colour lives in the text field, which paints with it.
long get_textcolor(t_jbox *b, void *, long *argc, atom **argv)
{
    double c[4] = {0, 0, 0, 1};
    if (b->b_textfield)
        object_attr_getdouble_array(b->b_textfield, gensym("textcolor"), 4, c);
    return get_doubles(argv, argc, c, 4);
}

long set_textcolor(t_jbox *b, void *, long argc, atom *argv)
{
    if (argc < 3 || !atoms_numbers(argc, argv, 3))
        return -1;
    double c[4] = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                   argc >= 4 ? atom_getfloat(argv + 3) : 1.0};
    if (b->b_textfield)
        object_attr_setdouble_array(b->b_textfield, gensym("textcolor"), 4, c);
    box_tell(b, gensym("textcolor"));
    return 0;
}

long get_objectattr(object *o, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setobj(*argv, o);
    *argc = 1;
    return 0;
}
long get_object(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_objectattr(jbox_get_object(&b->b_ob), argc, argv);
}
long get_patcher(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_objectattr(b->b_patcher, argc, argv);
}
long get_textfield(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_objectattr(b->b_textfield, argc, argv);
}
long get_description(t_jbox *b, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setsym(*argv, jbox_getdescription(&b->b_ob));
    *argc = 1;
    return 0;
}

// "opaque" and "useimagebuffer" change how views paint the box.
long set_paintflag(t_jbox *b, char *slot, const char *what, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    *slot = atom_getlong(argv) ? 1 : 0;
    box_tell(b, gensym(what));
    return 0;
}
long set_opaque(t_jbox *b, void *, long argc, atom *argv)
{
    return set_paintflag(b, &b->b_opaque, "opaque", argc, argv);
}
long set_useimagebuffer(t_jbox *b, void *, long argc, atom *argv)
{
    return set_paintflag(b, &b->b_useimagebuffer, "useimagebuffer", argc, argv);
}

// ---- The attribute table ----

enum class Kind { rect4, double2, chr, sym, dbl, rgba, computed };

struct BoxAttr {
    const char *name;
    const char *type;
    Kind kind;
    long offset;
    long flags;
    long needflag;  // box flag the class must have, 0 for every box
    bool save;
    const char *deflt;  // the "default" attribute-attribute, or null
    method get;
    method set;
};

constexpr long kNoRead = 0x101;
constexpr long kReadOnly = 0x302;
constexpr long kNoUser = 0x300;

#define AT(f) (long)offsetof(t_jbox, f)
#define G(f) reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f))

const BoxAttr kBoxAttrs[] = {
    {"rect", "float64", Kind::rect4, AT(b_patching_rect), kNoRead, 0, false, nullptr, nullptr,
     G(set_rect)},
    {"presentation_rect", "float64", Kind::rect4, AT(b_presentation_rect), 0, 0, true,
     "0. 0. 0. 0.", nullptr, G(set_presentation_rect)},
    {"patching_rect", "float64", Kind::rect4, AT(b_patching_rect), 0, 0, true, nullptr, nullptr,
     G(set_patching_rect)},
    {"position", "float64", Kind::double2, AT(b_patching_rect), kNoRead, 0, false, nullptr,
     G(get_patching_position), G(set_position)},
    {"presentation_position", "float64", Kind::computed, 0, 0, 0, false, nullptr,
     G(get_presentation_position), G(set_presentation_position)},
    {"patching_position", "float64", Kind::computed, 0, 0, 0, false, nullptr,
     G(get_patching_position), G(set_patching_position)},
    {"size", "float64", Kind::double2, AT(b_patching_rect), kNoRead, 0, false, nullptr,
     G(get_patching_size), G(set_size)},
    {"presentation_size", "float64", Kind::computed, 0, 0, 0, false, nullptr,
     G(get_presentation_size), G(set_presentation_size)},
    {"patching_size", "float64", Kind::computed, 0, 0, 0, false, nullptr, G(get_patching_size),
     G(set_patching_size)},
    {"hidden", "char", Kind::chr, AT(b_hidden), 0, 0, true, "0", nullptr, G(set_hidden)},
    {"fontname", "symbol", Kind::sym, AT(b_fontname), 0, JBOX_TEXTFIELD | JBOX_FONTATTR, true,
     nullptr, nullptr, nullptr},
    {"fontface", "char", Kind::chr, AT(b_fontface), 0, JBOX_TEXTFIELD | JBOX_FONTATTR, true,
     nullptr, nullptr, nullptr},
    {"fontsize", "float64", Kind::dbl, AT(b_fontsize), 0, JBOX_TEXTFIELD | JBOX_FONTATTR, true,
     nullptr, nullptr, nullptr},
    {"textcolor", "float64", Kind::computed, 0, 0, JBOX_TEXTFIELD | JBOX_FONTATTR, true,
     "0. 0. 0. 1.", G(get_textcolor), G(set_textcolor)},
    {"textjustification", "char", Kind::chr, AT(b_textjustification), 0, JBOX_TEXTJUSTIFICATIONATTR,
     true, "0", nullptr, nullptr},
    {"hint", "symbol", Kind::computed, 0, 0, 0, false, nullptr, G(get_hint), G(set_hint)},
    {"color", "float64", Kind::rgba, AT(b_color), 0, JBOX_COLOR, true, nullptr, nullptr,
     G(set_color)},
    {"varname", "symbol", Kind::sym, AT(b_varname), 0, 0, false, nullptr, nullptr, G(set_varname)},
    {"id", "symbol", Kind::sym, AT(b_id), kReadOnly, 0, true, nullptr, nullptr, G(set_readonly)},
    {"background", "char", Kind::chr, AT(b_background), 0, 0, true, "0", nullptr,
     G(set_background)},
    {"ignoreclick", "char", Kind::chr, AT(b_ignoreclick), 0, 0, true, "0", nullptr,
     G(set_ignoreclick)},
    {"presentation", "char", Kind::chr, AT(b_presentation), 0, 0, true, "0", nullptr,
     G(set_presentation)},
    {"annotation", "symbol", Kind::computed, 0, 0, 0, false, nullptr, G(get_annotation),
     G(set_annotation)},
    {"numinlets", "long", Kind::computed, 0, kReadOnly, 0, true, nullptr, G(get_numinlets),
     G(set_readonly)},
    {"numoutlets", "long", Kind::computed, 0, kReadOnly, 0, true, nullptr, G(get_numoutlets),
     G(set_readonly)},
    {"outlettype", "symbol", Kind::computed, 0, kReadOnly, 0, true, nullptr, G(get_outlettype),
     G(set_readonly)},
    {"kivclass", "symbol", Kind::computed, 0, kReadOnly, 0, false, nullptr, G(get_kivclass),
     G(set_readonly)},
    // Internal state the views and the inspector read.
    {"object", "object", Kind::computed, 0, kReadOnly, 0, false, nullptr, G(get_object),
     G(set_readonly)},
    {"patcher", "object", Kind::computed, 0, kReadOnly, 0, false, nullptr, G(get_patcher),
     G(set_readonly)},
    {"textfield", "object", Kind::computed, 0, kReadOnly, 0, false, nullptr, G(get_textfield),
     G(set_readonly)},
    {"description", "symbol", Kind::computed, 0, kReadOnly, 0, false, nullptr, G(get_description),
     G(set_readonly)},
    {"hinttrack", "char", Kind::chr, AT(b_hinttrack), kReadOnly, 0, false, nullptr, nullptr,
     nullptr},
    {"canhilite", "char", Kind::chr, AT(b_canhilite), kReadOnly, 0, false, nullptr, nullptr,
     nullptr},
    {"drawfirstin", "char", Kind::chr, AT(b_drawfirstin), kReadOnly, 0, false, nullptr, nullptr,
     nullptr},
    {"growy", "char", Kind::chr, AT(b_growy), kReadOnly, 0, false, nullptr, nullptr, nullptr},
    {"growboth", "char", Kind::chr, AT(b_growboth), kReadOnly, 0, false, nullptr, nullptr, nullptr},
    {"nogrow", "char", Kind::chr, AT(b_nogrow), kReadOnly, 0, false, nullptr, nullptr, nullptr},
    {"drawinlast", "char", Kind::chr, AT(b_drawinlast), kReadOnly, 0, false, nullptr, nullptr,
     nullptr},
    {"mousedragdelta", "char", Kind::chr, AT(b_mousedragdelta), kNoUser, 0, false, nullptr, nullptr,
     nullptr},
    {"opaque", "char", Kind::chr, AT(b_opaque), kNoUser, 0, false, nullptr, nullptr, G(set_opaque)},
    {"useimagebuffer", "char", Kind::chr, AT(b_useimagebuffer), kNoUser, 0, false, nullptr, nullptr,
     G(set_useimagebuffer)},
    {"editactive", "char", Kind::chr, AT(b_editactive), kNoUser, 0, false, nullptr, nullptr,
     nullptr},
    {"paintoverchildren", "char", Kind::chr, AT(b_paintoverchildren), kNoUser, 0, false, nullptr,
     nullptr, nullptr},
    {"prototypename", "symbol", Kind::sym, AT(b_prototypename), kNoUser, 0, false, nullptr, nullptr,
     nullptr},
};

#undef AT
#undef G

bool class_has(const BoxAttr &a, long flags) { return !a.needflag || (flags & a.needflag); }

object *make_attr(const BoxAttr &a)
{
    symbol *type = gensym(a.type);
    long flags = a.flags | ATTR_FLAG_BOXATTR;
    switch (a.kind) {
    case Kind::rect4:
    case Kind::rgba:
        return (object *)attr_offset_array_new(a.name, type, 4, flags, a.get, a.set, 0, a.offset);
    case Kind::double2:
        return (object *)attr_offset_array_new(a.name, type, 2, flags, a.get, a.set, 0, a.offset);
    case Kind::chr:
    case Kind::sym:
    case Kind::dbl:
        return (object *)attr_offset_new(a.name, type, flags, a.get, a.set, a.offset);
    case Kind::computed:
        return (object *)attribute_new(a.name, type, flags, a.get, a.set);
    }
    return nullptr;
}

// The box's value of a table attribute, as atoms (count 0 when none).
long table_value(t_jbox *b, const BoxAttr &a, atom *out, long most)
{
    const char *base = (const char *)b;
    switch (a.kind) {
    case Kind::rect4:
    case Kind::rgba: {
        const double *v = (const double *)(base + a.offset);
        for (long i = 0; i < 4 && i < most; i++)
            atom_setfloat(out + i, v[i]);
        return 4;
    }
    case Kind::chr:
        atom_setlong(out, *(const char *)(base + a.offset));
        return 1;
    case Kind::sym:
        atom_setsym(out, *(symbol *const *)(base + a.offset));
        return 1;
    case Kind::dbl:
        atom_setfloat(out, *(const double *)(base + a.offset));
        return 1;
    default: {
        long n = most;
        atom *p = out;
        if (object_attr_getvalueof(b, gensym(a.name), &n, &p) != 0)
            return 0;
        return n;
    }
    }
}

bool atoms_equal(long n, const atom *x, long m, const atom *y)
{
    if (n != m)
        return false;
    for (long i = 0; i < n; i++) {
        bool xn = atom_gettype(x + i) == ATOM_LONG || atom_gettype(x + i) == ATOM_FLOAT;
        bool yn = atom_gettype(y + i) == ATOM_LONG || atom_gettype(y + i) == ATOM_FLOAT;
        if (xn && yn) {
            if (atom_getfloat(x + i) != atom_getfloat(y + i))
                return false;
        } else if (atom_gettype(x + i) != atom_gettype(y + i) ||
                   atom_getsym(x + i) != atom_getsym(y + i)) {
            return false;
        }
    }
    return true;
}

// Fonts a box did not choose for itself follow its patcher's defaults; such
// values count as defaults and are not written.
bool font_is_inherited(t_jbox *b, const BoxAttr &a)
{
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    if (!p)
        return false;
    if (a.offset == (long)offsetof(t_jbox, b_fontname) && a.kind == Kind::sym)
        return b->b_fontname == p->fontname;
    if (a.offset == (long)offsetof(t_jbox, b_fontsize) && a.kind == Kind::dbl)
        return b->b_fontsize == p->fontsize;
    if (a.offset == (long)offsetof(t_jbox, b_fontface) && a.kind == Kind::chr)
        return b->b_fontface == (char)p->fontface;
    return false;
}

void apply_entry(t_jbox *b, t_dictionary *d, symbol *key)
{
    long argc = 0;
    atom *argv = nullptr;
    if (dictionary_getatoms(d, key, &argc, &argv) == 0 && argc > 0)
        object_attr_setvalueof(b, key, argc, argv);
}

bool class_is_textbox(symbol *name)
{
    static symbol *const newobj = gensym("newobj"), *const message = gensym("message"),
                         *const comment = gensym("comment");
    return name == newobj || name == message || name == comment;
}

}  // namespace

// ---- Class set-up ----

KIV_EXPORT long jbox_initclass(kivclass *c, long flags)
{
    if (!c)
        return -1;
    c->flags |= CLASS_FLAG_BOX;
    class_set_ui(c);
    class_obexoffset_set(c, (long)offsetof(t_jbox, b_obex));
    box_classes().insert(c);
    static symbol *const s_save = gensym("save"), *const s_default = gensym("default"),
                         *const s_long = gensym("long"), *const s_jboxattr = gensym("jboxattr");
    for (const BoxAttr &a : kBoxAttrs) {
        if (!class_has(a, flags))
            continue;
        object *attr = make_attr(a);
        if (!attr)
            continue;
        class_addattr(c, attr);
        symbol *name = gensym(a.name);
        class_attr_addattr_parse(c, name, "jboxattr", s_long, 0, "1");
        if (a.save)
            class_attr_addattr_parse(c, name, s_save->name, s_long, 0, "1");
        if (a.deflt)
            class_attr_addattr_parse(c, name, s_default->name, gensym(a.type), 0, a.deflt);
    }
    (void)s_jboxattr;
    // No box gets smaller than this through a size change.
    class_attr_addattr_parse(c, gensym("patching_size"), "min", gensym("float64"), 0, "10. 10.");
    class_addmethod(c, as_method(jbox_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(jbox_notify), "notify", ATOM_CANT, 0);
    jbox_addmessages(c);
    jbox_addtextmessages(c, flags);
    return 0;
}

KIV_EXPORT long jbox_isbox(object *x)
{
    return x && x->magic == OBJECT_MAGIC && box_classes().count(object_class(x)) ? 1 : 0;
}

t_jbox *jbox_cast(object *x) { return jbox_isbox(x) ? (t_jbox *)x : nullptr; }

// ---- Lifecycle ----

KIV_EXPORT long jbox_new(t_jbox *b, long flags, long argc, atom *argv)
{
    const jpatcher_symbols &S = jpatcher_syms();
    if (!b)
        return 0;
    symbol *newest = S.g_kiv_newest;
    object *saved_newest = newest->thing;

    kivclass *c = object_class(b);
    object *patcher = nullptr;
    t_dictionary *d = nullptr;
    if (c->flags & CLASS_FLAG_DICTIONARY_CONSTRUCTOR) {
        d = (t_dictionary *)object_dictionaryarg(argc, argv);
        if (d)
            dictionary_getobject(d, S.P, &patcher);
        if (!patcher)
            error("no patcher in box dictionary constructor");
    } else {
        if (argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ)
            patcher = (object *)atom_getobj(argv);
        if (argc > 1 && atom_gettype(argv + 1) == ATOM_OBJ)
            d = (t_dictionary *)object_dictionaryarg(argc - 1, argv + 1);
    }
    jpatcher_record *p = jpatcher_cast(patcher);

    object_obex_chuck(b, S.B);
    object_obex_storeflags(b, S.B, &b->b_ob, CONTAINER_FLAG_REFERENCE);

    b->b_patcher = p ? patcher : nullptr;
    b->b_patching_rect = b->b_presentation_rect = {0, 0, 0, 0};
    b->b_hidden = p && p->hidenewboxes ? 1 : 0;
    b->b_varname = b->b_id = b->b_prototypename = S.emptysym;
    b->b_hint = b->b_annotation = nullptr;
    b->b_flags = flags;
    b->b_drawfirstin = (flags & JBOX_DRAWFIRSTIN) ? 1 : 0;
    b->b_drawborder = (flags & JBOX_NODRAWBOX) ? 0 : 1;
    b->b_drawinlast = (flags & JBOX_DRAWINLAST) ? 1 : 0;
    b->b_nogrow = (flags & JBOX_NOGROW) ? 1 : 0;
    b->b_growy = (flags & JBOX_GROWY) ? 1 : 0;
    b->b_growboth = (flags & JBOX_GROWBOTH) ? 1 : 0;
    b->b_ignoreclick = (flags & JBOX_IGNORELOCKCLICK) ? 1 : 0;
    b->b_canhilite = (flags & JBOX_HILITE) ? 1 : 0;
    b->b_background = (flags & JBOX_BACKGROUND) ? 1 : 0;
    b->b_mousedragdelta = (flags & JBOX_MOUSEDRAGDELTA) ? 1 : 0;
    b->b_drawiolocked = (flags & JBOX_DRAWIOLOCKED) ? 1 : 0;
    b->b_drawframe = (flags & JBOX_DRAWBACKGROUND) ? 1 : 0;
    b->b_color = {1, 1, 1, 1};
    b->b_useimagebuffer = 1;
    b->b_fontname = p ? p->fontname : gensym("Arial");
    b->b_fontsize = p ? p->fontsize : 12.0;
    b->b_fontface = p ? (char)p->fontface : 0;
    b->b_textjustification = p ? (char)p->textjustification : 0;
    b->b_boxstate = 2;

    symbol *given_id = nullptr;
    const char *text = nullptr;
    std::string shown;
    symbol *orderbefore = nullptr;
    int64_t orderfront = 0;
    if (d) {
        if (dictionary_getstring(d, S.text, &text) != 0) {
            symbol *t = nullptr;
            if (dictionary_getsym(d, S.text, &t) == 0 && t)
                text = t->name;
            object *tf = nullptr;
            if (!text && dictionary_getdictionary(d, gensym("textfield"), &tf) == 0 && tf &&
                dictionary_getstring((t_dictionary *)tf, S.text, &text) != 0 &&
                dictionary_getsym((t_dictionary *)tf, S.text, &t) == 0 && t)
                text = t->name;
        }
        symbol *cls = nullptr;
        if (text && dictionary_getsym(d, S.kivclass, &cls) == 0 && cls == gensym("newobj"))
            b->b_newobjtext = 1;
        if (text) {
            shown = jbox_frozen_replacetext(b, text);
            text = shown.c_str();
        }
        jbox_frozen_replaceentries(b, d);
        // Older dictionaries give "rect" for the patching rectangle.
        if (!dictionary_hasentry(d, S.patching_rect) && dictionary_hasentry(d, S.rect)) {
            long n = 0;
            atom *v = nullptr;
            if (dictionary_getatoms(d, S.rect, &n, &v) == 0 && n >= 4)
                dictionary_appendatoms(d, S.patching_rect, n, v);
        }
        apply_entry(b, d, S.patching_rect);
        apply_entry(b, d, S.patching_position);
        apply_entry(b, d, S.presentation);
        {
            long n = 0;
            atom *v = nullptr;
            if (dictionary_getatoms(d, S.presentation_rect, &n, &v) == 0 && n >= 4 &&
                atom_getfloat(v + 2) > 0 && atom_getfloat(v + 3) > 0)
                object_attr_setvalueof(b, S.presentation_rect, n, v);
        }
        apply_entry(b, d, S.presentation_position);
        for (symbol *key : {S.hint, S.hidden, S.fontname, S.fontface, S.fontsize, S.color})
            if (object_attr_get(b, key))
                apply_entry(b, d, key);
        dictionary_getsym(d, S.id, &given_id);
        for (symbol *key : {S.background, S.ignoreclick, S.annotation})
            apply_entry(b, d, key);
        symbol *proto = nullptr;
        if (dictionary_getsym(d, S.prototypename, &proto) == 0 && proto)
            b->b_prototypename = proto;
        dictionary_getsym(d, S.orderbefore, &orderbefore);
        dictionary_getlong(d, S.orderfront, &orderfront);
        jbox_keeptextinfo(b, d);
    }
    if (p)
        b->b_id = jpatcher_claimid(p, &b->b_ob, given_id);
    if (d && p)
        apply_entry(b, d, S.varname);
    jbox_frozen_fromdictionary(b, d);

    if (flags & JBOX_TEXTFIELD) {
        atom owner;
        atom_setobj(&owner, b);
        b->b_textfield = (object *)object_new_typed(S.nobox, gensym("textfield"), 1, &owner);
        if (b->b_textfield && text && *text)
            textfield_settext((t_textfield *)b->b_textfield, text);
        if (b->b_textfield && d)
            apply_entry(b, d, gensym("textcolor"));
    }

    if (p) {
        jpatcher_linkbox(p, &b->b_ob);
        object *before =
            orderbefore ? jpatcher_getboxfromid(patcher, jpatcher_mappedid(patcher, orderbefore))
                        : nullptr;
        if (before && before != &b->b_ob)
            jbox_orderbefore(&b->b_ob, before);
        else if (orderfront)
            jbox_bringtofront(&b->b_ob);
    }
    newest->thing = saved_newest;

    if (!class_is_textbox(class_nameget(c)))
        object_register(S.box, symbol_unique(), b);
    return p ? 0 : -1;
}

KIV_EXPORT void jbox_ready(t_jbox *b)
{
    if (!b)
        return;
    jbox_frozen_ready(b);
    if (b->b_textfield)
        object_attr_setchar(b->b_textfield, gensym("ready"), 1);
    if (b->b_patcher)
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, jpatcher_syms().newobject);
    jpatcher_syms().g_kiv_newest_box->thing = &b->b_ob;
    b->b_boxstate |= 1;
}

KIV_EXPORT void jbox_free(t_jbox *b)
{
    if (!b)
        return;
    const jpatcher_symbols &S = jpatcher_syms();
    if (jpatcher_record *p = jpatcher_cast(b->b_patcher)) {
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, S.free);
        jpatcher_unlinkbox(p, &b->b_ob);
    }
    if (S.g_kiv_newest_box->thing == &b->b_ob)
        S.g_kiv_newest_box->thing = nullptr;
    jbox_frozen_free(b);
    if (b->b_textfield)
        object_free(b->b_textfield);
    b->b_textfield = nullptr;
    set_owned_text(&b->b_hint, nullptr);
    set_owned_text(&b->b_annotation, nullptr);
    b->b_patcher = nullptr;
}

namespace {

// The views that show a box inside a sub-patcher box belong to the patcher
// of that sub-patcher box.
void queue_redraw(t_jbox *b)
{
    object *patcher = b->b_patcher;
    for (int hops = 0; patcher && hops < 1024; hops++) {
        jpatcher_record *p = jpatcher_cast(patcher);
        object *holder = p ? p->vnewobj : nullptr;
        if (!holder || jbox_get_kivclass(holder) != gensym("bpatcher"))
            break;
        patcher = jbox_get_patcher(holder);
    }
    jpatcher_queueredraw(patcher);
}

}  // namespace

KIV_EXPORT void jbox_redraw(t_jbox *b)
{
    if (!b)
        return;
    b->b_redrawmode = 2;
    queue_redraw(b);
}

KIV_EXPORT void jbox_redrawcontents(t_jbox *b)
{
    if (!b)
        return;
    if (b->b_redrawmode != 2)
        b->b_redrawmode = 1;
    queue_redraw(b);
}

// ---- Dictionary form ----

KIV_EXPORT long jbox_isdefaultattribute(object *x, symbol *name)
{
    t_jbox *b = jbox_cast(x);
    if (!x || !name || !object_attr_get(x, name))
        return 0;
    if (b) {
        for (const BoxAttr &a : kBoxAttrs)
            if (name == gensym(a.name) && font_is_inherited(b, a))
                return 1;
    }
    long dn = 0;
    atom *dv = nullptr;
    if (object_attr_attr_getvalueof(x, name, gensym("default"), &dn, &dv) != 0 || dn <= 0)
        return 0;
    long vn = 0;
    atom *vv = nullptr;
    long result = 0;
    if (object_attr_getvalueof(x, name, &vn, &vv) == 0)
        result = atoms_equal(dn, dv, vn, vv) ? 1 : 0;
    if (dv)
        sysmem_freeptr(dv);
    if (vv)
        sysmem_freeptr(vv);
    return result;
}

namespace {

// The table's names and parsed defaults, made once.
struct TableEntry {
    symbol *name;
    std::vector<atom> deflt;  // empty: no registered default
    bool array;
};

const std::vector<TableEntry> &table_entries()
{
    static const std::vector<TableEntry> entries = [] {
        std::vector<TableEntry> v;
        for (const BoxAttr &a : kBoxAttrs) {
            TableEntry e{gensym(a.name),
                         {},
                         a.kind == Kind::rect4 || a.kind == Kind::rgba || a.kind == Kind::double2 ||
                             strcmp(a.name, "textcolor") == 0 || strcmp(a.name, "outlettype") == 0};
            for (const char *t = a.deflt; t && *t;) {
                char *end = nullptr;
                double x = strtod(t, &end);
                if (end == t)
                    break;
                atom at;
                atom_setfloat(&at, x);
                e.deflt.push_back(at);
                t = end;
            }
            v.push_back(e);
        }
        return v;
    }();
    return entries;
}

// The class's own saved attributes by name, so that a document writes the
// same bytes in every run; class tables are fixed once registered.
const std::vector<symbol *> &own_saved(kivclass *c)
{
    static std::unordered_map<kivclass *, std::vector<symbol *>> cache;
    auto it = cache.find(c);
    if (it != cache.end())
        return it->second;
    static symbol *const s_save = gensym("save");
    std::vector<symbol *> own;
    long count = 0;
    symbol **names = nullptr;
    if (c->attributes)
        hashtab_getkeys(c->attributes, &count, &names);
    for (long i = 0; i < count; i++) {
        t_attr *attr = (t_attr *)class_attr_get(c, names[i]);
        long save_n = 0;
        atom *save_v = nullptr;
        bool save = attr && !(attr->flags & ATTR_FLAG_BOXATTR) &&
                    class_attr_attr_getvalueof(c, names[i], s_save, &save_n, &save_v) == 0 &&
                    save_n > 0 && atom_getlong(save_v) != 0;
        if (save_v)
            sysmem_freeptr(save_v);
        if (save)
            own.push_back(names[i]);
    }
    if (names)
        sysmem_freeptr(names);
    std::sort(own.begin(), own.end(),
              [](symbol *x, symbol *y) { return strcmp(x->name, y->name) < 0; });
    return cache[c] = own;
}

}  // namespace

namespace {

// A frozen attribute saves its frozen value, default or not; one frozen by
// the user (not by argument replacement) is also listed by name.
bool append_frozen(t_jbox *b, t_dictionary *d, symbol *name, bool array,
                   std::vector<symbol *> &frozen_names)
{
    long autofrozen = 0;
    if (!jbox_attr_isfrozen(b, name, &autofrozen))
        return false;
    long n = 0;
    atom *v = nullptr;
    if (jbox_attr_freezevalue(b, name, &n, &v) == 0 && n > 0) {
        if (n == 1 && !array)
            dictionary_appendatom(d, name, v);
        else
            dictionary_appendatoms(d, name, n, v);
    }
    if (v)
        sysmem_freeptr(v);
    if (!autofrozen)
        frozen_names.push_back(name);
    return true;
}

}  // namespace

void jbox_appendsaved(t_jbox *b, t_dictionary *d)
{
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    const bool imprint = p && p->imprint;
    const std::vector<TableEntry> &entries = table_entries();
    std::vector<symbol *> frozen_names;
    for (size_t i = 0; i < entries.size(); i++) {
        const BoxAttr &a = kBoxAttrs[i];
        const TableEntry &e = entries[i];
        if (!a.save || !class_has(a, b->b_flags))
            continue;
        if (append_frozen(b, d, e.name, e.array, frozen_names))
            continue;
        atom v[64];
        long n = table_value(b, a, v, 64);
        if (!imprint &&
            (font_is_inherited(b, a) ||
             (!e.deflt.empty() && atoms_equal((long)e.deflt.size(), e.deflt.data(), n, v))))
            continue;
        if (e.array)
            dictionary_appendatoms(d, e.name, std::min(n, 64L), v);
        else if (n > 0)
            dictionary_appendatom(d, e.name, v);
    }
    for (symbol *name : own_saved(object_class(b))) {
        if (append_frozen(b, d, name, false, frozen_names))
            continue;
        if (!imprint && jbox_isdefaultattribute(&b->b_ob, name))
            continue;
        long n = 0;
        atom *v = nullptr;
        if (object_attr_getvalueof(b, name, &n, &v) == 0 && n > 0) {
            if (n == 1)
                dictionary_appendatom(d, name, v);
            else
                dictionary_appendatoms(d, name, n, v);
        }
        if (v)
            sysmem_freeptr(v);
    }
    jbox_frozen_appendtodictionary(b, d, frozen_names);
}

KIV_EXPORT long jbox_appendtodictionary(t_jbox *b, t_dictionary *d)
{
    if (!b || !d)
        return -1;
    const jpatcher_symbols &S = jpatcher_syms();
    dictionary_appendsym(d, S.kivclass, jbox_get_kivclass(&b->b_ob));
    if (b->b_hint)
        dictionary_appendsym(d, S.hint, gensym(b->b_hint));
    if (b->b_annotation)
        dictionary_appendsym(d, S.annotation, gensym(b->b_annotation));
    if (b->b_varname && b->b_varname != S.emptysym)
        dictionary_appendsym(d, S.varname, b->b_varname);
    if (b->b_prototypename && b->b_prototypename != S.emptysym)
        dictionary_appendsym(d, S.prototypename, b->b_prototypename);
    // A text made from the patcher's arguments saves as the user wrote it.
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    const char *frozen = jbox_frozen_text(b);
    const char *text = frozen && p && p->save_frozen_text ? frozen : jbox_get_text(&b->b_ob);
    if (text && *text)
        dictionary_appendstring(d, S.text, text);
    // Texts of two lines or more record their line count for the first
    // layout in a view.
    static symbol *const s_dontsave = gensym("dontsave");
    if (b->b_textfield && !object_attr_getlong(b->b_textfield, s_dontsave)) {
        if (long n = jbox_linecount(b, S.patching_rect); n >= 2)
            dictionary_appendlong(d, gensym("linecount"), n);
        if (long n = jbox_linecount(b, S.presentation_rect); n >= 2)
            dictionary_appendlong(d, gensym("presentation_linecount"), n);
    }
    jbox_appendsaved(b, d);
    static symbol *const s_jsave = gensym("jsave");
    if (method jsave = zgetfn(jbox_get_object(&b->b_ob), s_jsave))
        as_fn<void (*)(object *, t_dictionary *)>(jsave)(jbox_get_object(&b->b_ob), d);
    return 0;
}

// ---- Accessors ----

KIV_EXPORT object *jbox_get_object(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return nullptr;
    return b->b_object ? b->b_object : box;
}

KIV_EXPORT object *jbox_getobject(object *box) { return jbox_get_object(box); }

KIV_EXPORT symbol *jbox_get_kivclass(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return nullptr;
    if (b->b_bogus)
        if (symbol *real = jbogus_realclass(box))
            return real;
    // The box's own class: an object box is "newobj" whatever it holds.
    return object_classname(box);
}

KIV_EXPORT symbol *jbox_getclassname(object *box) { return jbox_get_kivclass(box); }

KIV_EXPORT object *jbox_get_patcher(object *x)
{
    if (t_jbox *b = jbox_cast(x))
        return b->b_patcher;
    object *p = nullptr;
    if (x && object_obex_lookup(x, jpatcher_syms().P, &p) == 0)
        return p;
    return nullptr;
}

KIV_EXPORT symbol *jbox_get_id(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_id : nullptr;
}

KIV_EXPORT symbol *jbox_get_varname(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_varname : nullptr;
}

KIV_EXPORT void jbox_set_varname(object *box, symbol *name)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !name)
        return;
    const jpatcher_symbols &S = jpatcher_syms();
    if (name == b->b_varname)
        return;
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    symbol *taken = name;
    if (p && name != S.emptysym)
        taken = jpatcher_claimname(p, box, name);
    if (taken == b->b_varname)
        return;
    const bool had = b->b_varname != S.emptysym;
    if (had) {
        box_tell(b, gensym("varname_unset"));
        if (p)
            jpatcher_releasename(p, box, b->b_varname);
    }
    b->b_varname = taken;
    if (taken != S.emptysym)
        box_tell(b, gensym("varname_set"));
}

KIV_EXPORT long jbox_get_bogus(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_bogus : 0;
}

KIV_EXPORT long jbox_getrect(object *box, symbol *which, t_rect *r)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !r)
        return -1;
    if (which == jpatcher_syms().patching_rect)
        *r = b->b_patching_rect;
    else if (which == jpatcher_syms().presentation_rect)
        *r = b->b_presentation_rect;
    else
        return -1;
    return 0;
}

KIV_EXPORT void jbox_setrect(object *box, symbol *which, double x, double y, double width,
                             double height)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    const jpatcher_symbols &S = jpatcher_syms();
    t_rect *slot = which == S.patching_rect       ? &b->b_patching_rect
                   : which == S.presentation_rect ? &b->b_presentation_rect
                                                  : nullptr;
    if (!slot)
        return;
    t_rect r = {x, y, width, height};
    jbox_checksize(b, which, &r);
    if (slot->x == r.x && slot->y == r.y && slot->width == r.width && slot->height == r.height)
        return;
    *slot = r;
    box_tell(b, which);
}

KIV_EXPORT long jbox_get_patching_rect(object *box, t_rect *r)
{
    if (!box || !r)
        return -1;
    if (jbox_isbox(box))
        return jbox_getrect(box, jpatcher_syms().patching_rect, r);
    // Objects that are not boxes may still carry the attribute.
    double v[4] = {0, 0, 0, 0};
    if (object_attr_getdouble_array(box, jpatcher_syms().patching_rect, 4, v) != 4)
        v[0] = v[1] = v[2] = v[3] = 0;
    *r = {v[0], v[1], v[2], v[3]};
    return 0;
}

KIV_EXPORT long jbox_set_patching_rect(object *box, const t_rect *r)
{
    if (!jbox_isbox(box) || !r)
        return -1;
    jbox_setrect(box, jpatcher_syms().patching_rect, r->x, r->y, r->width, r->height);
    return 0;
}

KIV_EXPORT long jbox_get_presentation_rect(object *box, t_rect *r)
{
    if (!box || !r)
        return -1;
    if (jbox_isbox(box))
        return jbox_getrect(box, jpatcher_syms().presentation_rect, r);
    double v[4] = {0, 0, 0, 0};
    if (object_attr_getdouble_array(box, jpatcher_syms().presentation_rect, 4, v) != 4)
        v[0] = v[1] = v[2] = v[3] = 0;
    *r = {v[0], v[1], v[2], v[3]};
    return 0;
}

KIV_EXPORT long jbox_set_presentation_rect(object *box, const t_rect *r)
{
    if (!jbox_isbox(box) || !r)
        return -1;
    jbox_setrect(box, jpatcher_syms().presentation_rect, r->x, r->y, r->width, r->height);
    return 0;
}

KIV_EXPORT long jbox_get_rect_for_view(object *box, object *view, t_rect *r)
{
    static symbol *const s_presentation = gensym("presentation");
    const bool presenting = view && object_attr_getlong(view, s_presentation) != 0;
    return presenting ? jbox_get_presentation_rect(box, r) : jbox_get_patching_rect(box, r);
}

KIV_EXPORT void jbox_validaterects(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b || (b->b_boxstate & 2))
        return;
    const jpatcher_symbols &S = jpatcher_syms();
    t_rect r = b->b_patching_rect;
    jbox_setrect(box, S.patching_rect, r.x, r.y, r.width, r.height);
    if (b->b_presentation) {
        r = b->b_presentation_rect;
        jbox_setrect(box, S.presentation_rect, r.x, r.y, r.width, r.height);
    }
}

KIV_EXPORT symbol *jbox_whichviewrect(object *, long argc, atom *argv, object **view)
{
    const jpatcher_symbols &S = jpatcher_syms();
    if (view)
        *view = nullptr;
    if (argc < 1 || !argv)
        return S.patching_rect;
    if (atom_gettype(argv) == ATOM_OBJ) {
        object *v = (object *)atom_getobj(argv);
        if (view)
            *view = v;
        return v && object_attr_getlong(v, S.presentation) ? S.presentation_rect : S.patching_rect;
    }
    if (atom_gettype(argv) == ATOM_SYM)
        return atom_getsym(argv);
    return S.patching_rect;
}

KIV_EXPORT long jbox_get_patching_position(object *box, double *x, double *y)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !x || !y)
        return -1;
    *x = b->b_patching_rect.x;
    *y = b->b_patching_rect.y;
    return 0;
}

KIV_EXPORT long jbox_set_patching_position(object *box, double x, double y)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return -1;
    jbox_setrect(box, jpatcher_syms().patching_rect, x, y, b->b_patching_rect.width,
                 b->b_patching_rect.height);
    return 0;
}

KIV_EXPORT long jbox_get_hidden(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_hidden : 0;
}

KIV_EXPORT void jbox_set_hidden(object *box, long hidden)
{
    if (jbox_isbox(box))
        object_attr_setlong(box, jpatcher_syms().hidden, hidden);
}

KIV_EXPORT long jbox_get_background(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_background : 0;
}

KIV_EXPORT void jbox_set_background(object *box, long background)
{
    if (jbox_isbox(box))
        object_attr_setlong(box, jpatcher_syms().background, background);
}

KIV_EXPORT long jbox_get_presentation(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_presentation : 0;
}

KIV_EXPORT long jbox_get_ignoreclick(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_ignoreclick : 0;
}

KIV_EXPORT const char *jbox_get_hint(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_hint : nullptr;
}

KIV_EXPORT void jbox_set_hint(object *box, const char *text)
{
    if (t_jbox *b = jbox_cast(box))
        set_owned_text(&b->b_hint, text);
}

KIV_EXPORT const char *jbox_get_annotation(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_annotation : nullptr;
}

KIV_EXPORT void jbox_set_annotation(object *box, const char *text)
{
    if (t_jbox *b = jbox_cast(box)) {
        set_owned_text(&b->b_annotation, text);
        box_tell(b, jpatcher_syms().annotation);
    }
}

KIV_EXPORT void jbox_get_color(object *box, t_jrgba *c)
{
    t_jbox *b = jbox_cast(box);
    if (b && c)
        *c = b->b_color;
}

KIV_EXPORT object *jbox_get_textfield(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_textfield : nullptr;
}

KIV_EXPORT const char *jbox_get_text(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !b->b_textfield)
        return nullptr;
    return textfield_getptr((t_textfield *)b->b_textfield);
}

KIV_EXPORT void jbox_colortable(long row, t_jrgba *c)
{
    static const unsigned char kRows[16][3] = {
        {255, 255, 255}, {204, 156, 97},  {255, 189, 156}, {204, 140, 140},
        {255, 156, 156}, {255, 227, 23},  {40, 204, 140},  {74, 156, 97},
        {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
        {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215}};
    if (!c)
        return;
    if (row < 0 || row > 15)
        row = 0;
    *c = {kRows[row][0] / 255.0, kRows[row][1] / 255.0, kRows[row][2] / 255.0, 1.0};
}

// ---- Inlets and outlets ----

KIV_EXPORT long jbox_getnuminlets(object *box)
{
    object *o = jbox_get_object(box);
    return o ? inlet_count_connectable(o) : 0;
}

KIV_EXPORT long jbox_getnumoutlets(object *box)
{
    object *o = jbox_get_object(box);
    return o ? outlet_count(o) : 0;
}

KIV_EXPORT void *jbox_getinlet(object *box, long index)
{
    object *o = jbox_get_object(box);
    if (!o || index < 0 || index >= inlet_count_connectable(o))
        return nullptr;
    return inlet_nth_connectable(o, index);
}

KIV_EXPORT void *jbox_getoutlet(object *box, long index)
{
    object *o = jbox_get_object(box);
    return o && index >= 0 ? outlet_nth(o, index) : nullptr;
}

KIV_EXPORT symbol *jbox_getoutlettype(object *box, long index)
{
    outlet *o = (outlet *)jbox_getoutlet(box, index);
    if (!o)
        return nullptr;
    return o->type ? o->type : jpatcher_syms().emptysym;
}

KIV_EXPORT object *jbox_fromobject(object *x)
{
    if (!x)
        return nullptr;
    if (jbox_isbox(x))
        return x;
    object *box = nullptr;
    if (object_obex_lookup(x, jpatcher_syms().B, &box) == 0 && jbox_isbox(box))
        return box;
    return nullptr;
}

KIV_EXPORT void jbox_sortoutlet(object *, void *outlet_record)
{
    outlet *o = (outlet *)outlet_record;
    if (!o || o->magic != OBJECT_MAGIC || !o->connections || !o->connections->next)
        return;
    struct Entry {
        dll *c;
        double x, y;
    };
    std::vector<Entry> entries;
    kivclass *inlet_class = inlet_getclass();
    // The receiving place: the box's position, plus the tab's x when the
    // cord ends on an inlet other than the first.
    for (dll *c = o->connections; c; c = c->next) {
        object *r = c->receiver;
        long index = 0;
        if (r && object_class(r) == inlet_class) {
            index = inlet_ordinal((inlet *)r) + 1;
            r = ((inlet *)r)->owner;
        }
        t_rect rect = {0, 0, 0, 0}, tab = {0, 0, 0, 0};
        if (object *box = jbox_fromobject(r)) {
            rect = ((t_jbox *)box)->b_patching_rect;
            if (index > 0 && jbox_ioplacement(box, nullptr, index, &tab, nullptr, 0) == 0)
                rect.x += std::round(tab.x);
        }
        entries.push_back({c, rect.x, rect.y});
    }
    // Rightmost first; at one x the lowest first; equal places keep their
    // order (newest first).
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if ((long)a.x != (long)b.x)
            return (long)a.x > (long)b.x;
        return a.y > b.y;
    });
    critical_enter(0);
    for (size_t i = 0; i < entries.size(); i++) {
        entries[i].c->prev = i ? entries[i - 1].c : nullptr;
        entries[i].c->next = i + 1 < entries.size() ? entries[i + 1].c : nullptr;
    }
    o->connections = entries[0].c;
    o->cache[0] = o->cache[1] = nullptr;
    critical_exit(0);
}
