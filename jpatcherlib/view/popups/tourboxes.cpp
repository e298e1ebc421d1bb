// The boxes of a tour's stop patchers. "tourbutton": an invisible click
// area whose release tells the tour "tour_mouseup" with its identifier (go
// to the next or previous stop, a stop by id, end, lock, presentation, a
// "pv_" view command...). "tourmask": a hole in the tour's overlay, over a
// part of the stop or, with a "command", over that toolbar item. Both draw a
// dashed outline with their name only while the view is unlocked.
// "tourpatcher": passes every message to a "thispatcher" of the tour
// window's patcher. Main thread.

#include "jpatcherlib/lessons/tour.h"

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
#include "kiv/jmouse.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <cstddef>

namespace {

// Defines three box classes for tour patchers. The button and the mask share one struct,
// constructor, name attribute and paint method, and differ in their mouse methods, which do
// nothing themselves but send a notice with the name to whoever is attached. The third class draws
// nothing: while it is made it looks up the tour's window, creates its target there and then
// forwards messages to it. tourboxes_initclass has to run before any of them is made, because the
// constructors allocate from the class pointers it sets.
struct t_tourbox {
    t_jbox box;
    symbol *name;  // a button's "identifier", a mask's "command"
    // Exposed as an attribute by the mask only; the button's methods do not read it.
    char clickenabled;
};

// target stays null when no tour window was found; the object still exists then and swallows what
// it is sent.
struct t_tourpatcher {
    object ob;
    object *target;  // the "thispatcher" of the tour window, owned
};

// g_button also tells tourbox_paint which dash to use, and shows tourboxes_initclass that its work
// is done.
kivclass *g_button = nullptr, *g_mask = nullptr, *g_patcher = nullptr;

// False for null and for the empty symbol that name_set stores when it gets no symbol.
bool named(const t_tourbox *x) { return x->name && *x->name->name; }

void tourbox_paint(t_tourbox *x, object *view)
{
    if (patcherview_get_locked(view))
        return;
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    // Buttons get dashes of 2 with gaps of 2, masks 4 and 4, so the two can be told apart while
    // editing.
    const double dash = object_class(x) == g_button ? 2 : 4;
    double dashes[2] = {dash, dash};
    const t_jrgba black = {0, 0, 0, 1};
    jgraphics_set_source_jrgba(g, &black);
    jgraphics_set_line_width(g, 1);
    jgraphics_set_dash(g, dashes, 2, 0);
    // The half-pixel inset puts the line on pixel centres: a box 50 wide is stroked from .5 to
    // 49.5, which fills its first and last pixel columns exactly.
    jgraphics_rectangle(g, .5, .5, r.width - 1, r.height - 1);
    jgraphics_stroke(g);
    if (!named(x))
        return;
    t_jfont *font = jfont_create(nullptr, 0, 0, 11);
    if (!font)
        return;
    t_jtextlayout *tl = jtextlayout_create();
    jtextlayout_set(tl, x->name->name, font, 0, 0, r.width, r.height,
                    JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, 0);
    jtextlayout_settextcolor(tl, (t_jrgba *)&black);
    jtextlayout_draw(tl, g);
    jtextlayout_destroy(tl);
    jfont_destroy(font);
}

// Unlike the mask, a button reports even when its name is empty.
void button_mousedown(t_tourbox *x, object *, t_pt, long)
{
    object_notify(x, S("tour_mousedown"), x->name);
}

void button_mouseup(t_tourbox *x, object *, t_pt, long)
{
    object_notify(x, S("tour_mouseup"), x->name);
}

void button_mouseenter(t_tourbox *x, object *view, t_pt, long)
{
    jmouse_setcursor(view, &x->box.b_ob, 6);
}

void button_mouseleave(t_tourbox *x, object *view, t_pt, long)
{
    jmouse_setcursor(view, &x->box.b_ob, 1);
}

// A click on the mask itself is reported only when clicks are enabled and a command is set.
void mask_mousedown(t_tourbox *x, object *, t_pt, long)
{
    if (x->clickenabled && named(x))
        object_notify(x, S("tourmask_mousedown"), x->name);
}

// A click in the hole over no toolbar control.
void mask_toolbarmousedown(t_tourbox *x, object *, t_pt)
{
    // Either condition is enough here. With clicks enabled and no command the notice goes out with
    // null, so a receiver must accept that.
    if (named(x) || x->clickenabled)
        object_notify(x, S("tourmask_mousedown"), named(x) ? x->name : nullptr);
}

// Shared by both classes; nothing is made without a dictionary among the arguments.
void *tourbox_new(kivclass *c, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_tourbox *)object_alloc(c);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Given a value before the attributes are read, so that name is never null when the dictionary
    // leaves it out.
    x->name = _sym_nothing;
    // Runs name_set, which redraws the box, so jbox_new has to come first; jbox_ready follows once
    // the attributes are in place.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void *button_new(symbol *, long argc, atom *argv) { return tourbox_new(g_button, argc, argv); }
void *mask_new(symbol *, long argc, atom *argv) { return tourbox_new(g_mask, argc, argv); }
// name is a symbol, which lives in the shared symbol table, so only the box part is released.
void tourbox_free(t_tourbox *x) { jbox_free(&x->box); }

// A setter of its own, so that a new name shows at once. No argument, or one that is not a symbol,
// clears the name.
long name_set(t_tourbox *x, void *, long argc, atom *argv)
{
    x->name = argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    jbox_redraw(&x->box);
    return 0;
}

kivclass *tourbox_class(const char *name, method make, const char *nameattr)
{
    kivclass *c =
        class_new(name, make, as_method(tourbox_free), sizeof(t_tourbox), nullptr, ATOM_GIMME, 0);
    // Makes the constructor receive its arguments as a dictionary, which tourbox_new insists on.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(tourbox_paint), "paint", ATOM_CANT, 0);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 50. 50.");
    // Only the setter is replaced; reading goes straight to the field by its offset.
    if (t_attr *a = (t_attr *)attr_offset_new(nameattr, _sym_symbol, 0, nullptr,
                                              as_method(name_set), (long)offsetof(t_tourbox, name)))
        class_addattr(c, (object *)a);
    class_attr_addattr_parse(c, gensym(nameattr), "save", _sym_long, 0, "1");
    return c;
}

// ---- tourpatcher ----

void *tourpatcher_new(symbol *, long, atom *)
{
    auto *x = (t_tourpatcher *)object_alloc(g_patcher);
    if (!x)
        return nullptr;
    // Looks for the tour first under this key in the patcher being loaded, then in the object
    // bound to the key symbol itself.
    symbol *key = gensym("__tourguide__"), *current = _sym_pound_P;
    object *tour = nullptr;
    if (object *loading = current->thing)
        object_obex_lookup(loading, key, &tour);
    if (!tour)
        tour = key->thing;
    object *window = tourguide_window(tour);
    if (!window)
        return x;
    // A thispatcher belongs to the patcher bound to this symbol while it is created. The tour
    // window is bound for that one call and the old value put back, or the boxes loaded next would
    // land in the wrong patcher.
    object *was = current->thing;
    current->thing = window;
    x->target = (object *)object_new_typed(_sym_box, S("thispatcher"), 0, nullptr);
    current->thing = was;
    return x;
}

// Passes any selector on with its arguments; the target's result is dropped.
void tourpatcher_anything(t_tourpatcher *x, symbol *s, long argc, atom *argv)
{
    if (x->target)
        object_method_typed(x->target, s, argc, argv, nullptr);
}

void tourpatcher_free(t_tourpatcher *x)
{
    if (x->target)
        object_free(x->target);
}

}  // namespace

