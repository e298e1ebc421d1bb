// The box attributes: their setters and getters and the one table of box
// attributes that registration, the default test and the dictionary writer
// all read. Main thread only.

#include "kiv/jbox.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher_messages.h"

#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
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

// True when the first need atoms exist and are numbers. Atoms after those are not looked at, so a
// setter that reads further has to allow for other types there.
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
    // No atoms is an error, not a request to reset the rectangle.
    if (!argc || !argv)
        return -1;
    t_rect r;
    // The present rectangle is the starting point, so a short list changes only the leading
    // values. With {10, 20, 100, 22} stored, the atoms 30 40 give {30, 40, 100, 22}.
    jbox_getrect(&b->b_ob, which, &r);
    double *v[4] = {&r.x, &r.y, &r.width, &r.height};
    // most is 4 for whole rectangles and 2 for positions; with 2, a longer list still can't reach
    // width and height, and its extra atoms are ignored.
    long n = std::min(argc, most);
    for (long i = 0; i < n; i++) {
        // The values gather in the local r, so a wrong atom anywhere in the list ends the call
        // with the box unchanged, even when earlier atoms were fine.
        if (atom_gettype(argv + i) != ATOM_LONG && atom_gettype(argv + i) != ATOM_FLOAT)
            return -1;
        *v[i] = atom_getfloat(argv + i);
    }
    jbox_setrect(&b->b_ob, which, r.x, r.y, r.width, r.height);
    return 0;
}

long set_patching_rect(t_jbox *b, void *, long argc, atom *argv)
{
    return set_rect_common(b, _sym_patching_rect, argc, argv, 4);
}
long set_presentation_rect(t_jbox *b, void *, long argc, atom *argv)
{
    return set_rect_common(b, _sym_presentation_rect, argc, argv, 4);
}
long set_patching_position(t_jbox *b, void *, long argc, atom *argv)
{
    return set_rect_common(b, _sym_patching_rect, argc, argv, 2);
}
long set_presentation_position(t_jbox *b, void *, long argc, atom *argv)
{
    return set_rect_common(b, _sym_presentation_rect, argc, argv, 2);
}
// Gives the same list to both forms, each filling what the list leaves out from its own rectangle.
// The patching rectangle is tried only after the presentation one has accepted the atoms.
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
    // Stricter than the rectangle and position setters: exactly two numbers, so a lone width is
    // refused and does not keep the old height.
    if (argc != 2 || !atoms_numbers(argc, argv, 2))
        return -1;
    t_rect r;
    // Read for x and y only, since jbox_setrect takes whole rectangles.
    jbox_getrect(&b->b_ob, which, &r);
    jbox_setrect(&b->b_ob, which, r.x, r.y, atom_getfloat(argv), atom_getfloat(argv + 1));
    return 0;
}
long set_patching_size(t_jbox *b, void *, long argc, atom *argv)
{
    return set_size_common(b, _sym_patching_rect, argc, argv);
}
long set_presentation_size(t_jbox *b, void *, long argc, atom *argv)
{
    return set_size_common(b, _sym_presentation_rect, argc, argv);
}
long set_size(t_jbox *b, void *a, long argc, atom *argv)
{
    if (set_presentation_size(b, a, argc, argv))
        return -1;
    return set_patching_size(b, a, argc, argv);
}

// Answers n doubles that lie next to each other in memory, starting at v. *argc is set to n after
// the allocation, because the array may be larger than what is answered.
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
    // Reads x and the y that follows it in t_rect. The getters for position and size depend on the
    // field order x, y, width, height; reordering that struct would change their answers without
    // an error.
    return get_doubles(argv, argc, &b->b_patching_rect.x, 2);
}
long get_presentation_position(t_jbox *b, void *, long *argc, atom **argv)
{
    return get_doubles(argv, argc, &b->b_presentation_rect.x, 2);
}
long get_patching_size(t_jbox *b, void *, long *argc, atom **argv)
{
    // Starts at width, so the two doubles are width and height.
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
    // Leaving early matters beyond saving work: without it, switching on a box that is already in
    // presentation would copy the patching rectangle over the place the user gave it there.
    if (on == b->b_presentation)
        return 0;
    b->b_presentation = on;
    if (on) {
        // A box entering presentation starts where it stands in the patch. Going through
        // jbox_setrect applies the size check and announces the new rectangle, before the message
        // for presentation itself below.
        t_rect r = b->b_patching_rect;
        jbox_setrect(&b->b_ob, _sym_presentation_rect, r.x, r.y, r.width, r.height);
    } else {
        // Written straight to the field: the size check would refuse or enlarge a zero size where
        // a minimum applies, and the zeros match the default given in the attribute table.
        b->b_presentation_rect = {0, 0, 0, 0};
    }
    jbox_tellpatcher(b, _sym_presentation);
    return 0;
}

