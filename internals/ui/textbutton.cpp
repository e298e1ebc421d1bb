// The text button box ("textbutton"): a label that can be pressed. In "mode"
// 1 it is a toggle whose "state" flips on each release, showing "texton"
// while on; in mode 0 it is a plain button. A press in a locked view tells
// attached clients "mousedown", the release "mouseup" (the Object Explorer
// builds its tag strip and menu buttons of these). The label is drawn in
// "textcolor" with the box's own font attributes; "border" 1 frames it.
// Main thread.

#include "internals/ui/textbutton.h"
#include "internals/ui/uiclass.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <cstddef>
#include <cstring>

namespace {

// Keeps a label button whose look is worked out afresh at each paint from its fields. Mouse
// handlers change pressed and state, attribute setters change the rest as well as state, and both
// ask for a redraw instead of drawing. Clients are notified only after the fields hold their new
// values, so they can read them back at once. The class must be registered by textbutton_initclass
// before textbutton_new can allocate from it.
struct t_textbutton {
    t_jbox box;
    long mode;  // 0 button, 1 toggle
    // Kept at 0 or 1: the release flips it with "!" and the attribute setter stores "v != 0".
    // Painting reads it without looking at mode.
    long state;
    long border;
    char pressed;
    symbol *text, *texton;
    symbol *fontname;
    double fontsize;
    long fontface;  // 0 plain, 1 bold, 2 italic, 3 bold italic
    t_jrgba textcolor;
};

kivclass *g_textbutton_class;

// The text shown now: "texton" while a toggle is on and has one.
const char *shown_text(const t_textbutton *x)
{
    // An empty "texton" falls back to "text", so a toggle labelled "Button" with no second label
    // still reads "Button" when on.
    symbol *s = x->state && x->texton && *x->texton->name ? x->texton : x->text;
    return s ? s->name : "";
}

long textbutton_mousedown(t_textbutton *x, object *, t_pt, long)
{
    x->pressed = 1;
    jbox_redraw(&x->box);
    object_notify(x, _sym_mousedown, nullptr);
    return 1;
}

void textbutton_mouseup(t_textbutton *x, object *, t_pt, long)
{
    // The point is not used: a release ends the press wherever the pointer is.
    x->pressed = 0;
    // The flip comes before the "mouseup" notice, so a client that reads "state" in its handler
    // gets the new value.
    if (x->mode == 1)
        x->state = !x->state;
    jbox_redraw(&x->box);
    object_notify(x, _sym_mouseup, nullptr);
}

void textbutton_paint(t_textbutton *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    // A translucent black is laid over whatever is behind the box, and a button that is neither on
    // nor pressed gets no fill at all. Pressed wins over on: a toggle that is on goes from 0.18 to
    // 0.3 while held.
    if (x->state || x->pressed) {
        const double a = x->pressed ? 0.3 : 0.18;
        jgraphics_set_source_rgba(g, 0., 0., 0., a);
        jgraphics_rectangle_rounded(g, 0.5, 0.5, r.width - 1., r.height - 1., 6., 6.);
        jgraphics_fill(g);
    }
    if (x->border) {
        jgraphics_set_source_rgba(g, 0.45, 0.45, 0.45, 1.);
        jgraphics_set_line_width(g, 1.);
        jgraphics_rectangle_rounded(g, 0.5, 0.5, r.width - 1., r.height - 1., 6., 6.);
        jgraphics_stroke(g);
    }
    const char *family = x->fontname && *x->fontname->name ? x->fontname->name : "Arial";
    // fontface is read as two bits, 1 for bold and 2 for italic, so 3 sets both. The slant
    // argument comes before the weight.
    jgraphics_select_font_face(g, family, (x->fontface & 2) ? 1 : 0, (x->fontface & 1) ? 1 : 0);
    jgraphics_set_font_size(g, x->fontsize > 0. ? x->fontsize : 11.6);
    const char *text = shown_text(x);
    double w = 0., h = 0.;
    // Both measurements depend on the face and size chosen above, so they must follow those calls.
    jgraphics_text_measure(g, text, &w, &h);
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(g, &e);
    jgraphics_set_source_jrgba(g, &x->textcolor);
    // The text is placed by its baseline, hence the added ascent. In a 60 by 20 box, a text 34
    // wide with ascent 10 and descent 3 starts at x 13, with its baseline at (20 - 13) / 2 + 10 =
    // 13.5. A text wider than the box starts at a negative x and overhangs both sides equally.
    jgraphics_move_to(g, (r.width - w) / 2., (r.height - (e.ascent + e.descent)) / 2. + e.ascent);
    jgraphics_show_text(g, text);
}

// Box texts name the face ("@fontface bold"); saved boxes give its number.
long textbutton_fontface_set(t_textbutton *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return 0;
    // A name that matches none of these gives plain, 0.
    if (atom_gettype(argv) == ATOM_SYM) {
        const char *n = atom_getsym(argv)->name;
        x->fontface = !strcmp(n, "bold")          ? 1
                      : !strcmp(n, "italic")      ? 2
                      : !strcmp(n, "bold italic") ? 3
                      : !strcmp(n, "bolditalic")  ? 3
                                                  : 0;
    } else {
        // Only the two style bits are kept, so 5 becomes 1 and 4 becomes 0.
        x->fontface = (long)atom_getlong(argv) & 3;
    }
    jbox_redraw(&x->box);
    return 0;
}

// One setter serves several attributes and finds out which by asking the attribute for its name.
// Symbols are unique per spelling, so comparing pointers is enough. No arguments means no change.
long textbutton_redraw_set(t_textbutton *x, t_attr *attr, long argc, atom *argv)
{
    symbol *name = (symbol *)object_method(attr, _sym_getname);
    if (argc < 1 || !argv || !name)
        return 0;
    if (name == _sym_textcolor) {
        jgraphics_attr_setrgba(x, attr, argc, argv);
    } else if (name == _sym_text || name == gensym("texton") || name == _sym_fontname) {
        // An atom that is not a symbol stores the empty symbol. For "texton" this brings back
        // "text", and for "fontname" paint falls back to Arial.
        symbol *s = atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
        (name == _sym_text ? x->text : name == gensym("texton") ? x->texton : x->fontname) = s;
    } else if (name == _sym_fontsize) {
        x->fontsize = atom_getfloat(argv);
    } else {
        // Any number but 0 is stored as 1, which the "mode == 1" test on release relies on. Every
        // name not matched earlier ends up in border, so a new attribute using this setter needs
        // its own branch.
        const long v = (long)atom_getlong(argv);
        (name == _sym_mode ? x->mode : name == _sym_state ? x->state : x->border) = v != 0;
    }
    jbox_redraw(&x->box);
    return 0;
}

void *textbutton_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_textbutton *)object_alloc(g_textbutton_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Defaults first, then the dictionary's attributes over them; the other order would lose saved
    // values.
    x->border = 1;
    x->text = gensym("Button");
    x->texton = _sym_nothing;
    x->fontname = gensym("Arial");
    x->fontsize = 11.6;
    x->textcolor = {0., 0., 0., 1.};
    // The default size is only for a box whose dictionary brings no rectangle; a saved size is
    // left alone.
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 60., 20.);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void textbutton_free(t_textbutton *x) { jbox_free(&x->box); }

