// How the run-only program draws object boxes and signal cords: an object
// box has fixed margins, a round corner and a thick border in its own
// colour; a signal cord is a thinner stroke with a dashed overlay and an
// outline. The run-only start-up puts both in place of the main program's
// once the patcher classes exist. Main thread.

#include "jpatcherlib/document/jpatchline_internal.h"
#include "jpatcherlib/view/patcherview.h"
#include "runtime/editor/runedit_init.h"

#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatchline_animate.h"
#include "kiv/mess.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/styleattr.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"

namespace {

// The cord settings the run-only patcher holds for signal cords.
constexpr double kCordWidth = 3.0, kOutlineWidth = 0.5;
constexpr bool kOutline = true;

bool rgba(object *o, symbol *name, t_jrgba &out)
{
    double v[4];
    if (!o || object_attr_getdouble_array(o, name, 4, v) != 4)
        return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

void stroke(t_jgraphics *g, t_jpath *path, const t_jrgba &c, double width)
{
    jgraphics_new_path(g);
    jgraphics_append_path(g, path);
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_set_line_width(g, width);
    jgraphics_stroke(g);
}

}  // namespace

KIV_EXPORT void jnewobj_getdrawparams(object *box, object *, t_jboxdrawparams *p)
{
    if (!box || !p || !jbox_isbox(box))
        return;
    const t_jbox *b = (const t_jbox *)box;
    p->d_inletheight = 3;
    p->d_inletoffset = 0;
    p->d_outletheight = 3;
    p->d_outletoffset = 0;
    p->d_cornersize = 10;
    p->d_borderthickness = 3;
    jbox_get_color(box, &p->d_bordercolor);
    // A box whose object could not be made shows the patcher's colour for
    // such boxes, so that it stands out among the working ones; a box
    // without a background colour of its own (none, or the one its style
    // gives) keeps the fill it was given.
    if (b->b_bogus)
        rgba(b->b_patcher, gensym("boguscolor"), p->d_boxfillcolor);
    else if (!object_attr_getinherited(box, _sym_bgcolor))
        rgba(box, _sym_bgcolor, p->d_boxfillcolor);
}

namespace {

void paint_signal(object *line, t_jgraphics *g)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l || !g)
        return;
    t_jpath *path = jpatchline_newpath(line);
    if (!path)
        return;
    // Only a cord wider than one unit is thinned, so a hairline stays
    // visible.
    const double w = kCordWidth > 1 ? kCordWidth - 1 : kCordWidth;
    t_jrgba c{};
    if (l->owncolor)
        c = l->color;
    else if (!rgba(l->patcher, _sym_default_sigplcolor, c))
        jpatcher_getdefaultcolor(l->patcher, _sym_default_sigplcolor, &c);
    stroke(g, path, c, w);
    double dashes[] = {2, 4};
    jgraphics_set_dash(g, dashes, 2, 0);
    const t_jrgba contrast = jgraphics_jrgba_contrasting(&c, 0.75);
    stroke(g, path, contrast, w);
    jgraphics_set_dash(g, nullptr, 0, 0);
    // The outline keeps the dashes' colour, the last one set.
    if (kOutline) {
        if (t_jpath *edge = jgraphics_path_createstroked(path, JGRAPHICS_LINE_JOIN_MITER,
                                                         JGRAPHICS_LINE_CAP_BUTT, w)) {
            stroke(g, edge, contrast, kOutlineWidth);
            jgraphics_path_destroy(edge);
        }
    }
    jgraphics_path_destroy(path);
}

// The cord painter the run-only program puts in place of the main
// program's for signal cords; selection and hover draw alike.
void signal_painter(object *line, t_jgraphics *g, long, long) { paint_signal(line, g); }

}  // namespace

KIV_EXPORT void jpatchline_paint_signal(object *line, object *view)
{
    paint_signal(line, view ? patcherview_get_jgraphics(view) : nullptr);
}

void runedit_initclasses(void)
{
    jpatchline_addpaintmethod(_sym_signal, signal_painter, 3.0, 3.0);
    patcherview_runonly_addattrs();
}