long set_hidden(t_jbox *b, void *, long argc, atom *argv)
{
    if (!argc || !argv)
        return -1;
    // Stored and announced on each call, even when the value is the same; set_background is the
    // one that compares first.
    b->b_hidden = atom_getlong(argv) ? 1 : 0;
    jbox_tellpatcher(b, _sym_hidden);
    return 0;
}

// A new font keeps the text's shape: the box grows or shrinks with it.
template <typename Store> long change_font(t_jbox *b, Store store)
{
    // Must come before store(): once the new font is in place, the shape the text had under the
    // old one can no longer be measured. jbox_keepshape then uses it to fit the box to the new
    // font.
    const jbox_textshape shape = jbox_measureshape(b);
    store();
    jbox_keepshape(b, shape);
    return 0;
}

// Box texts name the face ("@fontface bold"); saved boxes give its number.
// Any other name is the plain face, and other atoms leave the face as it is.
long set_fontface(t_jbox *b, void *, long argc, atom *argv)
{
    if (!argc || !argv)
        return -1;
    return change_font(b, [&] {
        if (atom_gettype(argv) == ATOM_SYM) {
            symbol *name = atom_getsym(argv);
            b->b_fontface = name == _sym_bold               ? 1
                            : name == _sym_italic           ? 2
                            : name == gensym("bold_italic") ? 3
                                                            : 0;
        } else if (atom_gettype(argv) == ATOM_LONG) {
            b->b_fontface = (char)atom_getlong(argv);
        }
    });
}

long set_fontname(t_jbox *b, void *, long argc, atom *argv)
{
    // A font name has to be a symbol. The test stands before change_font, so a refused value
    // causes no measuring and no reshaping.
    if (!argc || !argv || atom_gettype(argv) != ATOM_SYM)
        return -1;
    return change_font(b, [&] { b->b_fontname = atom_getsym(argv); });
}

// The size is kept as given, so that a document reads back as it was.
long set_fontsize(t_jbox *b, void *, long argc, atom *argv)
{
    // Passing 1 as the count limits the test to the first atom; later atoms are ignored.
    if (!argc || !argv || !atoms_numbers(1, argv, 1))
        return -1;
    return change_font(b, [&] { b->b_fontsize = atom_getfloat(argv); });
}

long set_background(t_jbox *b, void *, long argc, atom *argv)
{
    if (!argc || !argv)
        return -1;
    char on = atom_getlong(argv) ? 1 : 0;
    // Acts only on a real change. The layer is updated before the patcher hears of it, so the
    // message finds the box already in its new layer.
    if (on != b->b_background) {
        b->b_background = on;
        jbox_layer_changed(b);
        jbox_tellpatcher(b, _sym_background);
    }
    return 0;
}

long set_ignoreclick(t_jbox *b, void *, long argc, atom *argv)
{
    if (!argc || !argv)
        return -1;
    b->b_ignoreclick = atom_getlong(argv) ? 1 : 0;
    jbox_tellpatcher(b, _sym_ignoreclick);
    return 0;
}

// Accepts two forms. One whole number picks a row of jbox_colortable; three or more numbers are
// red, green and blue with an optional alpha. So 5 is a table row, 0.2 0.4 0.6 is a colour with
// alpha 1, and 0.2 0.4 0.6 0.5 is half transparent. A single float or a pair of numbers is
// refused.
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
    // Reached by both accepted forms; a refused list returns earlier, so the patcher isn't told of
    // a colour that did not change.
    jbox_tellpatcher(b, _sym_color);
    return 0;
}

