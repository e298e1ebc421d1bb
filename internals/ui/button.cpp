// The bang button ("button"): a round button that sends "bang" out of its
// outlet for any message at its inlet and for a click in a locked view, and
// flashes in its "blinkcolor" for "blinktime" milliseconds each time. Its
// colours follow the box's style. Main thread or the box's scheduler (the
// flash ends on the scheduler's clock).

#include "internals/ui/button.h"
#include "internals/ui/uiclass.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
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

// Turns whatever arrives, a message or a click, into one bang and a short flash. All input
// handlers end in button_bang, which raises the flashing flag, starts the clock and sends; when
// the clock runs out, button_unflash lowers the flag. Both ask for a redraw, and painting only
// reads the flag. The clock belongs to the box and is freed with it. button_initclass must have
// run before a button is made, because button_new allocates from the class it stores.
struct t_button {
    t_jbox box;
    outlet *out;
    t_clock *unflash;
    char flashing;
    double blinktime;  // milliseconds, at least 1
    t_jrgba bgcolor;
    t_jrgba blinkcolor;
    t_jrgba outlinecolor;
};

kivclass *g_button_class;

void button_unflash(t_button *x)
{
    x->flashing = 0;
    jbox_redraw(&x->box);
}

// Flashes (again from the start when already flashing), then sends.
void button_bang(t_button *x)
{
    x->flashing = 1;
    jbox_redraw(&x->box);
    clock_fdelay(x->unflash, x->blinktime);
    // Sent last, so the flag and the clock are already set if something connected bangs this
    // button again in reply.
    outlet_bang(x->out);
}

// The number itself is dropped; even 0 bangs.
void button_int(t_button *x, int64_t) { button_bang(x); }
void button_float(t_button *x, double) { button_bang(x); }
void button_anything(t_button *x, symbol *, long, atom *) { button_bang(x); }

long button_mousedown(t_button *x, object *, t_pt, long)
{
    button_bang(x);
    return 1;
}

void button_paint(t_button *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const t_jrgba bg = uiclass::colour(x, _sym_bgcolor, x->bgcolor);
    const t_jrgba blink = uiclass::colour(x, gensym("blinkcolor"), x->blinkcolor);
    const t_jrgba outline = uiclass::colour(x, gensym("outlinecolor"), x->outlinecolor);
    uiclass::fill(g, r, bg);
    const double side = std::min(r.width, r.height);
    // The circle follows the shorter side, and the radius never falls below 1 in a tiny box. At 24
    // by 24 the radius is 9 and the outline 2 thick, so it reaches 10 from the centre and leaves 2
    // to the edge.
    const double radius = std::max(1., side / 2. - 3.);
    const double cx = r.width / 2., cy = r.height / 2.;
    jgraphics_arc(g, cx, cy, radius, 0., 2. * M_PI);
    if (x->flashing) {
        jgraphics_set_source_jrgba(g, &blink);
        // Keeps the circle as the current path, which the outline stroke below still needs.
        jgraphics_fill_preserve(g);
    }
    jgraphics_set_source_jrgba(g, &outline);
    jgraphics_set_line_width(g, std::max(1., side / 12.));
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 0.2, 0.2, 0.2, 1.);
    jgraphics_set_line_width(g, 1.);
    // Inset by half the line's width, so the frame stays within the box.
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1., r.height - 1.);
    jgraphics_stroke(g);
}

long button_blinktime_set(t_button *x, void *, long count, atom *atoms)
{
    if (count > 0 && atoms) {
        const double ms = atom_getfloat(atoms);
        // 0 becomes 1 and 20000 becomes 10000. Infinity and NaN are caught first, as clamp would
        // let NaN through, and give the default 150. Without arguments the time stays as it was.
        x->blinktime = std::isfinite(ms) ? std::clamp(ms, 1., 10000.) : 150.;
    }
    return 0;
}

void button_assist(t_button *, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s", kind == 1 ? "Anything Flashes and Sends bang" : "bang");
}

void *button_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    // A button can be made only from a dictionary; without one nothing is allocated.
    if (!d)
        return nullptr;
    auto *x = (t_button *)object_alloc(g_button_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->unflash = clock_new(x, as_method(button_unflash));
    // Defaults go in before attr_dictionary_process, so saved values overwrite them and anything
    // not saved keeps its default.
    x->blinktime = 150.;
    x->bgcolor = uiclass::kBoxFill;
    x->blinkcolor = {1., 0.74, 0.05, 1.};
    x->outlinecolor = {0.2, 0.2, 0.2, 1.};
    x->out = (outlet *)outlet_new(x, "bang");
    attr_dictionary_process(x, d);
    uiclass::sane_size(&x->box.b_ob, d, 24., 24.);
    jbox_ready(&x->box);
    return x;
}

void button_free(t_button *x)
{
    // Freed before the box, so that a flash still running cannot call button_unflash on freed
    // memory.
    if (x->unflash)
        object_free(x->unflash);
    jbox_free(&x->box);
}

using uiclass::add_attr;
using uiclass::add_saved;

}  // namespace

void button_initclass(void)
{
    if (g_button_class)
        return;
    kivclass *c = class_new("button", as_method(button_new), as_method(button_free),
                            sizeof(t_button), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    // "list" and "anything" share a handler, as neither the name nor the arguments matter.
    const class_methodentry messages[] = {
        {"bang", as_method(button_bang), ATOM_NONE},
        {"int", as_method(button_int), ATOM_LONG},
        {"float", as_method(button_float), ATOM_FLOAT},
        {"list", as_method(button_anything), ATOM_GIMME},
        {"anything", as_method(button_anything), ATOM_GIMME},
        {"mousedown", as_method(button_mousedown), ATOM_CANT},
        {"assist", as_method(button_assist), ATOM_CANT},
        {"paint", as_method(button_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    add_attr(c,
             attr_offset_new("blinktime", _sym_float64, 0, nullptr, as_method(button_blinktime_set),
                             (long)offsetof(t_button, blinktime)));
    add_saved(c, "blinktime", "Blink Time (ms)", nullptr);
    // The same 150 is set in button_new and used as the fallback in button_blinktime_set; change
    // the three together.
    class_attr_addattr_parse(c, gensym("blinktime"), "default", _sym_float64, 0, "150.");
    // key is the style's colour name given to add_styled: "color" for the flash and "elementcolor"
    // for the outline, while bgcolor passes null.
    const struct {
        const char *name, *label, *key;
        long offset;
    } colours[] = {
        {"bgcolor", "Background Color", nullptr, (long)offsetof(t_button, bgcolor)},
        {"blinkcolor", "Blink Color", "color", (long)offsetof(t_button, blinkcolor)},
        {"outlinecolor", "Outline Color", "elementcolor", (long)offsetof(t_button, outlinecolor)},
    };
    for (const auto &k : colours) {
        add_attr(c, attr_offset_array_new(k.name, _sym_float64, 4, 0, nullptr,
                                          as_method(uiclass::set_colour), 0, k.offset));
        add_saved(c, k.name, k.label, "rgba");
        uiclass::add_styled(c, k.name, k.key);
    }
    class_register(_sym_box, c);
    // Stored only after registration, so the check at the top stops later calls but allows another
    // try after a failed class_new.
    g_button_class = c;
}
