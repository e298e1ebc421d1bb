// The radio group box ("radiogroup"): "size" items stacked one under the
// other, either radio buttons of which one is chosen ("itemtype" 0, the
// value is the chosen item's number from 0) or check boxes each on or off
// ("itemtype" 1, the value is one 0 or 1 per item). A click in a locked view
// chooses or flips the item under the pointer, sends the value and notifies
// "modified" to attached clients. Numbers at the inlet set and send the
// value, "set" sets it without output; "getvalueof" and "setvalueof" hand it
// to the parameter layer. A single check box is one item of type 1.
// Main thread.

#include "internals/ui/radiogroup.h"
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
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

constexpr long kMaxItems = 64;
constexpr double kItemHeight = 16.;

struct t_radiogroup {
    t_jbox box;
    outlet *out;
    long itemtype;          // 0 radio buttons, 1 check boxes
    long size;              // number of items, 1 to kMaxItems
    long chosen;            // radio buttons: the chosen item
    char flags[kMaxItems];  // check boxes: each item's state
    t_jrgba bgcolor;
    t_jrgba activecolor;
};

kivclass *g_radiogroup_class;

bool checks(const t_radiogroup *x) { return x->itemtype == 1; }

long clip_item(const t_radiogroup *x, int64_t n)
{
    return n < 0 ? 0 : (n >= x->size ? x->size - 1 : (long)n);
}

// The value as atoms: the chosen item, or every item's state.
long value_count(const t_radiogroup *x) { return checks(x) ? x->size : 1; }
void value_write(const t_radiogroup *x, atom *a)
{
    if (!checks(x)) {
        atom_setlong(a, x->chosen);
        return;
    }
    for (long i = 0; i < x->size; ++i)
        atom_setlong(a + i, x->flags[i]);
}

void radiogroup_output(t_radiogroup *x)
{
    atom a[kMaxItems];
    value_write(x, a);
    if (checks(x))
        outlet_list(x->out, nullptr, (short)x->size, a);
    else
        outlet_int(x->out, x->chosen);
}

// Holds the value given as numbers; answers whether it changed. Check boxes
// take one state per item in order, items not given keep theirs.
bool radiogroup_store(t_radiogroup *x, long argc, const atom *argv)
{
    bool changed = false;
    if (checks(x)) {
        for (long i = 0; i < argc && i < x->size; ++i) {
            char on = atom_getlong(argv + i) != 0;
            changed |= on != x->flags[i];
            x->flags[i] = on;
        }
    } else if (argc > 0) {
        long n = clip_item(x, atom_getlong(argv));
        changed = n != x->chosen;
        x->chosen = n;
    }
    if (changed)
        jbox_redraw(&x->box);
    return changed;
}

bool numbers(long argc, const atom *argv)
{
    if (argc < 1 || !argv)
        return false;
    for (long i = 0; i < argc; ++i)
        if (atom_gettype(argv + i) != ATOM_LONG && atom_gettype(argv + i) != ATOM_FLOAT)
            return false;
    return true;
}

void radiogroup_int(t_radiogroup *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    radiogroup_store(x, 1, &a);
    radiogroup_output(x);
}
void radiogroup_float(t_radiogroup *x, double f) { radiogroup_int(x, (int64_t)f); }

void radiogroup_list(t_radiogroup *x, symbol *, long argc, atom *argv)
{
    if (!numbers(argc, argv))
        return;
    radiogroup_store(x, argc, argv);
    radiogroup_output(x);
}

void radiogroup_set(t_radiogroup *x, symbol *, long argc, atom *argv)
{
    if (numbers(argc, argv))
        radiogroup_store(x, argc, argv);
}

void radiogroup_bang(t_radiogroup *x) { radiogroup_output(x); }

long radiogroup_getvalueof(t_radiogroup *x, long *count, atom **atoms)
{
    char alloc = 0;
    if (!count || !atoms || atom_alloc_array(value_count(x), count, atoms, &alloc) != 0)
        return -1;
    value_write(x, *atoms);
    *count = value_count(x);
    return 0;
}

// A value handed back is held and sent, unless it is already held.
long radiogroup_setvalueof(t_radiogroup *x, long count, atom *atoms)
{
    if (!numbers(count, atoms))
        return -1;
    if (radiogroup_store(x, count, atoms))
        radiogroup_output(x);
    return 0;
}

// The item under a point: each item is one row, as high as the box shared
// out, at most kItemHeight.
double item_height(const t_radiogroup *x, const t_rect &r)
{
    double h = r.height / (double)x->size;
    return h > kItemHeight ? kItemHeight : h;
}