// Shared by hint and annotation; slot is the box's own text pointer, which jbox_storetext
// replaces.
long text_setter(char **slot, long argc, atom *argv)
{
    // A missing or empty text clears the slot: null is the empty text.
    if (!argc || !argv || atom_gettype(argv) != ATOM_SYM) {
        // Atoms that are present but not a symbol are an error and keep the old text. Only a call
        // without atoms reaches the clearing below.
        if (argc && argv)
            return -1;
        jbox_storetext(slot, nullptr);
        return 0;
    }
    jbox_storetext(slot, atom_getsym(argv)->name);
    return 0;
}
long set_hint(t_jbox *b, void *, long argc, atom *argv)
{
    return text_setter(&b->b_hint, argc, argv);
}
long set_annotation(t_jbox *b, void *, long argc, atom *argv)
{
    long r = text_setter(&b->b_annotation, argc, argv);
    // A refused text isn't announced. jbox_set_annotation sends the same message, so both ways of
    // setting an annotation look alike to the patcher.
    if (r == 0)
        jbox_tellpatcher(b, _sym_annotation);
    return r;
}
long get_text_sym(const char *text, long *argc, atom **argv)
{
    // The slot may be null, which gensym must not be given; a box without text still answers a
    // symbol.
    return attr_answersym(gensym(text ? text : ""), argc, argv);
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
    // No atoms, or an atom that isn't a symbol, becomes _sym_nothing, which jbox_set_varname takes
    // as a request to clear the name. Passing null instead would leave the old name in place.
    symbol *name =
        argc && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    jbox_set_varname(&b->b_ob, name);
    return 0;
}

long get_numinlets(t_jbox *b, void *, long *argc, atom **argv)
{
    return attr_answerlong(jbox_getnuminlets(&b->b_ob), argc, argv);
}
long get_numoutlets(t_jbox *b, void *, long *argc, atom **argv)
{
    return attr_answerlong(jbox_getnumoutlets(&b->b_ob), argc, argv);
}
long get_outlettype(t_jbox *b, void *, long *argc, atom **argv)
{
    long n = jbox_getnumoutlets(&b->b_ob);
    char alloc = 0;
    // Room for at least one atom is asked for, so a box without outlets doesn't make an allocation
    // of zero length. *argc below still reports the true count, 0 in that case.
    if (atom_alloc_array(n > 0 ? n : 1, argc, argv, &alloc))
        return -1;
    for (long i = 0; i < n; i++)
        atom_setsym(*argv + i, jbox_getoutlettype(&b->b_ob, i));
    *argc = n;
    return 0;
}
long get_kivclass(t_jbox *b, void *, long *argc, atom **argv)
{
    return attr_answersym(jbox_get_kivclass(&b->b_ob), argc, argv);
}
// The text colour lives in the text field, which paints with it.
long get_textcolor(t_jbox *b, void *, long *argc, atom **argv)
{
    // Opaque black is the answer when there is no text field or when the field leaves the array
    // alone. It agrees with the default "0. 0. 0. 1." in the attribute table, so such a box reads
    // as having the default colour.
    double c[4] = {0, 0, 0, 1};
    if (b->b_textfield)
        object_attr_getdouble_array(b->b_textfield, _sym_textcolor, 4, c);
    return get_doubles(argv, argc, c, 4);
}

// Takes three or four numbers, with alpha 1 when the fourth is absent. The box keeps no copy of
// the colour: it is handed to the text field, and if the box has none the value is dropped, though
// the patcher is still told and 0 returned.
long set_textcolor(t_jbox *b, void *, long argc, atom *argv)
{
    if (argc < 3 || !atoms_numbers(argc, argv, 3))
        return -1;
    double c[4] = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                   argc >= 4 ? atom_getfloat(argv + 3) : 1.0};
    if (t_textfield *tf = jbox_textfield(b))
        object_attr_setdouble_array(tf, _sym_textcolor, 4, c);
    jbox_tellpatcher(b, _sym_textcolor);
    return 0;
}

long get_object(t_jbox *b, void *, long *argc, atom **argv)
{
    return attr_answerobj(jbox_get_object(&b->b_ob), argc, argv);
}
long get_patcher(t_jbox *b, void *, long *argc, atom **argv)
{
    return attr_answerobj(b->b_patcher, argc, argv);
}
long get_textfield(t_jbox *b, void *, long *argc, atom **argv)
{
    return attr_answerobj((object *)jbox_textfield(b), argc, argv);
}
long get_description(t_jbox *b, void *, long *argc, atom **argv)
{
    return attr_answersym(jbox_getdescription(&b->b_ob), argc, argv);
}

