// The floating-point number box ("flonum"): it shows one number, set by a
// number at its inlet or by dragging up and down in a locked view (whole
// steps from the left half of the box, hundredths from the right half), and
// sends it out of its outlet; "set" changes it without output. The number
// shows with "numdecimalplaces" digits after the point, or in its shortest
// form when that is 0. It answers "getvalueof"/"setvalueof", so it is
// parameter-capable; a change it makes itself goes to its "valueof"
// attribute when it has one, and a value handed back that it already holds
// is not sent again. Main thread or the box's scheduler.

#include "internals/ui/flonum.h"
#include "internals/ui/uiclass.h"

#include "core/objects/callcast.h"
#include "core/objects/methodtable.h"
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
#include "kiv/patcher.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

struct t_flonum {
    t_jbox box;
    outlet *out;
    double value;  // always finite
    long numdecimalplaces;
    t_jrgba bgcolor;
    t_jrgba textcolor;
    double drag_from_y;  // where the press was, for the drag's distance
    double drag_from;    // the value at the press
    double drag_step;    // per pixel of the drag
};

kivclass *g_flonum_class;

void flonum_tell_parameter(t_flonum *x)
{
    // Only a parameter has "valueof", and a set of a missing attribute does
    // nothing: the lookup inside the set is the test, made once.
    static symbol *const valueof = gensym("valueof");
    object_attr_setfloat(x, valueof, x->value);
}

// Holds v (a number that is not finite is taken as 0); answers whether the
// held value changed.
bool flonum_store(t_flonum *x, double v)
{
    if (!std::isfinite(v))
        v = 0.;
    bool changed = v != x->value;
    x->value = v;
    if (changed)
        jbox_redraw(&x->box);
    return changed;
}

void flonum_take(t_flonum *x, double v)
{
    flonum_store(x, v);
    outlet_float(x->out, x->value);
    flonum_tell_parameter(x);
}

void flonum_bang(t_flonum *x) { outlet_float(x->out, x->value); }
void flonum_int(t_flonum *x, int64_t n) { flonum_take(x, (double)n); }
void flonum_float(t_flonum *x, double f) { flonum_take(x, f); }
void flonum_set(t_flonum *x, double f)
{
    flonum_store(x, f);
    flonum_tell_parameter(x);
}

long flonum_getvalueof(t_flonum *x, long *count, atom **atoms)
{
    char alloc = 0;
    if (!count || !atoms || atom_alloc(count, atoms, &alloc) != 0)
        return -1;
    atom_setfloat(*atoms, x->value);
    *count = 1;
    return 0;
}

long flonum_setvalueof(t_flonum *x, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return -1;
    if (flonum_store(x, atom_getfloat(atoms)))
        outlet_float(x->out, x->value);
    return 0;
}

// The number as shown: fixed digits, or the shortest form with a point.
void flonum_text(const t_flonum *x, char *text, size_t size)
{
    if (x->numdecimalplaces > 0) {
        snprintf(text, size, "%.*f", (int)x->numdecimalplaces, x->value);
        return;
    }
    snprintf(text, size, "%.6g", x->value);
    if (!strpbrk(text, ".e") && strlen(text) + 1 < size)
        strcat(text, ".");
}

