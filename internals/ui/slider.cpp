// The slider box ("slider"): one number between "min" and "min" plus "size"
// minus one, set by dragging the knob in a locked view or by a number at its
// inlet, and sent out of its outlet (as an integer unless "floatoutput").
// "set" changes it without output. It answers "getvalueof"/"setvalueof", so
// registering it in "box" makes it parameter-capable; every change it makes
// itself goes to its "valueof" attribute when it has one, and a value handed
// back that it already holds is not sent again, so one change leaves the
// outlet once. Main thread or the box's scheduler.

#include "internals/ui/slider.h"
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
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstdio>

namespace {

struct t_slider {
    t_jbox box;
    outlet *out;
    double value;  // always within the range, whole unless floatoutput
    long size;     // number of steps in the range, at least 1
    double min;    // the value at the knob's lowest place
    char floatoutput;
    t_jrgba bgcolor;
    t_jrgba knobcolor;
};

kivclass *g_slider_class;

double slider_top(const t_slider *x) { return x->min + (double)(x->size - 1); }

// The value the slider would hold for v: inside the range and, for an
// integer slider, rounded down. NaN is taken as the lowest place.
double slider_constrain(const t_slider *x, double v)
{
    if (std::isnan(v))
        v = x->min;
    if (!x->floatoutput)
        v = std::floor(v);
    if (v < x->min)
        v = x->min;
    double top = slider_top(x);
    return v > top ? top : v;
}

void slider_output(t_slider *x)
{
    if (x->floatoutput)
        outlet_float(x->out, x->value);
    else
        outlet_int(x->out, (int64_t)x->value);
}

// Holds v; answers whether the held value changed.
bool slider_store(t_slider *x, double v)
{
    double c = slider_constrain(x, v);
    bool changed = c != x->value;
    x->value = c;
    if (changed)
        jbox_redraw(&x->box);
    return changed;
}

void slider_take(t_slider *x, double v)
{
    slider_store(x, v);
    slider_output(x);
    uiclass::tell_parameter(x, x->value);
}

void slider_bang(t_slider *x) { slider_output(x); }
void slider_int(t_slider *x, int64_t n) { slider_take(x, (double)n); }
void slider_float(t_slider *x, double f) { slider_take(x, f); }
void slider_set(t_slider *x, double f)
{
    slider_store(x, f);
    uiclass::tell_parameter(x, x->value);
}

// The value as one atom, for the parameter layer; the caller frees it.
long slider_getvalueof(t_slider *x, long *count, atom **atoms)
{
    char alloc = 0;
    if (!count || !atoms || atom_alloc(count, atoms, &alloc) != 0)
        return -1;
    if (x->floatoutput)
        atom_setfloat(*atoms, x->value);
    else
        atom_setlong(*atoms, (int64_t)x->value);
    *count = 1;
    return 0;
}

// A value handed back by the parameter layer: held and sent, unless the
// slider already holds it (it is then its own change coming back).
long slider_setvalueof(t_slider *x, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return -1;
    if (slider_store(x, atom_getfloat(atoms)))
        slider_output(x);
    return 0;
}

// The knob runs along the longer side, bottom to top or left to right.
bool slider_vertical(const t_rect &r) { return r.height > r.width; }

double slider_value_at(const t_slider *x, const t_rect &r, t_pt pt)
{
    const bool vertical = slider_vertical(r);
    double length = (vertical ? r.height : r.width) - 4.;
    if (length <= 0.)
        return x->min;
    double along = vertical ? r.height - 2. - pt.y : pt.x - 2.;
    double fraction = along / length;
    fraction = fraction < 0. ? 0. : (fraction > 1. ? 1. : fraction);
    return x->min + fraction * (double)(x->size - 1) + (x->floatoutput ? 0. : 0.5);
}

long slider_mousedrag(t_slider *x, object *view, t_pt pt, long)
{
    t_rect r{};
    if (jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return 0;
    if (slider_store(x, slider_value_at(x, r, pt))) {
        slider_output(x);
        uiclass::tell_parameter(x, x->value);
    }
    return 1;
}

long slider_mousedown(t_slider *x, object *view, t_pt pt, long modifiers)
{
    t_rect r{};
    if (jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return 0;
    slider_take(x, slider_value_at(x, r, pt));
    (void)modifiers;
    return 1;
}

void slider_paint(t_slider *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const t_jrgba bg = uiclass::colour(x, _sym_bgcolor, x->bgcolor);
    const t_jrgba knob = uiclass::colour(x, gensym("knobcolor"), x->knobcolor);
    jgraphics_set_source_jrgba(g, &bg);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    double fraction = x->size > 1 ? (x->value - x->min) / (double)(x->size - 1) : 0.;
    jgraphics_set_source_jrgba(g, &knob);
    if (slider_vertical(r)) {
        double y = 2. + (1. - fraction) * (r.height - 4.);
        jgraphics_rectangle(g, 2., y - 2., r.width - 4., 4.);
    } else {
        double px = 2. + fraction * (r.width - 4.);
        jgraphics_rectangle(g, px - 2., 2., 4., r.height - 4.);
    }
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0.2, 0.2, 0.2, 1.);
    jgraphics_set_line_width(g, 1.);
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1., r.height - 1.);
    jgraphics_stroke(g);
}

// Changing the range keeps the value inside it.
long slider_size_set(t_slider *x, void *, long count, atom *atoms)
{
    if (count > 0 && atoms) {
        int64_t n = atom_getlong(atoms);
        x->size = n < 1 ? 1 : (n > 0x7fffffff ? 0x7fffffff : (long)n);
        slider_store(x, x->value);
    }
    return 0;
}
long slider_min_set(t_slider *x, void *, long count, atom *atoms)
{
    if (count > 0 && atoms) {
        double m = atom_getfloat(atoms);
        x->min = std::isfinite(m) ? m : 0.;
        slider_store(x, x->value);
    }
    return 0;
}
long slider_floatoutput_set(t_slider *x, void *, long count, atom *atoms)
{
    if (count > 0 && atoms) {
        x->floatoutput = atom_getlong(atoms) != 0;
        slider_store(x, x->value);
    }
    return 0;
}

void slider_assist(t_slider *, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s", kind == 1 ? "Set Slider Value" : "Slider Value");
}

void *slider_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_slider *)object_alloc(g_slider_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->size = 128;
    x->bgcolor = {0.94, 0.94, 0.94, 1.};
    x->knobcolor = {0.2, 0.2, 0.2, 1.};
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 20., 140.);
    x->out = (outlet *)outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void slider_free(t_slider *x) { jbox_free(&x->box); }