// "opaque" and "useimagebuffer" change how views paint the box.
long set_paintflag(t_jbox *b, char *slot, const char *what, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    *slot = atom_getlong(argv) ? 1 : 0;
    jbox_tellpatcher(b, gensym(what));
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

constexpr long kNoRead = ATTR_FLAG_NOGET | ATTR_FLAG_NOUSERGET;
// Code may still read these attributes; what is shut off is setting them, and reading or setting
// them as a user.
constexpr long kReadOnly = ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERGET | ATTR_FLAG_NOUSERSET;
// Closed to the user in both directions, but code can read and set them.
constexpr long kNoUser = ATTR_FLAG_NOUSERGET | ATTR_FLAG_NOUSERSET;

// Byte offset of a field from the start of t_jbox, in the integer type the rows use.
// jbox_attrrow_value adds it to the box's address to read the field.
#define AT(f) (long)offsetof(t_jbox, f)
// Drops a function's own signature so that getters and setters, which take different arguments,
// fit the same method type. Nothing checks the signature afterwards: a getter put in the set
// column would be called with the wrong arguments.
#define G(f) reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f))

// Columns in order: name, type, kind, field offset, flags, the class flags that the attribute
// needs, whether it is saved, default text, getter and setter. A computed row has no field, so its
// offset is 0 and its getter supplies the value; for the other kinds a null getter or setter
// leaves the access to the offset attribute. The kind must match the field at the offset, since
// jbox_attrrow_value reads raw memory by it. prepared_rows keeps its entries in the same order as
// these rows.
const jbox_attrrow kBoxAttrs[] = {
    {"rect", "float64", jbox_attrkind::rect4, AT(b_patching_rect), kNoRead, 0, false, nullptr,
     nullptr, G(set_rect)},
    {"presentation_rect", "float64", jbox_attrkind::rect4, AT(b_presentation_rect), 0, 0, true,
     "0. 0. 0. 0.", nullptr, G(set_presentation_rect)},
    {"patching_rect", "float64", jbox_attrkind::rect4, AT(b_patching_rect), 0, 0, true, nullptr,
     nullptr, G(set_patching_rect)},
    {"position", "float64", jbox_attrkind::double2, AT(b_patching_rect), kNoRead, 0, false, nullptr,
     G(get_patching_position), G(set_position)},
    {"presentation_position", "float64", jbox_attrkind::computed, 0, 0, 0, false, nullptr,
     G(get_presentation_position), G(set_presentation_position)},
    {"patching_position", "float64", jbox_attrkind::computed, 0, 0, 0, false, nullptr,
     G(get_patching_position), G(set_patching_position)},
    {"size", "float64", jbox_attrkind::double2, AT(b_patching_rect), kNoRead, 0, false, nullptr,
     G(get_patching_size), G(set_size)},
    {"presentation_size", "float64", jbox_attrkind::computed, 0, 0, 0, false, nullptr,
     G(get_presentation_size), G(set_presentation_size)},
    {"patching_size", "float64", jbox_attrkind::computed, 0, 0, 0, false, nullptr,
     G(get_patching_size), G(set_patching_size)},
    {"hidden", "char", jbox_attrkind::chr, AT(b_hidden), 0, 0, true, "0", nullptr, G(set_hidden)},
    {"fontname", "symbol", jbox_attrkind::sym, AT(b_fontname), 0, JBOX_TEXTFIELD | JBOX_FONTATTR,
     true, nullptr, nullptr, G(set_fontname)},
    {"fontface", "char", jbox_attrkind::chr, AT(b_fontface), 0, JBOX_TEXTFIELD | JBOX_FONTATTR,
     true, nullptr, nullptr, G(set_fontface)},
    {"fontsize", "float64", jbox_attrkind::dbl, AT(b_fontsize), 0, JBOX_TEXTFIELD | JBOX_FONTATTR,
     true, nullptr, nullptr, G(set_fontsize)},
    {"textcolor", "float64", jbox_attrkind::computed, 0, 0, JBOX_TEXTFIELD | JBOX_FONTATTR, true,
     "0. 0. 0. 1.", G(get_textcolor), G(set_textcolor)},
    {"textjustification", "char", jbox_attrkind::chr, AT(b_textjustification), 0,
     JBOX_TEXTJUSTIFICATIONATTR, true, "0", nullptr, nullptr},
    {"hint", "symbol", jbox_attrkind::computed, 0, 0, 0, false, nullptr, G(get_hint), G(set_hint)},
    {"color", "float64", jbox_attrkind::rgba, AT(b_color), 0, JBOX_COLOR, true, nullptr, nullptr,
     G(set_color)},
    {"varname", "symbol", jbox_attrkind::sym, AT(b_varname), 0, 0, false, nullptr, nullptr,
     G(set_varname)},
    {"id", "symbol", jbox_attrkind::sym, AT(b_id), kReadOnly, 0, true, nullptr, nullptr,
     G(attr_setreadonly)},
    {"background", "char", jbox_attrkind::chr, AT(b_background), 0, 0, true, "0", nullptr,
     G(set_background)},
    {"ignoreclick", "char", jbox_attrkind::chr, AT(b_ignoreclick), 0, 0, true, "0", nullptr,
     G(set_ignoreclick)},
    {"presentation", "char", jbox_attrkind::chr, AT(b_presentation), 0, 0, true, "0", nullptr,
     G(set_presentation)},
    {"annotation", "symbol", jbox_attrkind::computed, 0, 0, 0, false, nullptr, G(get_annotation),
     G(set_annotation)},
    {"numinlets", "long", jbox_attrkind::computed, 0, kReadOnly, 0, true, nullptr, G(get_numinlets),
     G(attr_setreadonly)},
    {"numoutlets", "long", jbox_attrkind::computed, 0, kReadOnly, 0, true, nullptr,
     G(get_numoutlets), G(attr_setreadonly)},
    {"outlettype", "symbol", jbox_attrkind::computed, 0, kReadOnly, 0, true, nullptr,
     G(get_outlettype), G(attr_setreadonly)},
    {"kivclass", "symbol", jbox_attrkind::computed, 0, kReadOnly, 0, false, nullptr,
     G(get_kivclass), G(attr_setreadonly)},
    // Internal state the views and the inspector read.
    {"object", "object", jbox_attrkind::computed, 0, kReadOnly, 0, false, nullptr, G(get_object),
     G(attr_setreadonly)},
    {"patcher", "object", jbox_attrkind::computed, 0, kReadOnly, 0, false, nullptr, G(get_patcher),
     G(attr_setreadonly)},
    {"textfield", "object", jbox_attrkind::computed, 0, kReadOnly, 0, false, nullptr,
     G(get_textfield), G(attr_setreadonly)},
    {"description", "symbol", jbox_attrkind::computed, 0, kReadOnly, 0, false, nullptr,
     G(get_description), G(attr_setreadonly)},
    {"hinttrack", "char", jbox_attrkind::chr, AT(b_hinttrack), kReadOnly, 0, false, nullptr,
     nullptr, nullptr},
    {"canhilite", "char", jbox_attrkind::chr, AT(b_canhilite), kReadOnly, 0, false, nullptr,
     nullptr, nullptr},
    {"drawfirstin", "char", jbox_attrkind::chr, AT(b_drawfirstin), kReadOnly, 0, false, nullptr,
     nullptr, nullptr},
    {"growy", "char", jbox_attrkind::chr, AT(b_growy), kReadOnly, 0, false, nullptr, nullptr,
     nullptr},
    {"growboth", "char", jbox_attrkind::chr, AT(b_growboth), kReadOnly, 0, false, nullptr, nullptr,
     nullptr},
    {"nogrow", "char", jbox_attrkind::chr, AT(b_nogrow), kReadOnly, 0, false, nullptr, nullptr,
     nullptr},
    {"drawinlast", "char", jbox_attrkind::chr, AT(b_drawinlast), kReadOnly, 0, false, nullptr,
     nullptr, nullptr},
    {"mousedragdelta", "char", jbox_attrkind::chr, AT(b_mousedragdelta), kNoUser, 0, false, nullptr,
     nullptr, nullptr},
    {"opaque", "char", jbox_attrkind::chr, AT(b_opaque), kNoUser, 0, false, nullptr, nullptr,
     G(set_opaque)},
    {"useimagebuffer", "char", jbox_attrkind::chr, AT(b_useimagebuffer), kNoUser, 0, false, nullptr,
     nullptr, G(set_useimagebuffer)},
    {"editactive", "char", jbox_attrkind::chr, AT(b_editactive), kNoUser, 0, false, nullptr,
     nullptr, nullptr},
    {"paintoverchildren", "char", jbox_attrkind::chr, AT(b_paintoverchildren), kNoUser, 0, false,
     nullptr, nullptr, nullptr},
    {"prototypename", "symbol", jbox_attrkind::sym, AT(b_prototypename), kNoUser, 0, false, nullptr,
     nullptr, nullptr},
};

#undef AT
#undef G

// Builds the attribute object that fits the row's kind: an array of four or two doubles at an
// offset, a single value at an offset, or one that lives entirely in its functions.
// ATTR_FLAG_BOXATTR is added here for all rows, so the table doesn't repeat it.
object *make_attr(const jbox_attrrow &a, symbol *name, symbol *type)
{
    long flags = a.flags | ATTR_FLAG_BOXATTR;
    switch (a.kind) {
    case jbox_attrkind::rect4:
    case jbox_attrkind::rgba:
        return (object *)attr_offset_array_new_named(name, type, 4, flags, a.get, a.set, 0,
                                                     a.offset);
    case jbox_attrkind::double2:
        return (object *)attr_offset_array_new_named(name, type, 2, flags, a.get, a.set, 0,
                                                     a.offset);
    case jbox_attrkind::chr:
    case jbox_attrkind::sym:
    case jbox_attrkind::dbl:
        return (object *)attr_offset_new_named(name, type, flags, a.get, a.set, a.offset);
    case jbox_attrkind::computed:
        return (object *)attribute_new_named(name, type, flags, a.get, a.set);
    }
    // A kind without a case above ends here, and jbox_attrs_register skips the row on null.
    return nullptr;
}

// What registering a row takes that is the same for every box class: its
// symbols and its attributes of attributes as atoms, made once and kept for
// each class's attribute without a copy.
struct PreparedRow {
    symbol *name = nullptr;
    symbol *type = nullptr;
    // How many of the entries are filled, from 1 to 3.
    long count = 0;
    // One place each for the box mark, the save mark and the default. They point at one and deflt
    // in this same row, so a PreparedRow must not be copied or moved once filled; a fourth kind of
    // entry needs a larger array.
    attrdefer_entry entries[3] = {};
    // The filled part of entries. Its address is what jbox_attrs_register gives to the attributes,
    // so it has to outlive them.
    std::span<const attrdefer_entry> kept;
    // The value 1, shared by the box mark and the save mark.
    atom one;
    long deflt_count = 0;
    // Four atoms hold the longest default in the table, a rectangle or a colour.
    atom deflt[4];
};

std::span<const PreparedRow> prepared_rows()
{
    // Static because classes keep pointers into these rows after registration; a local or growing
    // container would leave them dangling.
    static PreparedRow rows[std::size(kBoxAttrs)];
    // The initializer of a static runs once, so the first call fills the rows and later calls go
    // straight to the return. The value itself carries no meaning.
    static const bool ready = [] {
        symbol *jboxattr = _sym_jboxattr;
        for (size_t i = 0; i < std::size(kBoxAttrs); i++) {
            const jbox_attrrow &a = kBoxAttrs[i];
            PreparedRow &row = rows[i];
            row.name = gensym(a.name);
            row.type = gensym(a.type);
            atom_setlong(&row.one, 1);
            // Every row gets the box mark, while the save mark and the default depend on the row.
            // "hidden" ends with three entries, "patching_rect" with two because it has no
            // default, and "varname" with this one alone.
            row.entries[row.count++] = {jboxattr, _sym_long, 0, 1, &row.one};
            if (a.save)
                row.entries[row.count++] = {_sym_save, _sym_long, 0, 1, &row.one};
            if (a.deflt) {
                long n = 0;
                atom *parsed = nullptr;
                // The default is written as text and parsed into atoms: "0. 0. 0. 0." becomes
                // four, "0" becomes one.
                atom_setparse(&n, &parsed, a.deflt);
                // Cut to the size of deflt, so a longer default text can't write past the row.
                row.deflt_count = std::min(n, (long)std::size(row.deflt));
                std::copy(parsed, parsed + row.deflt_count, row.deflt);
                // The atoms were copied into the row above, so the parser's array is no longer
                // needed.
                if (parsed)
                    sysmem_freeptr(parsed);
                row.entries[row.count++] = {_sym_default, row.type, 0, row.deflt_count, row.deflt};
            }
            // Set last, when count is final; a span made earlier would miss the entries added
            // after it.
            row.kept = std::span<const attrdefer_entry>(row.entries, (size_t)row.count);
        }
        return true;
    }();
    (void)ready;
    return rows;
}

}  // namespace

