// The small push button of the program's own windows ("tarsk.button"): a
// rounded square filled with "bgcolor", with "activebgcolor" while it is held
// down. A click (pressed and released over it) tells its attached clients
// "modified" and sends "bang" out of its outlet; its hint is the common box
// "hint". Main thread.

#include "internals/ui/tarskbutton.h"
#include "internals/ui/uiclass.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {

// Turns mouse messages into single clicks. The press, drag and release handlers share one flag,
// pressed, which tarskbutton_press alone changes and from which paint picks its colour. There are
// two ways into tarskbutton_click: a release over a pressed button, and a "bang" message, which
// leaves pressed as it is. tarskbutton_initclass must have run first, because tarskbutton_new
// allocates from the class stored there.
struct t_tarskbutton {
    t_jbox box;
    outlet *out;
    char pressed;  // held down, the pointer over it
    t_jrgba bgcolor;
    t_jrgba activebgcolor;
};

kivclass *g_tarskbutton_class;

// Takes pt as relative to the box's top left corner and leaves out the right and bottom edges: at
// width 13, x 12.9 is inside and 13 is not. If the view gives no rectangle the answer is false, so
// a drag lifts the button and a release is no click.
bool inside(t_tarskbutton *x, object *view, t_pt pt)
{
    t_rect r{};
    return jbox_get_rect_for_view(&x->box.b_ob, view, &r) == 0 && pt.x >= 0 && pt.y >= 0 &&
           pt.x < r.width && pt.y < r.height;
}

void tarskbutton_press(t_tarskbutton *x, bool pressed)
{
    // Drags call this again and again; only a real change is stored and redrawn.
    if (x->pressed == (char)pressed)
        return;
    x->pressed = pressed ? 1 : 0;
    jbox_redraw(&x->box);
}

long tarskbutton_mousedown(t_tarskbutton *x, object *, t_pt, long)
{
    tarskbutton_press(x, true);
    return 1;
}

long tarskbutton_mousedrag(t_tarskbutton *x, object *view, t_pt pt, long)
{
    // Dragging off the button lifts it and dragging back presses it again, so releasing outside
    // cancels the click.
    tarskbutton_press(x, inside(x, view, pt));
    return 1;
}

void tarskbutton_click(t_tarskbutton *x)
{
    // Attached clients are told before anything connected to the outlet runs.
    object_notify(x, _sym_modified, nullptr);
    outlet_bang(x->out);
}

void tarskbutton_mouseup(t_tarskbutton *x, object *view, t_pt pt, long)
{
    // Must be read before the next call clears pressed. The button is up again by the time clients
    // and the outlet run, and x is not used after them.
    const bool clicked = x->pressed && inside(x, view, pt);
    tarskbutton_press(x, false);
    if (clicked)
        tarskbutton_click(x);
}

void tarskbutton_paint(t_tarskbutton *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const t_jrgba &fill = x->pressed ? x->activebgcolor : x->bgcolor;
    // The corner radius follows the shorter side: a 13 by 13 box gets 3.25, and its shape runs
    // from 0.5 to 12.5 both ways.
    const double round = std::min(r.width, r.height) / 4.;
    jgraphics_rectangle_rounded(g, 0.5, 0.5, r.width - 1., r.height - 1., round, round);
    jgraphics_set_source_jrgba(g, &fill);
    jgraphics_fill(g);
}

void tarskbutton_assist(t_tarskbutton *, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s", kind == 1 ? "bang Clicks the Button" : "bang When Clicked");
}

void *tarskbutton_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_tarskbutton *)object_alloc(g_tarskbutton_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // These defaults must come before attr_dictionary_process, or they would overwrite the colours
    // it takes from the dictionary.
    x->bgcolor = {0.45, 0.48, 0.55, 1.};
    x->activebgcolor = {0.62, 0.66, 0.74, 1.};
    x->out = (outlet *)outlet_new(x, "bang");
    attr_dictionary_process(x, d);
    uiclass::sane_size(&x->box.b_ob, d, 13., 13.);
    jbox_ready(&x->box);
    return x;
}

void tarskbutton_free(t_tarskbutton *x) { jbox_free(&x->box); }

using uiclass::add_attr;
using uiclass::add_saved;

}  // namespace

void tarskbutton_initclass(void)
{
    if (g_tarskbutton_class)
        return;
    kivclass *c = class_new("tarsk.button", as_method(tarskbutton_new), as_method(tarskbutton_free),
                            sizeof(t_tarskbutton), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"bang", as_method(tarskbutton_click), ATOM_NONE},
        {"mousedown", as_method(tarskbutton_mousedown), ATOM_CANT},
        {"mousedrag", as_method(tarskbutton_mousedrag), ATOM_CANT},
        {"mouseup", as_method(tarskbutton_mouseup), ATOM_CANT},
        {"assist", as_method(tarskbutton_assist), ATOM_CANT},
        {"paint", as_method(tarskbutton_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    // Each row's offset is where the attribute's four float64 values live, so the field must stay
    // four doubles in a row. A further colour needs a field, a default in tarskbutton_new and a
    // row here.
    const struct {
        const char *name, *label;
        long offset;
    } colours[] = {
        {"bgcolor", "Background Color", (long)offsetof(t_tarskbutton, bgcolor)},
        {"activebgcolor", "Active Background Color", (long)offsetof(t_tarskbutton, activebgcolor)},
    };
    for (const auto &k : colours) {
        add_attr(c, attr_offset_array_new(k.name, _sym_float64, 4, 0, nullptr,
                                          as_method(uiclass::set_colour), 0, k.offset));
        add_saved(c, k.name, k.label, "rgba");
    }
    class_register(_sym_box, c);
    // Set last, so a failed class_new leaves it null and the next call tries again.
    g_tarskbutton_class = c;
}
