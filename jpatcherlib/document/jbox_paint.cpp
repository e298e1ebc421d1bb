// How the document's own box classes look: object, message, inlet and
// outlet boxes and placeholders paint through their "paint" method into the
// context the view hands out for the call (patcherview_get_jgraphics), in
// box coordinates. The frame, inlets, outlets and selection are the view's.
// Main thread only.

#include "kiv/commonsyms.h"
#include "core/internal/callcast.h"

#include "kiv/class.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/patcher_boxes.h"
#include "kiv/object.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"

#include <cstdio>

namespace {

bool box_rect(object *box, object *view, t_rect &r)
{
    return jbox_get_rect_for_view(box, view, &r) == 0 && r.width > 0 && r.height > 0;
}

// The text sits inside the text field's margins.
void draw_text(object *box, object *view, t_jgraphics *g)
{
    object *tf = jbox_get_textfield(box);
    if (!tf)
        return;
    double left = 0, top = 0, right = 0, bottom = 0;
    textfield_get_textmargins((t_textfield *)tf, &left, &top, &right, &bottom);
    jgraphics_translate(g, left, top);
    textfield_paint((t_textfield *)tf, view);
    jgraphics_translate(g, -left, -top);
}

// A box that could not be made keeps its text in a dashed red outline, so
// that the patch shows what is missing. Otherwise the box's "color" (its
// border colour) draws the outline once it is other than the white every
// box starts with.
void stroke_outline(object *box, t_jgraphics *g, const t_rect &r, bool bogus)
{
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
    t_jrgba c = {0.33, 0.33, 0.33, 1};
    if (bogus) {
        double dashes[2] = {3, 2};
        jgraphics_set_dash(g, dashes, 2, 0);
        c = {0.8, 0.2, 0.2, 1};
    } else if (t_jrgba own; jbox_get_color(box, &own) == 0 &&
                            (own.red != 1 || own.green != 1 || own.blue != 1 || own.alpha != 1)) {
        c = own;
    }
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    jgraphics_set_dash(g, nullptr, 0, 0);
}

}  // namespace

KIV_EXPORT void jbox_paint_textbox(object *box, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r;
    if (!g || !box || !box_rect(box, view, r))
        return;
    stroke_outline(box, g, r, jbox_get_bogus(box) != 0);
    draw_text(box, view, g);
}

KIV_EXPORT void jbox_paint_messagebox(object *box, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r;
    if (!g || !box || !box_rect(box, view, r))
        return;
    jgraphics_rectangle_rounded(g, 0.5, 0.5, r.width - 1, r.height - 1, 8, 8);
    jgraphics_set_source_rgba(g, 0.86, 0.86, 0.86, 1);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0.33, 0.33, 0.33, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    draw_text(box, view, g);
}

// Inlet and outlet boxes: a square with the 1-based index the patcher's
// box shows them at, the arrow pointing the way messages go.
KIV_EXPORT void jbox_paint_iobox(object *box, object *view, long index, long isinlet)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r;
    if (!g || !box || !box_rect(box, view, r))
        return;
    jgraphics_rectangle_rounded(g, 0.5, 0.5, r.width - 1, r.height - 1, 4, 4);
    jgraphics_set_source_rgba(g, 0.72, 0.78, 0.82, 1);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0.33, 0.33, 0.33, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    const double cx = r.width / 2, top = isinlet ? 3 : r.height - 3,
                 tip = isinlet ? 8 : r.height - 8;
    jgraphics_move_to(g, cx - 4, top);
    jgraphics_line_to(g, cx + 4, top);
    jgraphics_line_to(g, cx, tip);
    jgraphics_close_path(g);
    jgraphics_fill(g);
    if (index > 0 && r.height >= 20) {
        char text[24];
        std::snprintf(text, sizeof text, "%ld", index);
        jgraphics_select_font_face(g, "Arial", 0, 1);  // upright, bold
        jgraphics_set_font_size(g, 10);
        double w = 0, h = 0;
        jgraphics_text_measure(g, text, &w, &h);
        jgraphics_move_to(g, cx - w / 2, isinlet ? r.height - 3 : 3 + h - 2);
        jgraphics_show_text(g, text);
    }
}
