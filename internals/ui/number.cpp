// The number boxes: "number" holds an integer, "flonum" a floating-point
// number. Each shows its number, set by a number at its inlet, by dragging
// up and down in a locked view or by typing into it there, and sends it out
// of its outlet; "set" changes it without output, "bang" sends it again.
// "minimum" and "maximum", when set, bound what it holds. Dragging counts
// whole steps per pixel ("flonum": hundredths from the right half of the
// box); with Shift held, finer steps. A click in a locked view gives the box
// the keyboard: digits, a minus first and ("flonum") one point build a new
// number, Backspace takes the last one back, Return sends it, Escape or the
// keyboard leaving the box drops it. A value that is not finite is refused
// with a console line and the old value kept; an integer beyond what the box
// holds exactly is limited, with a console line. Both answer
// "getvalueof"/"setvalueof", so they are parameter-capable; a change made
// here goes to the "valueof" attribute when there is one, and a value handed
// back that the box already holds is not sent again. Main thread or the
// box's scheduler.

#include "internals/ui/number.h"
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

#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The largest integer a "number" holds: every whole number up to it is
// exact in a double, so what is typed, shown and sent agree.
constexpr double kIntLimit = 9007199254740991.0;  // 2^53 - 1

// Key codes and modifier bits as the view hands them to a box.
constexpr long kKeyBackspace = 8, kKeyReturn = 13, kKeyEscape = 27, kKeyDelete = 127;
constexpr long kModCommand = 1, kModShift = 2, kModControl = 4;

struct t_number {
    t_jbox box;
    outlet *out;
    double value;  // finite, within the bounds, whole for "number"
    char isint;
    long numdecimalplaces;
    t_jrgba bgcolor;
    t_jrgba textcolor;
    double minimum, maximum;
    char hasminimum, hasmaximum;
    double drag_from_y;  // where the press was, for the drag's distance
    double drag_from;    // the value at the press
    double drag_step;    // per pixel of the drag
    char typing;         // digits typed and not yet sent
    char typed[32];
};

kivclass *g_number_class;
kivclass *g_flonum_class;

// The value the box would hold for a finite v: whole for "number" (toward
// zero), within the bounds, and for "number" within what it holds exactly.
double number_constrain(t_number *x, double v)
{
    if (x->isint) {
        v = std::trunc(v);
        if (std::fabs(v) > kIntLimit) {
            const double limited = v < 0 ? -kIntLimit : kIntLimit;
            object_warn(&x->box.b_ob, "%g is out of range: limited to %.0f", v, limited);
            v = limited;
        }
    }
    if (x->hasminimum && v < x->minimum)
        v = x->minimum;
    if (x->hasmaximum && v > x->maximum)
        v = x->maximum;
    return v;
}

