// The "scrubber" box: the thin position control over the lesson window's
// time line. Its one value, 0 to 1, is where the movie stands; a press or
// drag at x sets it from x and tells the box's clients "mousedown",
// "mousedrag" or "mouseup". It draws only its knob: the track under it is
// the range bar. Main thread.

#include "jpatcherlib/lessons/lessonwindow.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"

#include <algorithm>
#include <cmath>

namespace {

struct t_scrubber {
    t_jbox box;
    double value;
};

kivclass *g_class = nullptr;

// The knob's diameter: the value spans the width less one knob.
constexpr double kKnob = 7;

double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0; }

void scrubber_set(t_scrubber *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    x->value = clamp01(atom_getfloat(argv));
    jbox_redraw(&x->box);
}

void scrubber_getvalue(t_scrubber *x, double *out)
{
    if (out)
        *out = x->value;
}

void track(t_scrubber *x, object *view, t_pt pt, symbol *event)
{
    t_rect r{};
    if (jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    x->value = r.width > kKnob ? clamp01((pt.x - kKnob / 2) / (r.width - kKnob)) : 0;
    object_notify(x, event, nullptr);
    jbox_redraw(&x->box);
}

void scrubber_mousedown(t_scrubber *x, object *view, t_pt pt, long)
{
    track(x, view, pt, _sym_mousedown);
}

void scrubber_mousedrag(t_scrubber *x, object *view, t_pt pt, long)
{
    track(x, view, pt, _sym_mousedrag);
}

void scrubber_mouseup(t_scrubber *x, object *view, t_pt pt, long)
{
    track(x, view, pt, _sym_mouseup);
}

void scrubber_paint(t_scrubber *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const double cx = kKnob / 2 + std::max(0.0, r.width - kKnob) * x->value;
    jgraphics_ellipse(g, cx - kKnob / 2, r.height / 2 - kKnob / 2, kKnob, kKnob);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_fill(g);
}

void *scrubber_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_scrubber *)object_alloc(g_class);
    if (!x)
        return nullptr;
    // Drawn first and last in, without a box frame, growing both ways.
    jbox_new(&x->box, 79, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->value = 0;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void scrubber_free(t_scrubber *x) { jbox_free(&x->box); }

}  // namespace

void scrubber_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("scrubber", as_method(scrubber_new), as_method(scrubber_free),
                            sizeof(t_scrubber), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"set", as_method(scrubber_set), ATOM_GIMME},
        {"getvalue", as_method(scrubber_getvalue), ATOM_CANT},
        {"mousedown", as_method(scrubber_mousedown), ATOM_CANT},
        {"mousedrag", as_method(scrubber_mousedrag), ATOM_CANT},
        {"mouseup", as_method(scrubber_mouseup), ATOM_CANT},
        {"paint", as_method(scrubber_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 10.");
    class_attr_addattr_parse(c, _sym_patching_size, "min", _sym_float64, 0, "1. 1.");
    class_register(_sym_box, c);
    g_class = c;
}