// Reads a row's value from a box into out. Kinds with a plain field are read from memory at the
// row's offset, without calling a getter; the remaining kinds ask the attribute by name. The
// result is the number of atoms, and 0 means the attribute gave no value.
long jbox_attrrow_value(t_jbox *b, const jbox_attrrow &a, atom *out, long most)
{
    const char *base = (const char *)b;
    switch (a.kind) {
    case jbox_attrkind::rect4:
    case jbox_attrkind::rgba: {
        const double *v = (const double *)(base + a.offset);
        for (long i = 0; i < 4 && i < most; i++)
            atom_setfloat(out + i, v[i]);
        return 4;
    }
    case jbox_attrkind::chr:
        atom_setlong(out, *(const char *)(base + a.offset));
        return 1;
    case jbox_attrkind::sym:
        atom_setsym(out, *(symbol *const *)(base + a.offset));
        return 1;
    case jbox_attrkind::dbl:
        atom_setfloat(out, *(const double *)(base + a.offset));
        return 1;
    default: {
        // For getvalueof, n is the room in out on the way in and the number of atoms on the way
        // back. This branch serves computed rows, such as textcolor, whose value comes from
        // get_textcolor.
        long n = most;
        atom *p = out;
        if (object_attr_getvalueof(b, gensym(a.name), &n, &p) != 0)
            return 0;
        return n;
    }
    }
}

