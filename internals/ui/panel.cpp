// The panel box ("panel"): a coloured, optionally rounded and bordered
// rectangle that groups or backs other boxes. Its look is its attributes
// ("bgcolor", "bordercolor", "border" in pixels, "rounded" as the corner
// radius), all saved and all settable as messages; it sends nothing.
// Main thread.

#include "internals/ui/panel.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/document/classattr_shown.h"
#include "core/internal/methodtable.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <cstddef>
#include <cstdio>

namespace {

// The attribute setter changes these fields, the class registers them by offsetof, and painting
// reads them afresh each time, so a change needs only a redraw. The numbers are kept between 0 and
// 1000 when set through the attributes.
struct t_panel {
    t_jbox box;
    t_jrgba bgcolor;
    t_jrgba bordercolor;
    long border;   // stroke width, 0 for none
    long rounded;  // corner radius, 0 for square corners
};

// Null until registration has succeeded; it is both the once-only guard and the class that new
// panels are allocated from.
kivclass *g_panel_class;

void panel_paint(t_panel *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    // The border lies inside the box, so a thick one is not cut off.
    const double inset = x->border > 0 ? x->border / 2. : 0.;
    // A stroke is centred on its path, so half the border falls on each side. In a 100 by 60 box
    // with border 10, inset is 5 and the path is 90 by 50 at (5, 5); the stroke then reaches
    // exactly to the box edge.
    const double w = r.width - 2. * inset, h = r.height - 2. * inset;
    // A border as thick as the shorter side leaves no rectangle, and then nothing is drawn, not
    // even the border: height 20 with border 20 gives h = 0.
    if (w <= 0. || h <= 0.)
        return;
    const double radius = x->rounded > 0 ? (double)x->rounded : 0.;
    if (radius > 0.)
        jgraphics_rectangle_rounded(g, inset, inset, w, h, radius, radius);
    else
        jgraphics_rectangle(g, inset, inset, w, h);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    if (x->border <= 0) {
        jgraphics_fill(g);
        return;
    }
    // The path must survive the fill because the stroke below reuses it. Stroking second keeps the
    // border's inner half on top of the fill.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_jrgba(g, &x->bordercolor);
    jgraphics_set_line_width(g, (double)x->border);
    jgraphics_stroke(g);
}

// Any change of look is painted.
long panel_look_set(t_panel *x, t_attr *attr, long count, atom *atoms)
{
    // One setter serves all four attributes, so the attribute's own name decides between a clamped
    // integer and a colour.
    symbol *name = (symbol *)object_method(attr, _sym_getname);
    if (name == _sym_border || name == _sym_rounded) {
        if (count > 0 && atoms) {
            int64_t n = atom_getlong(atoms);
            // Clamped while still 64 bits wide, before the narrowing to long: -5 becomes 0 and
            // 5000 becomes 1000. With no atoms the old value stays.
            n = n < 0 ? 0 : (n > 1000 ? 1000 : n);
            (name == _sym_border ? x->border : x->rounded) = (long)n;
        }
    } else {
        jgraphics_attr_setrgba(x, attr, count, atoms);
    }
    jbox_redraw(&x->box);
    return 0;
}

void panel_assist(t_panel *, void *, long, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s", "Panel Attributes");
}

void *panel_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_panel *)object_alloc(g_panel_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Defaults go in before attr_dictionary_process, so values in the dictionary replace them; set
    // afterwards, they would overwrite a saved look.
    x->bgcolor = {0.9, 0.9, 0.9, 1.};
    x->bordercolor = {0.4, 0.4, 0.4, 1.};
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 128., 128.);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void panel_free(t_panel *x) { jbox_free(&x->box); }

}  // namespace

void panel_initclass(void)
{
    if (g_panel_class)
        return;
    kivclass *c = class_new("panel", as_method(panel_new), as_method(panel_free), sizeof(t_panel),
                            nullptr, ATOM_GIMME, 0);
    // A failed class_new leaves the global null, so a later call tries again.
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"assist", as_method(panel_assist), ATOM_CANT},
        {"paint", as_method(panel_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    const method set = as_method(panel_look_set);
    class_addattr_shown(c,
                        attr_offset_array_new("bgcolor", _sym_float64, 4, 0, nullptr, set, 0,
                                              (long)offsetof(t_panel, bgcolor)),
                        "Background Color", "rgba", true);
    class_addattr_shown(c,
                        attr_offset_array_new("bordercolor", _sym_float64, 4, 0, nullptr, set, 0,
                                              (long)offsetof(t_panel, bordercolor)),
                        "Border Color", "rgba", true);
    class_addattr_shown(
        c, attr_offset_new("border", _sym_long, 0, nullptr, set, (long)offsetof(t_panel, border)),
        "Border Size", nullptr, true);
    class_addattr_shown(
        c, attr_offset_new("rounded", _sym_long, 0, nullptr, set, (long)offsetof(t_panel, rounded)),
        "Rounded Corners", nullptr, true);
    class_register(_sym_box, c);
    g_panel_class = c;
}
