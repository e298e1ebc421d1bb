// The "clickscreen" box: invisible, it draws nothing and hands each press
// and release to its listener's "clickscreen_mousedown" and
// "clickscreen_mouseup", called directly with (click screen, view,
// modifiers, x, y) in box coordinates. Without a listener clicks are
// ignored. Main thread.

#include "jpatcherlib/styles/paletteboxes.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/jbox.h"
#include "kiv/mess.h"
#include "kiv/object.h"

#include <cstddef>

namespace {

// Passes presses and releases in a box to another object by direct function call. The class setup
// interns the two method names and exposes the listener as an attribute; both mouse handlers then
// go through tell, which looks the method up on the listener at each click.
struct t_clickscreen {
    t_jbox box;
    // Borrowed: clickscreen_free leaves it alone.
    object *listener;
};

kivclass *g_class = nullptr;
symbol *sym_down, *sym_up;

using ListenerFn = void (*)(object *, object *, object *, long, double, double);

void tell(t_clickscreen *x, symbol *what, object *view, t_pt pt, long modifiers)
{
    if (!x->listener)
        return;
    // A listener that lacks the method is skipped. The cast checks nothing, so the listener's
    // function must match ListenerFn exactly, with the point taken as two doubles.
    if (method m = zgetfn(x->listener, what))
        as_fn<ListenerFn>(m)(x->listener, &x->box.b_ob, view, modifiers, pt.x, pt.y);
}

void clickscreen_mousedown(t_clickscreen *x, object *view, t_pt pt, long modifiers)
{
    tell(x, sym_down, view, pt, modifiers);
}

void clickscreen_mouseup(t_clickscreen *x, object *view, t_pt pt, long modifiers)
{
    tell(x, sym_up, view, pt, modifiers);
}

void *clickscreen_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    // Without a dictionary argument no box is made.
    if (!d)
        return nullptr;
    auto *x = (t_clickscreen *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_GROWBOTH | JBOX_NODRAWBOX, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Cleared before the dictionary's attributes are applied, as a later reset would wipe a
    // listener set there.
    x->listener = nullptr;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void clickscreen_free(t_clickscreen *x) { jbox_free(&x->box); }

}  // namespace

void clickscreen_initclass(void)
{
    // g_class is set only at the end, so repeated calls do nothing after a success, and a failed
    // class_new leaves room for another try.
    if (g_class)
        return;
    kivclass *c = class_new("clickscreen", as_method(clickscreen_new), as_method(clickscreen_free),
                            sizeof(t_clickscreen), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    sym_down = gensym("clickscreen_mousedown");
    sym_up = gensym("clickscreen_mouseup");
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    // ATOM_CANT marks methods called directly with C arguments, here the view, point and
    // modifiers, which a typed message could not supply.
    const class_methodentry messages[] = {
        {"mousedown", as_method(clickscreen_mousedown), ATOM_CANT},
        {"mouseup", as_method(clickscreen_mouseup), ATOM_CANT},
    };
    class_addmethods(c, messages);
    // No accessors are given, so setting the attribute writes straight into the struct field at
    // this offset.
    paletteboxes::add_attr(c, attr_offset_new("listener", _sym_object, 0, nullptr, nullptr,
                                              (long)offsetof(t_clickscreen, listener)));
    class_register(_sym_box, c);
    g_class = c;
}