// Tells whether a font value merely repeats the patcher's own. Only fontname, fontsize and
// fontface can answer true; other rows, and a box without a patcher, answer false. A box at size
// 12 in a patcher at size 12 inherits; at 13 it does not.
bool jbox_attrrow_inherited(t_jbox *b, const jbox_attrrow &a)
{
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    if (!p)
        return false;
    // The row is recognised by its field, not its name. The kind is compared as well because
    // computed rows all carry offset 0, which says nothing about a field.
    if (a.offset == (long)offsetof(t_jbox, b_fontname) && a.kind == jbox_attrkind::sym)
        return b->b_fontname == p->fontname;
    if (a.offset == (long)offsetof(t_jbox, b_fontsize) && a.kind == jbox_attrkind::dbl)
        return b->b_fontsize == p->fontsize;
    if (a.offset == (long)offsetof(t_jbox, b_fontface) && a.kind == jbox_attrkind::chr)
        return b->b_fontface == (char)p->fontface;
    return false;
}

bool jbox_attrrow_inclass(const jbox_attrrow &a, long flags)
{
    // A row without needflag belongs to every box class. Otherwise one common bit is enough: the
    // font rows name two flags, and a class with either of them gets the attributes.
    return !a.needflag || (flags & a.needflag);
}

// The span refers to the static table itself, so it stays valid for the life of the program and
// rows may be held by reference.
std::span<const jbox_attrrow> jbox_attrtable() { return kBoxAttrs; }

