/* The patcher view: the context its boxes paint into, the view under a
   point, its picture as an image, the tooltip that follows the pointer.
   Reading and setting a view's attributes is in kiv/patcherview_attrs.h.
   Main thread. */
#ifndef KIV_PATCHERVIEW_H
#define KIV_PATCHERVIEW_H

#include "kiv/jgraphics.h"
#include "kiv/jpopupmenu.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Registers the context a box or cord of the view paints into for the
   length of its paint call (null clears it); 0, or -1 for a null view. */
KIV_EXPORT long patcherview_set_jgraphics(object *view, t_jgraphics *g);
/* The view of the innermost patcher component at a screen point, or null. */
KIV_EXPORT object *patcherview_findpatcherview(long x, long y);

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
/* The object explorer entry of the object palette commands, aimed at the
   canvas point. With the explorer set to make object boxes (its option
   "explorer_option_createobjectbox"), or in a patcher of another class
   name space, a new object box with name completion goes there ((0, 0):
   the centre of the visible canvas), and with the explorer set so it
   becomes the view's "explorertarget". In an ordinary patcher the drawer of
   the view in the patcher's "assoc", else of this view, opens its object
   explorer at the point. The drawer's answer (1 when shown), or 0. */
KIV_EXPORT long patcherview_explorer(object *view, double x, double y);

KIV_END_C

/* The menus are the application shell's (kiv/jmenu.h); code outside the
   kernel gets them here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/jmenu.h"
#endif

#endif