using uiclass::add_attr;
using uiclass::add_saved;

}  // namespace

void slider_initclass(void)
{
    if (g_slider_class)
        return;
    kivclass *c = class_new("slider", as_method(slider_new), as_method(slider_free),
                            sizeof(t_slider), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"bang", as_method(slider_bang), ATOM_NONE},
        {"int", as_method(slider_int), ATOM_LONG},
        {"float", as_method(slider_float), ATOM_FLOAT},
        {"set", as_method(slider_set), ATOM_FLOAT},
        {"getvalueof", as_method(slider_getvalueof), ATOM_CANT},
        {"setvalueof", as_method(slider_setvalueof), ATOM_CANT},
        {"mousedown", as_method(slider_mousedown), ATOM_CANT},
        {"mousedrag", as_method(slider_mousedrag), ATOM_CANT},
        {"assist", as_method(slider_assist), ATOM_CANT},
        {"paint", as_method(slider_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    add_attr(c, attr_offset_new("size", _sym_long, 0, nullptr, as_method(slider_size_set),
                                (long)offsetof(t_slider, size)));
    add_attr(c, attr_offset_new("min", _sym_float64, 0, nullptr, as_method(slider_min_set),
                                (long)offsetof(t_slider, min)));
    add_attr(c, attr_offset_new("floatoutput", _sym_char, 0, nullptr,
                                as_method(slider_floatoutput_set),
                                (long)offsetof(t_slider, floatoutput)));
    add_attr(c, attr_offset_array_new("bgcolor", _sym_float64, 4, 0, nullptr,
                                      as_method(uiclass::set_colour), 0,
                                      (long)offsetof(t_slider, bgcolor)));
    add_attr(c, attr_offset_array_new("knobcolor", _sym_float64, 4, 0, nullptr,
                                      as_method(uiclass::set_colour), 0,
                                      (long)offsetof(t_slider, knobcolor)));
    add_saved(c, "size", "Range", nullptr);
    add_saved(c, "min", "Output Minimum", nullptr);
    add_saved(c, "floatoutput", "Float Output", "onoff");
    add_saved(c, "bgcolor", "Background Color", "rgba");
    add_saved(c, "knobcolor", "Knob Color", "rgba");
    uiclass::add_styled(c, "bgcolor", nullptr);
    uiclass::add_styled(c, "knobcolor", "color");
    // As a parameter it holds a number: its parameter type is Float.
    static int32_t float_type = 0;
    class_extra_storeflags(c, gensym("paramtype"), (object *)&float_type, 2);
    class_register(_sym_box, c);
    g_slider_class = c;
}
