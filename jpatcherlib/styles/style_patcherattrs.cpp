// The patcher's own style settings: the colours, the background fill and
// the text justification declared on the patcher class, its fonts made
// style-aware, and the colours a patcher writes into its document and reads
// back. A box that inherits falls back on its patcher's settings once its own
// style chain holds nothing; each setting inherits in turn from the
// patcher's style chain and the default style. Main thread only.

#include "jpatcherlib/document/jpatcher.h"  // the record's colour fields
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/styles/style_internal.h"
#include "jpatcherlib/styles/styleattr_internal.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jfill.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_views.h"
#include "kiv/obex.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include "core/internal/callcast.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

#define AT(f) (long)offsetof(jpatcher_record, f)

// The colour attributes in the order the class declares them. "bgfillcolor"
// shares the field of "bgcolor": a fill keeps its dictionary in the
// patcher's inheritance record, never in the field.
struct PatcherColour {
    const char *name;
    const char *label;
    const char *preview;  // the inspector's picture, or null
    long offset;
};

const PatcherColour kColours[] = {
    {"bgcolor", "Object Background Color", "rect_fill", AT(bgcolor)},
    {"bgfillcolor", "Object Background Gradient", "rect_fill", AT(bgcolor)},
    {"color", "Object Color", nullptr, AT(color)},
    {"elementcolor", "Object Element Color", "circle_frame", AT(elementcolor)},
    {"selectioncolor", "Object Selection Color", "rect_fill", AT(selectioncolor)},
    {"accentcolor", "Object Accent Color", "horizontal_lines", AT(accentcolor)},
    {"textcolor", "Comment Text Color", "text_letter", AT(textcolor)},
    {"textcolor_inverse", "Object Text Color", "text_letter", AT(textcolor_inverse)},
    {"patchlinecolor", "Patchline Color", "diagonal_line", AT(patchlinecolor)},
    {"clearcolor", "Comment Background Color", "rect_fill", AT(clearcolor)},
};

// The document entries of the colours, in the order they are written.
struct DocumentColour {
    const char *entry;
    const char *attr;
};

const DocumentColour kDocumentColours[] = {
    {"default_bgcolor", "bgcolor"},
    {"color", "color"},
    {"elementcolor", "elementcolor"},
    {"accentcolor", "accentcolor"},
    {"selectioncolor", "selectioncolor"},
    {"textcolor", "textcolor"},
    {"textcolor_inverse", "textcolor_inverse"},
    {"patchlinecolor", "patchlinecolor"},
    {"clearcolor", "clearcolor"},
};

// The entries a fill dictionary can hold, read back from "bgfillcolor_<key>".
const char *const kFillKeys[] = {"type",       "color", "color1", "color2",      "angle",
                                 "proportion", "pt1",   "pt2",    "autogradient"};

#undef AT

symbol *bgfillcolor()
{
    static symbol *const s = gensym("bgfillcolor");
    return s;
}

// Every cord takes its colour from the patcher while it has none of its own.
long patchlinecolor_set(object *x, t_attr *a, long count, atom *atoms)
{
    jgraphics_attr_setrgba(x, a, count, atoms);
    jpatcher_notifyalllineschanged(x);
    return 0;
}

void describe(kivclass *c, symbol *name, const char *label, const char *category)
{
    class_attr_addattr_parse(c, name, "paint", _sym_long, 0, "1");
    class_attr_addattr_format(c, name, "label", _sym_symbol, 0, "s", gensym_tr(label));
    class_attr_addattr_format(c, name, "category", _sym_symbol, 0, "s", gensym_tr(category));
}

void add_colour(kivclass *c, const PatcherColour &pc)
{
    symbol *name = gensym(pc.name);
    const bool cords = std::strcmp(pc.name, "patchlinecolor") == 0;
    method set = cords ? as_method(patchlinecolor_set) : as_method(jgraphics_attr_setrgba);
    t_attr *a = attr_offset_array_new(pc.name, _sym_float64, 4, 0, nullptr, set, 0, pc.offset);
    if (!a || class_addattr(c, (object *)a) != 0)
        return;
    describe(c, name, pc.label, "Color");
    class_attr_addattr_parse(c, name, "style", _sym_symbol, 0, "rgba");
    if (pc.preview)
        class_attr_addattr_parse(c, name, "preview", _sym_symbol, 0, pc.preview);
    class_attr_setstyle(c, name);
}

void add_textjustification(kivclass *c)
{
    symbol *name = gensym("textjustification");
    t_attr *a = attr_offset_new(name->name, _sym_char, 0, nullptr, nullptr,
                                (long)offsetof(jpatcher_record, textjustification));
    if (!a || class_addattr(c, (object *)a) != 0)
        return;
    describe(c, name, "Text Justification", "Font");
    class_attr_addattr_parse(c, name, "style", _sym_symbol, 0, "enumindex");
    atom vals[3];
    atom_setsym(vals, gensym_tr("left"));
    atom_setsym(vals + 1, gensym_tr("center"));
    atom_setsym(vals + 2, gensym_tr("right"));
    class_attr_addattr_atoms(c, name, "enumvals", _sym_symbol, 0, 3, vals);
    class_attr_setstyle(c, name);
}

// The fill the patcher shows now (its own or the one it inherits), or null.
t_dictionary *current_fill(object *patcher)
{
    atom v;
    atom *p = &v;
    long n = 1;
    if (object_attr_getvalueof(patcher, bgfillcolor(), &n, &p) != 0 || n != 1 ||
        atom_gettype(&v) != ATOM_OBJ)
        return nullptr;
    auto *d = (t_dictionary *)atom_getobj(&v);
    return d && object_classname(d) == _sym_dictionary ? d : nullptr;
}

