// A box's drawing parameters: the patcher's box-drawing values, the box's
// own border and fill, then whatever the box's "getdrawparams" answers.

#include "jpatcherlib/document/jbox_drawparams.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "core/internal/callcast.h"

#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/symbol.h"

namespace {

// The box-drawing values of a new patcher. Patchers carry no values of
// their own yet, so every patcher draws its boxes with these.
constexpr t_jboxdrawparams kPatcherValues = {
    .d_inletheight = 3.0f,
    .d_inletoffset = 0.5f,
    .d_outletheight = 3.0f,
    .d_outletoffset = 0.5f,
    .d_cornersize = 4.0f,
    .d_borderthickness = 1.0f,
    .d_bordercolor = {146 / 255.0, 146 / 255.0, 146 / 255.0, 1.0},
    .d_boxfillcolor = {1.0, 1.0, 1.0, 0.0},
};

bool rgba_attr(object *o, symbol *name, t_jrgba &out)
{
    double v[4];
    if (object_attr_getdouble_array(o, name, 4, v) != 4)
        return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace

void jbox_drawparams_fill(object *box, object *view, t_jboxdrawparams *p, bool colours)
{
    *p = kPatcherValues;
    const t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    if (!b->b_drawborder)
        p->d_borderthickness = 0;
    if (colours) {
        static symbol *const s_bordercolor = gensym("bordercolor");
        static symbol *const s_bgcolor = _sym_bgcolor;
        rgba_attr(box, s_bordercolor, p->d_bordercolor);
        // Only a box that asks for a background is filled; one without a
        // colour of its own is filled white.
        if (b->b_drawframe && !rgba_attr(box, s_bgcolor, p->d_boxfillcolor))
            p->d_boxfillcolor.alpha = 1.0;
    }
    static symbol *const s_getdrawparams = _sym_getdrawparams;
    if (method m = zgetfn(box, s_getdrawparams))
        as_fn<void (*)(object *, object *, t_jboxdrawparams *)>(m)(box, view, p);
}

KIV_EXPORT void jbox_getdrawparams(object *box, object *view, t_jboxdrawparams *params)
{
    if (params && jbox_cast(box))
        jbox_drawparams_fill(box, view, params, true);
}