// Adds to a box class the attributes that its flags call for, then attaches each row's prepared
// marks and default. One that can't be created is skipped and the others are still registered.
void jbox_attrs_register(kivclass *c, long flags)
{
    std::span<const PreparedRow> rows = prepared_rows();
    for (size_t i = 0; i < rows.size(); i++) {
        // The same index serves both arrays, because prepared_rows filled its rows in table order.
        const jbox_attrrow &a = kBoxAttrs[i];
        const PreparedRow &row = rows[i];
        if (!jbox_attrrow_inclass(a, flags))
            continue;
        object *attr = make_attr(a, row.name, row.type);
        if (!attr)
            continue;
        // Stored, the new attribute is the one the class holds by that name.
        object *held = class_addattr(c, attr) == 0 ? attr : class_attr_get(c, row.name);
        // The usual path: the attribute refers to the shared row and nothing is copied. Only when
        // that is turned down, or no attribute is held under the name, are the entries added one
        // at a time below.
        if (held && attrdefer_keep_shared(held, &row.kept))
            continue;
        for (const attrdefer_entry &e : row.kept) {
            // A copy for this call, so the atoms that other classes share are not handed out as
            // writable memory.
            std::vector<atom> value(e.atoms, e.atoms + e.count);
            class_attr_addattr_atoms(c, row.name, e.name->name, e.type, e.flags, e.count,
                                     value.data());
        }
    }
}
