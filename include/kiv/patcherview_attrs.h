/* What the kernel and the document ask of a patcher view. The least view is
   any object: its "locked" attribute tells whether it is locked, and its
   "get_jgraphics" method answers the drawing context it is painting into
   (null when it is not painting). The patcher view replaces it and keeps
   these calls. Main thread. */
#ifndef KIV_PATCHERVIEW_ATTRS_H
#define KIV_PATCHERVIEW_ATTRS_H

#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The view's current drawing context, or null (also for a null view). */
KIV_EXPORT t_jgraphics *patcherview_get_jgraphics(object *view);
/* 1 when the view is locked, else 0 (also for a null view). */
KIV_EXPORT long patcherview_get_locked(object *view);
/* Through the view's attributes: getters answer 0 (null) for a null view,
   setters the attribute setter's result (-1 for a null view); the
   rectangle 0, or -1 unless "rect" holds four numbers. */
KIV_EXPORT long patcherview_set_locked(object *view, char locked);
KIV_EXPORT long patcherview_get_presentation(object *view);
KIV_EXPORT long patcherview_get_visible(object *view);
KIV_EXPORT long patcherview_set_visible(object *view, char visible);
KIV_EXPORT long patcherview_get_rect(object *view, t_rect *r);
KIV_EXPORT long patcherview_set_rect(object *view, const t_rect *r);
KIV_EXPORT long patcherview_set_presentation(object *view, char presentation);
KIV_EXPORT double patcherview_get_zoomfactor(object *view);
KIV_EXPORT long patcherview_set_zoomfactor(object *view, double factor);
KIV_EXPORT object *patcherview_get_topview(object *view);
KIV_EXPORT object *patcherview_get_patcher(object *view);
KIV_EXPORT object *patcherview_get_nextview(object *view);
/* Canvas to screen coordinates: the view's "canvastoscreen" method, called
   directly; nothing when the view has none. */
KIV_EXPORT void patcherview_canvas_to_screen(object *view, double cx, double cy, long *sx,
                                             long *sy);

KIV_END_C

#endif
