// The range bar box ("rslider"): two whole numbers, a low and a high end,
// both between "min" and "min" plus "size" minus one, drawn as a filled band
// over the box's length. "list" with two numbers sets the range and sends it
// out as a list; "set" changes it without output. In a locked view the end
// nearer the pointer follows it; each change made that way is sent and
// notified "modified" to attached clients. It answers "getvalueof" and
// "setvalueof" with the two ends. The bar runs along the longer side, from
// the bottom up or from left to right. Colours may be given as the name of
// an interface colour. Main thread.

#include "internals/ui/rslider.h"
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
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" long jcolor_getjrgba(symbol *name, t_jrgba *c);

namespace {

struct t_rslider {
    t_jbox box;
    outlet *out;
    long ends[2];  // low, high; always within the range, low <= high
    long size;     // number of steps in the range, at least 1
    long min;      // the value at the bar's start
    int grabbed;   // the end the pointer moves, 0 or 1
    t_jrgba bgcolor;
    t_jrgba color;
    t_jrgba bordercolor;
};

kivclass *g_rslider_class;

long rslider_clip(const t_rslider *x, double v)
{
    if (!std::isfinite(v))
        v = v > 0 ? 1e18 : (double)x->min;
    double top = (double)x->min + (double)(x->size - 1);
    v = std::floor(v);
    if (v < (double)x->min)
        v = (double)x->min;
    return (long)(v > top ? top : v);
}

// Holds the two ends, in order and inside the range; answers whether the
// held range changed.
bool rslider_store(t_rslider *x, double a, double b)
{
    long lo = rslider_clip(x, a), hi = rslider_clip(x, b);
    if (lo > hi) {
        long t = lo;
        lo = hi;
        hi = t;
    }
    bool changed = lo != x->ends[0] || hi != x->ends[1];
    x->ends[0] = lo;
    x->ends[1] = hi;
    if (changed)
        jbox_redraw(&x->box);
    return changed;
}

void rslider_output(t_rslider *x)
{
    atom a[2];
    atom_setlong(a, x->ends[0]);
    atom_setlong(a + 1, x->ends[1]);
    outlet_list(x->out, nullptr, 2, a);
}

// Two numbers from a message; a single number sets both ends.
bool rslider_pair(long argc, atom *argv, double &a, double &b)
{
    if (argc < 1 || !argv)
        return false;
    for (long i = 0; i < argc && i < 2; ++i)
        if (atom_gettype(argv + i) != ATOM_LONG && atom_gettype(argv + i) != ATOM_FLOAT)
            return false;
    a = atom_getfloat(argv);
    b = argc > 1 ? atom_getfloat(argv + 1) : a;
    return true;
}

void rslider_list(t_rslider *x, symbol *, long argc, atom *argv)
{
    double a = 0, b = 0;
    if (!rslider_pair(argc, argv, a, b)) {
        object_error((object *)x, "rslider: list needs two numbers");
        return;
    }
    rslider_store(x, a, b);
    rslider_output(x);
}

void rslider_set(t_rslider *x, symbol *, long argc, atom *argv)
{
    double a = 0, b = 0;
    if (rslider_pair(argc, argv, a, b))
        rslider_store(x, a, b);
}

void rslider_bang(t_rslider *x) { rslider_output(x); }

long rslider_getvalueof(t_rslider *x, long *count, atom **atoms)
{
    char alloc = 0;
    if (!count || !atoms || atom_alloc_array(2, count, atoms, &alloc) != 0)
        return -1;
    atom_setlong(*atoms, x->ends[0]);
    atom_setlong(*atoms + 1, x->ends[1]);
    *count = 2;
    return 0;
}

// A range handed back by the parameter layer: held and sent, unless it is
// already held (it is then the bar's own change coming back).
long rslider_setvalueof(t_rslider *x, long count, atom *atoms)
{
    double a = 0, b = 0;
    if (!rslider_pair(count, atoms, a, b))
        return -1;
    if (rslider_store(x, a, b))
        rslider_output(x);
    return 0;
}

bool rslider_vertical(const t_rect &r) { return r.height > r.width; }

// The value under a point of the box, 2 pixels kept clear at each end.
double rslider_value_at(const t_rslider *x, const t_rect &r, t_pt pt)
{
    const bool vertical = rslider_vertical(r);
    double length = (vertical ? r.height : r.width) - 4.;
    if (length <= 0.)
        return (double)x->min;
    double along = vertical ? r.height - 2. - pt.y : pt.x - 2.;
    double fraction = along / length;
    fraction = fraction < 0. ? 0. : (fraction > 1. ? 1. : fraction);
    return (double)x->min + fraction * (double)(x->size - 1) + 0.5;
}

// The pointer moved the grabbed end: a change goes out and to the clients.
void rslider_move(t_rslider *x, double v)
{
    double other = (double)x->ends[1 - x->grabbed];
    long end = rslider_clip(x, v);
    // Dragged past the other end, the grabbed end becomes the other one.
    if ((x->grabbed == 0 && end > other) || (x->grabbed == 1 && end < other))
        x->grabbed = 1 - x->grabbed;
    if (rslider_store(x, (double)end, other)) {
        rslider_output(x);
        object_notify(x, _sym_modified, nullptr);
    }
}

long rslider_mousedown(t_rslider *x, object *view, t_pt pt, long)
{
    t_rect r{};
    if (jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return 0;
    double v = rslider_value_at(x, r, pt);
    long at = rslider_clip(x, v);
    x->grabbed = std::labs(at - x->ends[0]) <= std::labs(at - x->ends[1]) ? 0 : 1;
    rslider_move(x, v);
    return 1;
}

long rslider_mousedrag(t_rslider *x, object *view, t_pt pt, long)
{
    t_rect r{};
    if (jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return 0;
    rslider_move(x, rslider_value_at(x, r, pt));
    return 1;
}

void rslider_paint(t_rslider *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    // Each step is one equal part of the length; the band covers the steps
    // from the low end to the high end, both included.
    const double steps = (double)x->size;
    const double from = (double)(x->ends[0] - x->min) / steps;
    const double to = (double)(x->ends[1] - x->min + 1) / steps;
    jgraphics_set_source_jrgba(g, &x->color);
    if (rslider_vertical(r)) {
        double len = r.height - 4.;
        jgraphics_rectangle(g, 2., 2. + (1. - to) * len, r.width - 4., (to - from) * len);
    } else {
        double len = r.width - 4.;
        jgraphics_rectangle(g, 2. + from * len, 2., (to - from) * len, r.height - 4.);
    }
    jgraphics_fill(g);
    if (x->bordercolor.alpha > 0.) {
        jgraphics_set_source_jrgba(g, &x->bordercolor);
        jgraphics_set_line_width(g, 1.);
        jgraphics_rectangle(g, 0.5, 0.5, r.width - 1., r.height - 1.);
        jgraphics_stroke(g);
    }
}

// A colour is four numbers or the name of an interface colour.
long rslider_color_set(t_rslider *x, t_attr *attr, long count, atom *atoms)
{
    const long offset = (long)object_method(attr, _sym_getoffset);
    if (count > 0 && atoms && atom_gettype(atoms) == ATOM_SYM && offset > 0) {
        t_jrgba c{};
        if (jcolor_getjrgba(atom_getsym(atoms), &c))
            *(t_jrgba *)((char *)x + offset) = c;
    } else {
        jgraphics_attr_setrgba(x, attr, count, atoms);
    }
    jbox_redraw(&x->box);
    return 0;
}

// Changing the range keeps the ends inside it.
long rslider_size_set(t_rslider *x, void *, long count, atom *atoms)
{
    if (count > 0 && atoms) {
        int64_t n = atom_getlong(atoms);
        x->size = n < 1 ? 1 : (n > 0x7fffffff ? 0x7fffffff : (long)n);
        rslider_store(x, (double)x->ends[0], (double)x->ends[1]);
    }
    return 0;
}
long rslider_min_set(t_rslider *x, void *, long count, atom *atoms)
{
    if (count > 0 && atoms) {
        int64_t m = atom_getlong(atoms);
        x->min = m < -0x3fffffff ? -0x3fffffff : (m > 0x3fffffff ? 0x3fffffff : (long)m);
        rslider_store(x, (double)x->ends[0], (double)x->ends[1]);
    }
    return 0;
}

void rslider_assist(t_rslider *, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s", kind == 1 ? "Set Range (list of two numbers)" : "Range");
}

void *rslider_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_rslider *)object_alloc(g_rslider_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->size = 128;
    x->bgcolor = {0.94, 0.94, 0.94, 1.};
    x->color = {0.3, 0.45, 0.7, 1.};
    x->bordercolor = {0.2, 0.2, 0.2, 1.};
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 140., 20.);
    x->out = (outlet *)outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void rslider_free(t_rslider *x) { jbox_free(&x->box); }

using uiclass::add_attr;
using uiclass::add_saved;

void rslider_add_color(kivclass *c, const char *name, long offset, const char *label)
{
    add_attr(c, attr_offset_array_new(name, _sym_float64, 4, 0, nullptr,
                                      as_method(rslider_color_set), 0, offset));
    if (label)
        add_saved(c, name, label, "rgba");
}

}  // namespace

void rslider_initclass(void)
{
    if (g_rslider_class)
        return;
    kivclass *c = class_new("rslider", as_method(rslider_new), as_method(rslider_free),
                            sizeof(t_rslider), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"bang", as_method(rslider_bang), ATOM_NONE},
        {"list", as_method(rslider_list), ATOM_GIMME},
        {"set", as_method(rslider_set), ATOM_GIMME},
        {"getvalueof", as_method(rslider_getvalueof), ATOM_CANT},
        {"setvalueof", as_method(rslider_setvalueof), ATOM_CANT},
        {"mousedown", as_method(rslider_mousedown), ATOM_CANT},
        {"mousedrag", as_method(rslider_mousedrag), ATOM_CANT},
        {"assist", as_method(rslider_assist), ATOM_CANT},
        {"paint", as_method(rslider_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    add_attr(c, attr_offset_new("size", _sym_long, 0, nullptr, as_method(rslider_size_set),
                                (long)offsetof(t_rslider, size)));
    add_attr(c, attr_offset_new("min", _sym_long, 0, nullptr, as_method(rslider_min_set),
                                (long)offsetof(t_rslider, min)));
    add_saved(c, "size", "Range", nullptr);
    add_saved(c, "min", "Output Minimum", nullptr);
    rslider_add_color(c, "bgcolor", (long)offsetof(t_rslider, bgcolor), "Background Color");
    rslider_add_color(c, "color", (long)offsetof(t_rslider, color), "Range Color");
    // The band's colour answers to "fgcolor" too, the name some callers use.
    rslider_add_color(c, "fgcolor", (long)offsetof(t_rslider, color), nullptr);
    rslider_add_color(c, "bordercolor", (long)offsetof(t_rslider, bordercolor), "Border Color");
    class_register(_sym_box, c);
    g_rslider_class = c;
}
