// The toggle ("toggle"): a box that is on (1, drawn with a cross) or off (0).
// A click in a locked view or "bang" flips it and sends the new state; a
// number sets it (any number but 0 is on) and passes the state on; "set"
// sets it without output. A number that is not finite is refused with a
// console line. Its state is not saved with the patcher; it answers
// "getvalueof"/"setvalueof", so the parameter layer can keep it. Its colours
// follow the box's style. Main thread or the box's scheduler.

#include "internals/ui/toggle.h"
#include "internals/ui/uiclass.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// Holds one on or off state that several messages change, each with its own rule for passing it
// on. Bangs, numbers and clicks go through toggle_take, which outputs even when nothing changed;
// "set" stores and tells the parameter layer but stays silent at the outlet; "setvalueof" outputs
// only on a change and does not tell the parameter layer. They all store through toggle_store,
// which redraws only on a change. Numbers that arrive as floats pass toggle_number first.
struct t_toggle {
    t_jbox box;
    outlet *out;
    char state;  // 0 or 1
    t_jrgba bgcolor;
    t_jrgba checkedcolor;
    t_jrgba uncheckedcolor;
};

kivclass *g_toggle_class;

// Holds the state; answers whether it changed.
bool toggle_store(t_toggle *x, bool on)
{
    const char s = on ? 1 : 0;
    const bool changed = s != x->state;
    x->state = s;
    if (changed)
        jbox_redraw(&x->box);
    return changed;
}

void toggle_take(t_toggle *x, bool on)
{
    toggle_store(x, on);
    // The state is stored before it is sent. If what the outlet drives sets the toggle again
    // before returning, the next line reads the state afresh and reports the latest value, not the
    // one sent here.
    outlet_int(x->out, x->state);
    uiclass::tell_parameter(x, x->state);
}

// A number as a state: false when it is no number the toggle can take.
bool toggle_number(t_toggle *x, double f, bool *on)
{
    // NaN compares unequal to 0, so without this test it would switch the toggle on. On refusal
    // *on is left unwritten, and callers must check the result before using it.
    if (std::isnan(f)) {
        object_error(&x->box.b_ob, "nan is not a state: ignored");
        return false;
    }
    *on = f != 0.;
    return true;
}

void toggle_bang(t_toggle *x) { toggle_take(x, !x->state); }
// Compared at its full 64 bits, so 4294967296 is on and not cut down to 0.
void toggle_int(t_toggle *x, int64_t n) { toggle_take(x, n != 0); }
// Nothing is rounded: 0.25 is on, and -0.0 is off.
void toggle_float(t_toggle *x, double f)
{
    bool on = false;
    if (toggle_number(x, f, &on))
        toggle_take(x, on);
}
void toggle_set(t_toggle *x, double f)
{
    bool on = false;
    if (toggle_number(x, f, &on)) {
        toggle_store(x, on);
        uiclass::tell_parameter(x, x->state);
    }
}

long toggle_getvalueof(t_toggle *x, long *count, atom **atoms)
{
    char alloc = 0;
    // Gives -1 when there is nowhere to put the value or no atom could be had; *atoms is written
    // only after this succeeds.
    if (!count || !atoms || atom_alloc(count, atoms, &alloc) != 0)
        return -1;
    atom_setlong(*atoms, x->state);
    *count = 1;
    return 0;
}

long toggle_setvalueof(t_toggle *x, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return -1;
    bool on = false;
    // Only the first atom is read. The order of the tests matters: a refused number never reaches
    // toggle_store, and an unchanged state sends nothing. Both cases still answer 0.
    if (toggle_number(x, atom_getfloat(atoms), &on) && toggle_store(x, on))
        outlet_int(x->out, x->state);
    return 0;
}

// Acts on the press itself; there is no release handler, so dragging off does not cancel the flip.
long toggle_mousedown(t_toggle *x, object *, t_pt, long)
{
    toggle_bang(x);
    return 1;
}

