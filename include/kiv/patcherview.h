/* What the kernel asks of a patcher view. The least view is any object: its
   "locked" attribute tells whether it is locked, and its "get_jgraphics"
   method answers the drawing context it is painting into (null when it is
   not painting). The patcher view replaces it and keeps these calls. Main
   thread. */
#ifndef KIV_PATCHERVIEW_H
#define KIV_PATCHERVIEW_H

#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The view's current drawing context, or null (also for a null view). */
KIV_EXPORT t_jgraphics *patcherview_get_jgraphics(object *view);
/* 1 when the view is locked, else 0 (also for a null view). */
KIV_EXPORT long patcherview_get_locked(object *view);

KIV_END_C

#endif