void tourboxes_initclass()
{
    if (g_button)
        return;
    g_button = tourbox_class("tourbutton", as_method(button_new), "identifier");
    const class_methodentry button[] = {
        {"mousedown", as_method(button_mousedown), ATOM_CANT},
        {"mouseup", as_method(button_mouseup), ATOM_CANT},
        {"mouseenter", as_method(button_mouseenter), ATOM_CANT},
        {"mouseleave", as_method(button_mouseleave), ATOM_CANT},
    };
    class_addmethods(g_button, button);
    class_register(_sym_box, g_button);

    g_mask = tourbox_class("tourmask", as_method(mask_new), "command");
    const class_methodentry mask[] = {
        {"mousedown", as_method(mask_mousedown), ATOM_CANT},
        {"toolbarmousedown", as_method(mask_toolbarmousedown), ATOM_CANT},
    };
    class_addmethods(g_mask, mask);
    // No getter or setter is given, so the value is read and written directly as a char in the
    // struct.
    if (t_attr *a = (t_attr *)attr_offset_new("clickenabled", _sym_char, 0, nullptr, nullptr,
                                              (long)offsetof(t_tourbox, clickenabled)))
        class_addattr(g_mask, (object *)a);
    class_attr_addattr_parse(g_mask, S("clickenabled"), "style", _sym_symbol, 0, "onoff");
    class_attr_addattr_parse(g_mask, S("clickenabled"), "save", _sym_long, 0, "1");
    class_register(_sym_box, g_mask);

    // Registered in the box name space but without jbox_initclass: it is a plain object with no
    // rectangle, painting or mouse methods.
    g_patcher = class_new("tourpatcher", as_method(tourpatcher_new), as_method(tourpatcher_free),
                          sizeof(t_tourpatcher), nullptr, ATOM_GIMME, 0);
    class_addmethod(g_patcher, as_method(tourpatcher_anything), "anything", ATOM_GIMME, 0);
    class_register(_sym_box, g_patcher);
}