// Holds v; answers whether the value changed. A value that is not finite
// changes nothing and says so.
bool number_store(t_number *x, double v)
{
    if (!std::isfinite(v)) {
        object_error(&x->box.b_ob, "%s is not a number the box can hold: ignored",
                     std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf"));
        return false;
    }
    v = number_constrain(x, v);
    const bool changed = v != x->value;
    x->value = v;
    if (changed)
        jbox_redraw(&x->box);
    return changed;
}

void number_output(t_number *x)
{
    if (x->isint)
        outlet_int(x->out, (int64_t)x->value);
    else
        outlet_float(x->out, x->value);
}

void number_take(t_number *x, double v)
{
    if (!std::isfinite(v)) {
        number_store(x, v);  // says why nothing happens
        return;
    }
    number_store(x, v);
    number_output(x);
    uiclass::tell_parameter(x, x->value);
}

void number_bang(t_number *x) { number_output(x); }
void number_int(t_number *x, int64_t n) { number_take(x, (double)n); }
void number_float(t_number *x, double f) { number_take(x, f); }
void number_set(t_number *x, double f)
{
    number_store(x, f);
    if (std::isfinite(f))
        uiclass::tell_parameter(x, x->value);
}

long number_getvalueof(t_number *x, long *count, atom **atoms)
{
    char alloc = 0;
    if (!count || !atoms || atom_alloc(count, atoms, &alloc) != 0)
        return -1;
    if (x->isint)
        atom_setlong(*atoms, (int64_t)x->value);
    else
        atom_setfloat(*atoms, x->value);
    *count = 1;
    return 0;
}

long number_setvalueof(t_number *x, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return -1;
    if (number_store(x, atom_getfloat(atoms)))
        number_output(x);
    return 0;
}

// ---- Typing ----

void number_stoptyping(t_number *x)
{
    if (!x->typing)
        return;
    x->typing = 0;
    x->typed[0] = 0;
    jbox_redraw(&x->box);
}

// The typed text as a number; false for text that is none ("", "-", ".").
bool number_parse(const t_number *x, double *out)
{
    const char *t = x->typed;
    if (!*t)
        return false;
    char *end = nullptr;
    const double v = strtod(t, &end);
    if (end == t || *end)
        return false;
    *out = v;
    return true;
}

void number_commit(t_number *x)
{
    double v = 0;
    const bool ok = number_parse(x, &v);
    number_stoptyping(x);
    if (ok)
        number_take(x, v);
}

// A key the box takes answers 1; any other goes on to the patcher (its key
// objects and commands).
long number_key(t_number *x, object *, long keycode, long modifiers, long textcharacter)
{
    if (modifiers & (kModCommand | kModControl))
        return 0;
    const size_t len = strlen(x->typed);
    const long c = textcharacter ? textcharacter : keycode;
    if (c >= '0' && c <= '9') {
        if (len + 1 < sizeof x->typed) {
            x->typed[len] = (char)c;
            x->typed[len + 1] = 0;
        }
        x->typing = 1;
        jbox_redraw(&x->box);
        return 1;
    }
    if (c == '-' || (c == '.' && !x->isint)) {
        // A minus only first, a point only once; anything else is refused.
        const bool fits = c == '-' ? len == 0 : strchr(x->typed, '.') == nullptr;
        if (fits && len + 1 < sizeof x->typed) {
            x->typed[len] = (char)c;
            x->typed[len + 1] = 0;
            x->typing = 1;
            jbox_redraw(&x->box);
        }
        return 1;
    }
    if (!x->typing)
        return 0;
    if (keycode == kKeyBackspace || keycode == kKeyDelete) {
        if (len > 0)
            x->typed[len - 1] = 0;
        jbox_redraw(&x->box);
        return 1;
    }
    if (keycode == kKeyReturn || c == '\r' || c == '\n') {
        number_commit(x);
        return 1;
    }
    if (keycode == kKeyEscape) {
        number_stoptyping(x);
        return 1;
    }
    // Letters and other characters never make a number: refused, and what
    // was typed stays.
    return c >= 32 && c < 127 ? 1 : 0;
}

void number_focuslost(t_number *x, object *) { number_stoptyping(x); }

// ---- The mouse ----

long number_mousedown(t_number *x, object *view, t_pt pt, long modifiers)
{
    t_rect r{};
    if (jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return 0;
    x->drag_from_y = pt.y;
    x->drag_from = x->value;
    const bool fine = (modifiers & kModShift) != 0;
    if (x->isint)
        x->drag_step = fine ? 0.25 : 1.;
    else
        x->drag_step = fine || pt.x > r.width / 2. ? 0.01 : 1.;
    return 1;
}

// Upwards is more; the value is counted from the press, so rounding does
// not build up over a long drag.
long number_mousedrag(t_number *x, object *, t_pt pt, long)
{
    const double steps = std::round(x->drag_from_y - pt.y);
    if (steps != 0)
        number_stoptyping(x);
    // An integer moves by whole steps only, so a fine drag waits for four
    // pixels before it moves one.
    const double v = x->isint ? x->drag_from + std::trunc(steps * x->drag_step)
                              : x->drag_from + steps * x->drag_step;
    if (number_store(x, v)) {
        number_output(x);
        uiclass::tell_parameter(x, x->value);
    }
    return 1;
}

// ---- Drawing ----

// The number as shown: the typed digits while typing; fixed digits, or the
// shortest form with a point, for "flonum".
void number_text(const t_number *x, char *text, size_t size)
{
    if (x->typing) {
        snprintf(text, size, "%s", x->typed);
        return;
    }
    if (x->isint) {
        snprintf(text, size, "%lld", (long long)x->value);
        return;
    }
    if (x->numdecimalplaces > 0) {
        snprintf(text, size, "%.*f", (int)x->numdecimalplaces, x->value);
        return;
    }
    snprintf(text, size, "%.6g", x->value);
    if (!strpbrk(text, ".e") && strlen(text) + 1 < size)
        strcat(text, ".");
}

void number_paint(t_number *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const t_jrgba bg = uiclass::colour(x, _sym_bgcolor, x->bgcolor);
    const t_jrgba fg = uiclass::colour(x, _sym_textcolor, x->textcolor);
    uiclass::fill(g, r, bg);
    // The triangle that marks a number box.
    jgraphics_set_source_jrgba(g, &fg);
    const double mid = r.height / 2.;
    jgraphics_move_to(g, 3., mid - 4.);
    jgraphics_line_to(g, 8., mid);
    jgraphics_line_to(g, 3., mid + 4.);
    jgraphics_close_path(g);
    jgraphics_fill(g);
    char text[64];
    number_text(x, text, sizeof text);
    uiclass::select_font(g, &x->box.b_ob);
    double w = 0., h = 0.;
    jgraphics_text_measure(g, text, &w, &h);
    // A number wider than the box is not cut silently: what fits is shown
    // with ".." after it, so the box reads as holding more.
    const double room = r.width - 15.;
    if (w > room && !x->typing) {
        size_t n = strlen(text);
        do {
            text[--n] = 0;
            std::string cut = std::string(text) + "..";
            jgraphics_text_measure(g, cut.c_str(), &w, &h);
        } while (n > 1 && w > room);
        strcat(text, "..");
    }
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(g, &e);
    const double baseline = (r.height - (e.ascent + e.descent)) / 2. + e.ascent;
    jgraphics_move_to(g, 12., baseline);
    jgraphics_show_text(g, text);
    if (x->typing) {
        // The caret after the typed digits.
        jgraphics_set_line_width(g, 1.);
        jgraphics_move_to(g, 13.5 + w, baseline - e.ascent);
        jgraphics_line_to(g, 13.5 + w, baseline + e.descent);
        jgraphics_stroke(g);
    }
    jgraphics_set_source_rgba(g, 0.2, 0.2, 0.2, 1.);
    jgraphics_set_line_width(g, x->typing ? 2. : 1.);
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1., r.height - 1.);
    jgraphics_stroke(g);
}

// ---- Attributes ----

long number_numdecimalplaces_set(t_number *x, void *, long count, atom *atoms)
{
    if (count > 0 && atoms) {
        const int64_t n = atom_getlong(atoms);
        x->numdecimalplaces = n < 0 ? 0 : (n > 12 ? 12 : (long)n);
        jbox_redraw(&x->box);
    }
    return 0;
}

// A bound is one number, or none (no atoms, or a symbol such as "<none>").
long number_bound_get(t_number *x, bool upper, long *count, atom **atoms)
{
    if (!(upper ? x->hasmaximum : x->hasminimum)) {
        *count = 0;
        return 0;
    }
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return -1;
    const double v = upper ? x->maximum : x->minimum;
    if (x->isint)
        atom_setlong(*atoms, (int64_t)v);
    else
        atom_setfloat(*atoms, v);
    *count = 1;
    return 0;
}

long number_bound_set(t_number *x, bool upper, long count, atom *atoms)
{
    char &has = upper ? x->hasmaximum : x->hasminimum;
    double &bound = upper ? x->maximum : x->minimum;
    const bool number = count > 0 && atoms &&
                        (atom_gettype(atoms) == ATOM_LONG || atom_gettype(atoms) == ATOM_FLOAT);
    double v = number ? atom_getfloat(atoms) : 0.;
    if (number && !std::isfinite(v)) {
        object_error(&x->box.b_ob, "%s must be a finite number: ignored",
                     upper ? "maximum" : "minimum");
        return 0;
    }
    if (number && x->isint)
        v = std::trunc(std::fmax(-kIntLimit, std::fmin(kIntLimit, v)));
    has = number ? 1 : 0;
    bound = v;
    if (number_store(x, x->value))
        uiclass::tell_parameter(x, x->value);
    return 0;
}

long number_minimum_get(t_number *x, void *, long *count, atom **atoms)
{
    return number_bound_get(x, false, count, atoms);
}
long number_maximum_get(t_number *x, void *, long *count, atom **atoms)
{
    return number_bound_get(x, true, count, atoms);
}
long number_minimum_set(t_number *x, void *, long count, atom *atoms)
{
    return number_bound_set(x, false, count, atoms);
}
long number_maximum_set(t_number *x, void *, long count, atom *atoms)
{
    return number_bound_set(x, true, count, atoms);
}

void number_assist(t_number *x, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s",
                 kind == 1 ? (x->isint ? "Set Integer" : "Set Number")
                           : (x->isint ? "Integer" : "Number"));
}

