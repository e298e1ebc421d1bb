// The least patcher view: the questions the kernel and externals ask of a
// view, put to whatever object stands for it through its attributes and
// methods. Main thread.

#include "kiv/patcherview_attrs.h"
#include "kiv/commonsyms.h"

#include "kiv/attribute_access.h"
#include "kiv/dictbinary.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

// Null covers both a null view and one without the method, so a caller such as textfield_paint
// needs a single test before it draws.
KIV_EXPORT t_jgraphics *patcherview_get_jgraphics(object *view)
{
    // Looked up on the first call only; later calls reuse the symbol.
    static symbol *const s_get_jgraphics = gensym("get_jgraphics");
    if (!view || !my_object_getmethod(view, s_get_jgraphics))
        return nullptr;
    return (t_jgraphics *)object_method(view, s_get_jgraphics);
}

// A null view reads as 0, the same as unlocked, so textfield_getptr_forview tests the view itself
// before it asks.
KIV_EXPORT long patcherview_get_locked(object *view)
{
    return view && object_attr_getlong(view, _sym_locked) != 0 ? 1 : 0;
}

// ---- Accessors through the view's attributes ----

namespace {

struct ViewNames {
    symbol *presentation = gensym("presentation"), *locked = gensym("locked"),
           *visible = gensym("visible"), *rect = gensym("rect"), *topview = gensym("topview"),
           *patcher = gensym("patcher"), *nextview = gensym("nextview"),
           *canvastoscreen = gensym("canvastoscreen"), *zoomfactor = gensym("zoomfactor");
};

// Built on the first call rather than at load time, so no gensym here runs before an accessor
// needs a name.
const ViewNames &names()
{
    static const ViewNames n;
    return n;
}

}  // namespace

// Hands back the attribute's char as it is, where patcherview_get_locked reduces its value to 0 or
// 1: test for nonzero, not for 1.
KIV_EXPORT long patcherview_get_presentation(object *view)
{
    return view ? object_attr_getchar(view, names().presentation) : 0;
}

// -1 marks a null view; otherwise the result is the attribute setter's own.
KIV_EXPORT long patcherview_set_locked(object *view, char locked)
{
    return view ? object_attr_setchar(view, names().locked, locked) : -1;
}

KIV_EXPORT long patcherview_get_visible(object *view)
{
    return view ? object_attr_getchar(view, names().visible) : 0;
}

KIV_EXPORT long patcherview_set_visible(object *view, char visible)
{
    return view ? object_attr_setchar(view, names().visible, visible) : -1;
}

// With a null view r stays unwritten, so check the result or fill r first.
KIV_EXPORT long patcherview_get_rect(object *view, t_rect *r)
{
    return view ? object_attr_get_rect(view, names().rect, r) : -1;
}

KIV_EXPORT object *patcherview_get_topview(object *view)
{
    return view ? (object *)object_attr_getobj(view, names().topview) : nullptr;
}

KIV_EXPORT object *patcherview_get_patcher(object *view)
{
    return view ? (object *)object_attr_getobj(view, names().patcher) : nullptr;
}

KIV_EXPORT object *patcherview_get_nextview(object *view)
{
    return view ? (object *)object_attr_getobj(view, names().nextview) : nullptr;
}

// Reports no failure: without a view or the method, sx and sy keep what they held, so set them
// beforehand.
KIV_EXPORT void patcherview_canvas_to_screen(object *view, double cx, double cy, long *sx, long *sy)
{
    // The doubles travel by address, and point at this call's copies: they are gone once it
    // returns.
    if (view && my_object_getmethod(view, names().canvastoscreen))
        object_method(view, names().canvastoscreen, &cx, &cy, sx, sy);
}

KIV_EXPORT long patcherview_set_presentation(object *view, char presentation)
{
    return view ? object_attr_setchar(view, names().presentation, presentation) : -1;
}

KIV_EXPORT long patcherview_set_rect(object *view, const t_rect *r)
{
    return view ? object_attr_set_rect(view, names().rect, r) : -1;
}

// A null view gives 0, not 1, which matters to a caller that divides by the factor.
KIV_EXPORT double patcherview_get_zoomfactor(object *view)
{
    return view ? object_attr_getfloat(view, names().zoomfactor) : 0;
}

KIV_EXPORT long patcherview_set_zoomfactor(object *view, double factor)
{
    return view ? object_attr_setfloat(view, names().zoomfactor, factor) : -1;
}