long radiogroup_mousedown(t_radiogroup *x, object *view, t_pt pt, long)
{
    t_rect r{};
    if (jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return 0;
    double h = item_height(x, r);
    if (h <= 0. || pt.y < 0. || pt.y >= h * (double)x->size)
        return 1;
    long item = clip_item(x, (int64_t)(pt.y / h));
    if (checks(x))
        x->flags[item] = !x->flags[item];
    else
        x->chosen = item;
    jbox_redraw(&x->box);
    radiogroup_output(x);
    object_notify(x, _sym_modified, nullptr);
    return 1;
}

void radiogroup_paint(t_radiogroup *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const double h = item_height(x, r);
    const double side = h - 4. < 4. ? 4. : h - 4.;
    for (long i = 0; i < x->size; ++i) {
        const double top = (double)i * h + (h - side) / 2.;
        const double left = 2.;
        const bool on = checks(x) ? x->flags[i] != 0 : x->chosen == i;
        if (checks(x))
            jgraphics_rectangle(g, left + .5, top + .5, side - 1., side - 1.);
        else
            jgraphics_ellipse(g, left + .5, top + .5, side - 1., side - 1.);
        jgraphics_set_source_jrgba(g, &x->bgcolor);
        jgraphics_fill_preserve(g);
        jgraphics_set_source_jrgba(g, &x->activecolor);
        jgraphics_set_line_width(g, 1.);
        jgraphics_stroke(g);
        if (!on)
            continue;
        const double inset = side / 4.;
        if (checks(x)) {
            // A tick from the left middle down to the bottom and up right.
            jgraphics_move_to(g, left + inset * .8, top + side * .5);
            jgraphics_line_to(g, left + side * .42, top + side - inset * .9);
            jgraphics_line_to(g, left + side - inset * .7, top + inset * .8);
            jgraphics_set_line_width(g, side / 6. < 1.5 ? 1.5 : side / 6.);
            jgraphics_stroke(g);
        } else {
            jgraphics_ellipse(g, left + inset, top + inset, side - 2. * inset, side - 2. * inset);
            jgraphics_fill(g);
        }
    }
}

long radiogroup_color_set(t_radiogroup *x, t_attr *attr, long count, atom *atoms)
{
    jgraphics_attr_setrgba(x, attr, count, atoms);
    jbox_redraw(&x->box);
    return 0;
}

long radiogroup_shape_set(t_radiogroup *x, t_attr *attr, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return 0;
    symbol *name = (symbol *)object_method(attr, _sym_getname);
    int64_t n = atom_getlong(atoms);
    if (name == _sym_size) {
        x->size = n < 1 ? 1 : (n > kMaxItems ? kMaxItems : (long)n);
        x->chosen = clip_item(x, x->chosen);
        for (long i = x->size; i < kMaxItems; ++i)
            x->flags[i] = 0;
    } else {
        x->itemtype = n != 0 ? 1 : 0;
    }
    jbox_redraw(&x->box);
    return 0;
}

void radiogroup_assist(t_radiogroup *x, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s",
                 kind == 1 ? "Set Value" : (checks(x) ? "Item States" : "Chosen Item"));
}

void *radiogroup_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_radiogroup *)object_alloc(g_radiogroup_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->size = 2;
    x->bgcolor = {1., 1., 1., 1.};
    x->activecolor = {0.2, 0.2, 0.2, 1.};
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 18., 2. * kItemHeight);
    x->out = (outlet *)outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void radiogroup_free(t_radiogroup *x) { jbox_free(&x->box); }

using uiclass::add_attr;
using uiclass::add_saved;

}  // namespace

void radiogroup_initclass(void)
{
    if (g_radiogroup_class)
        return;
    kivclass *c = class_new("radiogroup", as_method(radiogroup_new), as_method(radiogroup_free),
                            sizeof(t_radiogroup), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"bang", as_method(radiogroup_bang), ATOM_NONE},
        {"int", as_method(radiogroup_int), ATOM_LONG},
        {"float", as_method(radiogroup_float), ATOM_FLOAT},
        {"list", as_method(radiogroup_list), ATOM_GIMME},
        {"set", as_method(radiogroup_set), ATOM_GIMME},
        {"getvalueof", as_method(radiogroup_getvalueof), ATOM_CANT},
        {"setvalueof", as_method(radiogroup_setvalueof), ATOM_CANT},
        {"mousedown", as_method(radiogroup_mousedown), ATOM_CANT},
        {"assist", as_method(radiogroup_assist), ATOM_CANT},
        {"paint", as_method(radiogroup_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    const method shape = as_method(radiogroup_shape_set);
    add_attr(c, attr_offset_new("itemtype", _sym_long, 0, nullptr, shape,
                                (long)offsetof(t_radiogroup, itemtype)));
    add_attr(c, attr_offset_new("size", _sym_long, 0, nullptr, shape,
                                (long)offsetof(t_radiogroup, size)));
    const method color = as_method(radiogroup_color_set);
    add_attr(c, attr_offset_array_new("bgcolor", _sym_float64, 4, 0, nullptr, color, 0,
                                      (long)offsetof(t_radiogroup, bgcolor)));
    add_attr(c, attr_offset_array_new("activecolor", _sym_float64, 4, 0, nullptr, color, 0,
                                      (long)offsetof(t_radiogroup, activecolor)));
    add_saved(c, "itemtype", "Item Type", nullptr);
    add_saved(c, "size", "Number of Items", nullptr);
    add_saved(c, "bgcolor", "Background Color", "rgba");
    add_saved(c, "activecolor", "Active Color", "rgba");
    class_register(_sym_box, c);
    g_radiogroup_class = c;
}