void *number_make(kivclass *c, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_number *)object_alloc(c);
    if (!x)
        return nullptr;
    // The box takes the keyboard when clicked in a locked view.
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_FONTATTR | JBOX_HILITE, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->isint = c == g_number_class ? 1 : 0;
    x->bgcolor = uiclass::kBoxFill;
    x->textcolor = {0., 0., 0., 1.};
    x->out = (outlet *)outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    uiclass::sane_size(&x->box.b_ob, d, 50., 22.);
    jbox_ready(&x->box);
    return x;
}

void *number_new(symbol *, long argc, atom *argv)
{
    return number_make(g_number_class, argc, argv);
}
void *flonum_new(symbol *, long argc, atom *argv)
{
    return number_make(g_flonum_class, argc, argv);
}

void number_free(t_number *x) { jbox_free(&x->box); }

using uiclass::add_attr;
using uiclass::add_saved;

kivclass *number_makeclass(const char *name, method make, int32_t *paramtype)
{
    kivclass *c =
        class_new(name, make, as_method(number_free), sizeof(t_number), nullptr, ATOM_GIMME, 0);
    if (!c)
        return nullptr;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    const class_methodentry messages[] = {
        {"bang", as_method(number_bang), ATOM_NONE},
        {"int", as_method(number_int), ATOM_LONG},
        {"float", as_method(number_float), ATOM_FLOAT},
        {"set", as_method(number_set), ATOM_FLOAT},
        {"getvalueof", as_method(number_getvalueof), ATOM_CANT},
        {"setvalueof", as_method(number_setvalueof), ATOM_CANT},
        {"mousedown", as_method(number_mousedown), ATOM_CANT},
        {"mousedrag", as_method(number_mousedrag), ATOM_CANT},
        {"key", as_method(number_key), ATOM_CANT},
        {"focuslost", as_method(number_focuslost), ATOM_CANT},
        {"assist", as_method(number_assist), ATOM_CANT},
        {"paint", as_method(number_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    if (c->name == _sym_flonum) {
        add_attr(c, attr_offset_new("numdecimalplaces", _sym_long, 0, nullptr,
                                    as_method(number_numdecimalplaces_set),
                                    (long)offsetof(t_number, numdecimalplaces)));
        add_saved(c, "numdecimalplaces", "Number of decimal places", nullptr);
    }
    add_attr(c, attribute_new("minimum", _sym_atom, 0, as_method(number_minimum_get),
                              as_method(number_minimum_set)));
    add_attr(c, attribute_new("maximum", _sym_atom, 0, as_method(number_maximum_get),
                              as_method(number_maximum_set)));
    add_saved(c, "minimum", "Minimum Value", nullptr);
    add_saved(c, "maximum", "Maximum Value", nullptr);
    add_attr(c, attr_offset_array_new("bgcolor", _sym_float64, 4, 0, nullptr,
                                      as_method(uiclass::set_colour), 0,
                                      (long)offsetof(t_number, bgcolor)));
    // The box has no text field, so its own "textcolor" takes the place of
    // the common box attribute of that name, which colours a text field.
    add_attr(c, attr_offset_array_new("textcolor", _sym_float64, 4, 0, nullptr,
                                      as_method(uiclass::set_colour), 0,
                                      (long)offsetof(t_number, textcolor)));
    add_saved(c, "bgcolor", "Background Color", "rgba");
    add_saved(c, "textcolor", "Text Color", "rgba");
    uiclass::add_styled(c, "bgcolor", nullptr);
    uiclass::add_styled_fonts(c);
    uiclass::add_styled(c, "textcolor", nullptr);
    class_extra_storeflags(c, gensym("paramtype"), (object *)paramtype, 2);
    class_register(_sym_box, c);
    return c;
}

}  // namespace

void number_initclass(void)
{
    // As a parameter it holds an integer.
    static int32_t int_type = 1;
    if (!g_number_class)
        g_number_class = number_makeclass("number", as_method(number_new), &int_type);
}

void flonum_initclass(void)
{
    // As a parameter it holds a number: its parameter type is Float.
    static int32_t float_type = 0;
    if (!g_flonum_class)
        g_flonum_class = number_makeclass("flonum", as_method(flonum_new), &float_type);
}
