// The "stripey" box: a background of diagonal stripes with an optional
// highlight rectangle, drawn behind the format palette's controls. It takes
// no clicks and sends nothing. Main thread.

#include "jpatcherlib/styles/paletteboxes.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"

#include <cstddef>

namespace {

// The attributes read and write these fields in place by their byte offsets, so a field that
// changes type needs its attribute in stripey_initclass changed with it. t_jbox stays first,
// because the same pointer is used both as a box and as a t_stripey.
struct t_stripey {
    t_jbox box;
    t_jrgba bgcolor;
    t_jrgba color;
    t_jrgba hilitecolor;
    double thickness;
    double hilitethickness;
    double hiliterect[4];  // x, y, width, height; no highlight while empty
};

// Null until stripey_initclass succeeds. It also serves as the mark that the class is already
// registered.
kivclass *g_class = nullptr;

// Paints in layers, each covering the one before: background, stripes, highlight. The box's
// rectangle supplies only the size; drawing starts at 0, 0.
void stripey_paint(t_stripey *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const double w = r.width, h = r.height, t = x->thickness;
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_fill(g);
    // A stripe every three thicknesses; without a thickness there are none
    // (the loop would never end).
    if (t > 0) {
        // Each stripe falls to the left at 45 degrees, since its foot lies h to the left of its
        // top. With w = 100 and t = 5 the tops are at 0, 15, 30 up to 90, seven stripes, all
        // gathered in one path and stroked once.
        for (double sx = 0; sx < w; sx += 3 * t) {
            jgraphics_move_to(g, sx, 0);
            jgraphics_line_to(g, sx - h, h);
        }
        jgraphics_set_source_jrgba(g, &x->color);
        jgraphics_set_line_width(g, t);
        jgraphics_stroke(g);
    }
    // Both sizes have to be nonzero. The rectangle is stroked as an outline, so the stripes inside
    // it stay visible.
    if (x->hiliterect[2] != 0 && x->hiliterect[3] != 0) {
        jgraphics_rectangle(g, x->hiliterect[0], x->hiliterect[1], x->hiliterect[2],
                            x->hiliterect[3]);
        jgraphics_set_source_jrgba(g, &x->hilitecolor);
        jgraphics_set_line_width(g, x->hilitethickness);
        jgraphics_stroke(g);
    }
}

// Builds the box from its dictionary and gives up without one. The defaults have to be set before
// attr_dictionary_process, which lets values in the dictionary replace them; jbox_ready comes
// last, once the attributes hold their final values.
void *stripey_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_stripey *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_GROWBOTH | JBOX_NODRAWBOX | JBOX_DRAWFIRSTIN, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->bgcolor = {0.86, 0.86, 0.86, 1.};
    x->color = {0.8, 0.8, 0.8, 1.};
    x->hilitecolor = {0.3, 0.5, 0.9, 1.};
    x->thickness = 5;
    x->hilitethickness = 3;
    for (double &v : x->hiliterect)
        v = 0;
    paletteboxes::default_size(&x->box, d, 100, 100);
    attr_dictionary_process(x, d);
    // The box hears its own attribute changes, which repaint it.
    object_attach_byptr_register(x, x, _sym_nobox);
    jbox_ready(&x->box);
    return x;
}

// Only the box part needs releasing; the stripe's own fields are plain numbers.
void stripey_free(t_stripey *x) { jbox_free(&x->box); }

}  // namespace

// A repeated call does nothing. If class_new fails, g_class stays null and a later call tries
// again.
void stripey_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("stripey", as_method(stripey_new), as_method(stripey_free),
                            sizeof(t_stripey), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // stripey_new depends on this flag: it takes its arguments as a dictionary.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(stripey_paint), "paint", ATOM_CANT, 0);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 100. 100.");
    paletteboxes::add_colour(c, "bgcolor", (long)offsetof(t_stripey, bgcolor));
    paletteboxes::add_colour(c, "color", (long)offsetof(t_stripey, color));
    paletteboxes::add_colour(c, "hilitecolor", (long)offsetof(t_stripey, hilitecolor));
    paletteboxes::add_attr(c, attr_offset_new("thickness", _sym_float64, 0, nullptr, nullptr,
                                              (long)offsetof(t_stripey, thickness)));
    paletteboxes::add_attr(c, attr_offset_new("hilitethickness", _sym_float64, 0, nullptr, nullptr,
                                              (long)offsetof(t_stripey, hilitethickness)));
    paletteboxes::add_attr(c,
                           attr_offset_array_new("hiliterect", _sym_float64, 4, 0, nullptr, nullptr,
                                                 0, (long)offsetof(t_stripey, hiliterect)));
    for (const char *look : {"thickness", "hilitethickness", "hiliterect"})
        paletteboxes::repaints(c, look);
    class_register(_sym_box, c);
    g_class = c;
}
