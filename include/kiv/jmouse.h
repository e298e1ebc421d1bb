/* The pointer over a patcher view: moving it to a point of a view or a box, the object under
   it, and its cursor. The drawing itself is kiv/jgraphics.h's. */
#ifndef KIV_JMOUSE_H
#define KIV_JMOUSE_H

#include "kiv/jgraphics.h"

KIV_BEGIN_C

/* The pointer moved to a point of a view's canvas, or of a box's rectangle
   in that view; nothing for a null view. */
KIV_EXPORT void jmouse_setposition_view(object *view, double cx, double cy);
KIV_EXPORT void jmouse_setposition_box(object *view, object *box, double bx, double by);

/* The box under the mouse, else the patcher whose view is under it; null. */
KIV_EXPORT object *jmouse_getobject(void);

/* A standard cursor (0 none ... 18 bottom-right resize; others the arrow),
   or one made of a surface, for a view's canvas (no box), a box in one view,
   or a box in every view of its patcher (no view). */
KIV_EXPORT void jmouse_setcursor(object *view, object *box, long type);
KIV_EXPORT void jmouse_setcursor_surface(object *view, object *box, t_jsurface *surface, int xhot,
                                         int yhot);

KIV_END_C

#endif