using uiclass::add_attr;
using uiclass::add_saved;

}  // namespace

void textbutton_initclass(void)
{
    if (g_textbutton_class)
        return;
    kivclass *c = class_new("textbutton", as_method(textbutton_new), as_method(textbutton_free),
                            sizeof(t_textbutton), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"mousedown", as_method(textbutton_mousedown), ATOM_CANT},
        {"mouseup", as_method(textbutton_mouseup), ATOM_CANT},
        {"paint", as_method(textbutton_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    const method set = as_method(textbutton_redraw_set);
    struct Field {
        const char *name;
        symbol *type;
        long offset;
        const char *label;
    };
    // The type in each row must match the field at its offset: long, symbol pointer or double.
    // These rows share textbutton_redraw_set, which knows them by name, so renaming one means
    // changing it there too.
    const Field fields[] = {
        {"mode", _sym_long, (long)offsetof(t_textbutton, mode), "Mode"},
        {"state", _sym_long, (long)offsetof(t_textbutton, state), "State"},
        {"border", _sym_long, (long)offsetof(t_textbutton, border), "Border"},
        {"text", _sym_symbol, (long)offsetof(t_textbutton, text), "Text"},
        {"texton", _sym_symbol, (long)offsetof(t_textbutton, texton), "Text When On"},
        {"fontname", _sym_symbol, (long)offsetof(t_textbutton, fontname), "Font Name"},
        {"fontsize", _sym_float64, (long)offsetof(t_textbutton, fontsize), "Font Size"},
    };
    for (const Field &f : fields) {
        add_attr(c, attr_offset_new(f.name, f.type, 0, nullptr, set, f.offset));
        add_saved(c, f.name, f.label, nullptr);
    }
    // Registered apart from the table because its setter also accepts style names.
    add_attr(c,
             attr_offset_new("fontface", _sym_long, 0, nullptr, as_method(textbutton_fontface_set),
                             (long)offsetof(t_textbutton, fontface)));
    add_saved(c, "fontface", "Font Style", nullptr);
    add_attr(c, attr_offset_array_new("textcolor", _sym_float64, 4, 0, nullptr, set, 0,
                                      (long)offsetof(t_textbutton, textcolor)));
    add_saved(c, "textcolor", "Text Color", "rgba");
    class_register(_sym_box, c);
    g_textbutton_class = c;
}
