/* The patcher calls of the document model that the object layer's patchers use: the top and
   parent patcher, the patcher of a box, adding a box, its rectangles, and telling the views of
   a change. Questions about patchers are kiv/patcher.h's. */
#ifndef KIV_PATCHER_BOXES_H
#define KIV_PATCHER_BOXES_H

#include "kiv/patcher.h"

KIV_BEGIN_C

/* The outermost patcher that contains the patcher (itself when it has no
   parent); null for null. The runaway-send guard disables the outlets of
   this patcher. */
KIV_EXPORT object *jpatcher_get_toppatcher(object *patcher);

/* The patcher's parent, or null. */
KIV_EXPORT object *jpatcher_get_parentpatcher(object *patcher);

/* The patcher an object stands in (its "#P"), or null. */
KIV_EXPORT object *jbox_get_patcher(object *x);

/* Least form: the object becomes a box of the patcher, which owns it from
   now on (freeing the patcher frees its boxes). The object records the
   patcher as its "#P"; a patcher added this way records it as its parent.
   0, or -2 for a null or non-patcher argument. */
KIV_EXPORT long jpatcher_addbox(object *patcher, object *box);

/* Box rectangles: until boxes keep rectangles of their own, a box's
   rectangles are its "patching_rect" and "presentation_rect" attributes (four
   doubles: x, y, width, height); a missing one reads as all zeros. The
   rectangle for a view is the presentation one when the view's
   "presentation" attribute is set. 0, or -1 for a null box or address. */
KIV_EXPORT long jbox_get_patching_rect(object *box, t_rect *r);
KIV_EXPORT long jbox_get_rect_for_view(object *box, object *view, t_rect *r);

/* Recomputes the box's stored rectangles; the least form stores none. */
KIV_EXPORT void jbox_validaterects(object *box);

/* Tells the patcher's views that the named property of the box changed.
   The least patcher has no views of its own: its attached clients hear the
   name as the message of a notification whose data is the box. */
KIV_EXPORT void jpatcher_boxnotify(object *patcher, object *box, symbol *name);

KIV_END_C

#endif
