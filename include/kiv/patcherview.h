/* What the kernel asks of a patcher view. The least view is any object: its
   "locked" attribute tells whether it is locked, and its "get_jgraphics"
   method answers the drawing context it is painting into (null when it is
   not painting). The patcher view replaces it and keeps these calls. Main
   thread. */
#ifndef KIV_PATCHERVIEW_H
#define KIV_PATCHERVIEW_H

#include "kiv/jgraphics.h"
#include "kiv/jmenu.h"
#include "kiv/jpopupmenu.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The view's current drawing context, or null (also for a null view). */
KIV_EXPORT t_jgraphics *patcherview_get_jgraphics(object *view);
/* 1 when the view is locked, else 0 (also for a null view). */
KIV_EXPORT long patcherview_get_locked(object *view);
/* Registers the context a box or cord of the view paints into for the
   length of its paint call (null clears it); 0, or -1 for a null view. */
KIV_EXPORT long patcherview_set_jgraphics(object *view, t_jgraphics *g);
/* The view of the innermost patcher component at a screen point, or null. */
KIV_EXPORT object *patcherview_findpatcherview(long x, long y);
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

/* A picture of the view at the resolution's zoom (dpi below 1: the
   preference "export_dpi"; whole multiples of 72, at least 1): of the
   canvas rectangle when it has a size, else of the given boxes, else of the
   selected boxes (the selection only when asked), else of everything. A new
   surface the caller destroys, or null. */
KIV_EXPORT t_jsurface *patcherview_exportimage_getsize(object *view, long dpi, long count,
                                                       atom *boxes, long selectionOnly, long nofade,
                                                       t_rect *rect);
/* Writes that picture of the view as a PNG file recording the dpi; 0, or
   -1 (an empty patcher posts that there is nothing to do). */
KIV_EXPORT long patcherview_doexportimage(object *view, const char *filename, long dpi,
                                          t_rect *rect);
/* The tracking tooltip, for box components: the program's tooltip window
   follows the mouse over the component and shows its text. Each does
   nothing (or answers 0) when the program has no tooltip window. */
KIV_EXPORT void patcherview_track_tooltip_for_component(void *component);
KIV_EXPORT void patcherview_start_tooltip_tracking(void);
KIV_EXPORT void patcherview_stop_tooltip_tracking(void);
KIV_EXPORT long patcherview_get_tooltip_tracking(void);
KIV_EXPORT void patcherview_set_tooltip_tracking(long on);

KIV_END_C

#endif