long flonum_mousedown(t_flonum *x, object *view, t_pt pt, long)
{
    t_rect r{};
    if (jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return 0;
    x->drag_from_y = pt.y;
    x->drag_from = x->value;
    x->drag_step = pt.x > r.width / 2. ? 0.01 : 1.;
    return 1;
}

// Upwards is more; the value is counted from the press, so rounding does
// not build up over a long drag.
long flonum_mousedrag(t_flonum *x, object *, t_pt pt, long)
{
    double steps = std::round(x->drag_from_y - pt.y);
    if (flonum_store(x, x->drag_from + steps * x->drag_step)) {
        outlet_float(x->out, x->value);
        flonum_tell_parameter(x);
    }
    return 1;
}

void flonum_paint(t_flonum *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    // The triangle that marks a number box.
    jgraphics_set_source_jrgba(g, &x->textcolor);
    double mid = r.height / 2.;
    jgraphics_move_to(g, 3., mid - 4.);
    jgraphics_line_to(g, 8., mid);
    jgraphics_line_to(g, 3., mid + 4.);
    jgraphics_close_path(g);
    jgraphics_fill(g);
    char text[64];
    flonum_text(x, text, sizeof text);
    symbol *font = jbox_get_fontname(&x->box.b_ob);
    double size = jbox_get_fontsize(&x->box.b_ob);
    jgraphics_select_font_face(g, font && font->name && *font->name ? font->name : "Sans Serif", 0,
                               0);
    jgraphics_set_font_size(g, size > 0. ? size : 12.);
    double w = 0., h = 0.;
    jgraphics_text_measure(g, text, &w, &h);
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(g, &e);
    jgraphics_move_to(g, 12., (r.height - (e.ascent + e.descent)) / 2. + e.ascent);
    jgraphics_show_text(g, text);
    jgraphics_set_source_rgba(g, 0.2, 0.2, 0.2, 1.);
    jgraphics_set_line_width(g, 1.);
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1., r.height - 1.);
    jgraphics_stroke(g);
}

long flonum_numdecimalplaces_set(t_flonum *x, void *, long count, atom *atoms)
{
    if (count > 0 && atoms) {
        int64_t n = atom_getlong(atoms);
        x->numdecimalplaces = n < 0 ? 0 : (n > 12 ? 12 : (long)n);
        jbox_redraw(&x->box);
    }
    return 0;
}

void flonum_assist(t_flonum *, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s", kind == 1 ? "Set Number" : "Number");
}

void *flonum_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_flonum *)object_alloc(g_flonum_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_FONTATTR, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->bgcolor = {0.94, 0.94, 0.94, 1.};
    x->textcolor = {0., 0., 0., 1.};
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 50., 22.);
    x->out = (outlet *)outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void flonum_free(t_flonum *x) { jbox_free(&x->box); }

using uiclass::add_attr;
using uiclass::add_saved;

}  // namespace

void flonum_initclass(void)
{
    if (g_flonum_class)
        return;
    kivclass *c = class_new("flonum", as_method(flonum_new), as_method(flonum_free),
                            sizeof(t_flonum), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    const class_methodentry messages[] = {
        {"bang", as_method(flonum_bang), ATOM_NONE},
        {"int", as_method(flonum_int), ATOM_LONG},
        {"float", as_method(flonum_float), ATOM_FLOAT},
        {"set", as_method(flonum_set), ATOM_FLOAT},
        {"getvalueof", as_method(flonum_getvalueof), ATOM_CANT},
        {"setvalueof", as_method(flonum_setvalueof), ATOM_CANT},
        {"mousedown", as_method(flonum_mousedown), ATOM_CANT},
        {"mousedrag", as_method(flonum_mousedrag), ATOM_CANT},
        {"assist", as_method(flonum_assist), ATOM_CANT},
        {"paint", as_method(flonum_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    add_attr(c, attr_offset_new("numdecimalplaces", _sym_long, 0, nullptr,
                                as_method(flonum_numdecimalplaces_set),
                                (long)offsetof(t_flonum, numdecimalplaces)));
    add_attr(c, attr_offset_array_new("bgcolor", _sym_float64, 4, 0, nullptr,
                                      as_method(jgraphics_attr_setrgba), 0,
                                      (long)offsetof(t_flonum, bgcolor)));
    // The box has no text field, so its own "textcolor" takes the place of
    // the common box attribute of that name, which colours a text field.
    add_attr(c, attr_offset_array_new("textcolor", _sym_float64, 4, 0, nullptr,
                                      as_method(jgraphics_attr_setrgba), 0,
                                      (long)offsetof(t_flonum, textcolor)));
    add_saved(c, "numdecimalplaces", "Number of decimal places", nullptr);
    add_saved(c, "bgcolor", "Background Color", "rgba");
    add_saved(c, "textcolor", "Text Color", "rgba");
    // As a parameter it holds a number: its parameter type is Float.
    static int32_t float_type = 0;
    class_extra_storeflags(c, gensym("paramtype"), (object *)&float_type, 2);
    class_register(_sym_box, c);
    g_flonum_class = c;
}