void toggle_paint(t_toggle *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const t_jrgba bg = uiclass::colour(x, _sym_bgcolor, x->bgcolor);
    uiclass::fill(g, r, bg);
    // The cross is drawn in both states and only its colour changes; with the defaults it is dark
    // when on and pale when off. The names looked up must be those registered in toggle_initclass.
    const t_jrgba cross = x->state
                              ? uiclass::colour(x, gensym("checkedcolor"), x->checkedcolor)
                              : uiclass::colour(x, gensym("uncheckedcolor"), x->uncheckedcolor);
    const double side = std::min(r.width, r.height);
    const double inset = std::max(3., side / 5.);
    const double left = (r.width - side) / 2. + inset, top = (r.height - side) / 2. + inset;
    const double span = std::max(1., side - 2. * inset);
    jgraphics_set_source_jrgba(g, &cross);
    jgraphics_set_line_width(g, std::max(1.5, side / 10.));
    jgraphics_move_to(g, left, top);
    jgraphics_line_to(g, left + span, top + span);
    jgraphics_move_to(g, left + span, top);
    jgraphics_line_to(g, left, top + span);
    jgraphics_stroke(g);
    // The frame comes last, over the fill. The half unit offset centres the line so that it covers
    // 0 to 1 at the left and top edges and stays within the box.
    jgraphics_set_source_rgba(g, 0.2, 0.2, 0.2, 1.);
    jgraphics_set_line_width(g, 1.);
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1., r.height - 1.);
    jgraphics_stroke(g);
}

void toggle_assist(t_toggle *, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s", kind == 1 ? "Number Sets, bang Flips" : "0 or 1");
}

void *toggle_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_toggle *)object_alloc(g_toggle_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Set ahead of attr_dictionary_process so that colours in the dictionary replace them.
    x->bgcolor = uiclass::kBoxFill;
    x->checkedcolor = {0.2, 0.2, 0.2, 1.};
    x->uncheckedcolor = {0.94, 0.94, 0.94, 1.};
    x->out = (outlet *)outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    uiclass::sane_size(&x->box.b_ob, d, 24., 24.);
    jbox_ready(&x->box);
    return x;
}

void toggle_free(t_toggle *x) { jbox_free(&x->box); }

using uiclass::add_attr;
using uiclass::add_saved;

}  // namespace

void toggle_initclass(void)
{
    if (g_toggle_class)
        return;
    kivclass *c = class_new("toggle", as_method(toggle_new), as_method(toggle_free),
                            sizeof(t_toggle), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    // The declared argument type must agree with the handler's signature: ATOM_LONG goes with
    // int64_t and ATOM_FLOAT with double, which is why "set" takes a double.
    const class_methodentry messages[] = {
        {"bang", as_method(toggle_bang), ATOM_NONE},
        {"int", as_method(toggle_int), ATOM_LONG},
        {"float", as_method(toggle_float), ATOM_FLOAT},
        {"set", as_method(toggle_set), ATOM_FLOAT},
        {"getvalueof", as_method(toggle_getvalueof), ATOM_CANT},
        {"setvalueof", as_method(toggle_setvalueof), ATOM_CANT},
        {"mousedown", as_method(toggle_mousedown), ATOM_CANT},
        {"assist", as_method(toggle_assist), ATOM_CANT},
        {"paint", as_method(toggle_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    // key is handed to uiclass::add_styled along with the attribute's name; "bgcolor" passes none.
    const struct {
        const char *name, *label, *key;
        long offset;
    } colours[] = {
        {"bgcolor", "Background Color", nullptr, (long)offsetof(t_toggle, bgcolor)},
        {"checkedcolor", "Check Color", "color", (long)offsetof(t_toggle, checkedcolor)},
        {"uncheckedcolor", "Uncheck Color", "elementcolor",
         (long)offsetof(t_toggle, uncheckedcolor)},
    };
    for (const auto &k : colours) {
        add_attr(c, attr_offset_array_new(k.name, _sym_float64, 4, 0, nullptr,
                                          as_method(uiclass::set_colour), 0, k.offset));
        add_saved(c, k.name, k.label, "rgba");
        uiclass::add_styled(c, k.name, k.key);
    }
    // As a parameter it holds an integer.
    static int32_t int_type = 1;
    // The class is given the address of int_type, which is static so that it outlives this call.
    class_extra_storeflags(c, gensym("paramtype"), (object *)&int_type, 2);
    class_register(_sym_box, c);
    // Stored only once the class is complete and registered; until then a repeated call starts
    // over.
    g_toggle_class = c;
}