bool is_fill_key(const char *key, t_dictionary *fill)
{
    for (const char *k : kFillKeys)
        if (std::strcmp(k, key) == 0)
            return true;
    return fill && dictionary_hasentry(fill, gensym(key));
}

}  // namespace

KIV_EXPORT void jpatcher_initstyleattrs(kivclass *c)
{
    if (!c)
        return;
    // The first style-aware attribute gives the class "style", "parentstyle"
    // and the patcher's forms of the style messages.
    for (const PatcherColour &pc : kColours) {
        add_colour(c, pc);
        if (gensym(pc.name) == bgfillcolor())
            class_attr_setfill(c, bgfillcolor(), 0);
    }
    add_textjustification(c);
    for (symbol *font : {_sym_fontname, _sym_fontface, _sym_fontsize})
        class_attr_setstyle(c, font);
}

KIV_EXPORT void style_patcherdefaults_todictionary(object *patcher, t_dictionary *d)
{
    if (!patcher || !d)
        return;
    for (const DocumentColour &e : kDocumentColours) {
        symbol *attr = gensym(e.attr);
        if (!object_attr_get(patcher, attr) || object_attr_getinherited(patcher, attr))
            continue;
        GotAtoms got;
        if (object_attr_getvalueof(patcher, attr, &got.n, &got.v) != 0 || got.n < 1)
            continue;
        t_jrgba c{0, 0, 0, 1};
        double *parts[4] = {&c.red, &c.green, &c.blue, &c.alpha};
        for (long i = 0; i < got.n && i < 4; i++)
            *parts[i] = atom_getfloat(got.v + i);
        atom v[4];
        jrgba_to_atoms(&c, v);
        dictionary_appendatoms(d, gensym(e.entry), 4, v);
    }
    if (object_attr_get(patcher, bgfillcolor()) &&
        !object_attr_getinherited(patcher, bgfillcolor()))
        if (t_dictionary *fill = current_fill(patcher))
            dictionary_copy_prefixed(fill, bgfillcolor(), d);
}

KIV_EXPORT void style_patcherdefaults_fromdictionary(object *patcher, t_dictionary *d)
{
    if (!patcher || !d)
        return;
    // Through the style setters: a value equal to what the chain gives
    // leaves the colour inheriting.
    for (const DocumentColour &e : kDocumentColours)
        dictionary_getattribute(d, gensym(e.entry), gensym(e.attr), patcher);
    // The fill's entries in the order they were saved, so that the fill
    // the patcher owns afterwards is written back the same way.
    const std::string prefix = std::string(bgfillcolor()->name) + "_";
    t_dictionary *fill = current_fill(patcher);
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; keys && i < n; i++) {
        const char *name = keys[i]->name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0 ||
            !is_fill_key(name + prefix.size(), fill))
            continue;
        long vn = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(d, keys[i], &vn, &v) != 0 || vn < 1)
            continue;
        object_style_setfillattribute(patcher, bgfillcolor(), gensym(name + prefix.size()), vn, v);
        object_attr_setinherited(patcher, bgfillcolor(), 0, 0);
        fill = current_fill(patcher);
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
}

namespace {

// The cord colour the patcher's own style, or a style it is based on,
// names while the patcher's own colour inherits; the default style's is
// not taken, so that a patcher without a style keeps the grey its cords
// have always had.
bool style_patchlinecolor(object *patcher, t_jrgba *c)
{
    // Asked once for every cord a patcher makes.
    static symbol *const s_style = _sym_style, *const s_key = gensym("patchlinecolor");
    // A patcher without a style, the most common, is told first: the
    // "style" attribute reads the name the patcher keeps, so a patcher that
    // keeps none has none, told by one lookup where reading the attribute
    // takes several.
    symbol *kept = nullptr;
    if (object_obex_lookupsym(patcher, s_style, &kept) != 0 || !kept || !*kept->name)
        return false;
    symbol *name = object_attr_getsym(patcher, s_style);
    if (!name || !*name->name)
        return false;
    if (!object_attr_isstyleattr(patcher, s_key) || !object_attr_getinherited(patcher, s_key))
        return false;
    t_style *dflt = style_getdefault();
    for (int depth = 0; name && *name->name && depth < 16; depth++) {
        // The patcher's own styles first, then the library's.
        t_style *s = style_lookup(patcher, name);
        if (!s)
            s = style_lookup(nullptr, name);
        if (!s || s == dflt)
            return false;
        atom v[4];
        atom *av = v;
        long n = 4;
        if (style_getvalue(s, s_key, s_key, nullptr, &n, &av, patcher) == 0 && n >= 3) {
            *c = {atom_getfloat(v), atom_getfloat(v + 1), atom_getfloat(v + 2),
                  n > 3 ? atom_getfloat(v + 3) : 1.0};
            return true;
        }
        name = style_getparentname(s);
    }
    return false;
}

void class_styleattr(kivclass *c, symbol *name) { class_attr_setstyle(c, name); }

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_jpatcher_hooks.patcher_addstylemethods = jpatcher_initstyleattrs;
    g_jpatcher_hooks.patcher_stylecordcolor = style_patchlinecolor;
    g_jpatcher_hooks.class_styleattr = class_styleattr;
    g_jpatcher_hooks.patcher_stylecolorstodictionary = style_patcherdefaults_todictionary;
    g_jpatcher_hooks.patcher_stylecolorsfromdictionary = style_patcherdefaults_fromdictionary;
    return true;
}();

}  // namespace
