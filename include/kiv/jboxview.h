/* The record a box keeps when its object shows a running view inside it
   ("candisplayview"): the view's visibility and the box's sizes with and
   without the view, which hiding and showing the view swap. The record is
   a "jboxview" object in the box's extension under "jboxview", freed with
   the box. Main thread. */
#ifndef KIV_JBOXVIEW_H
#define KIV_JBOXVIEW_H

#include "kiv/dictionary.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Registers the class "jboxview" once. */
KIV_EXPORT void jboxview_initclass(void);
/* Whether the box's object answers "candisplayview" with true; the first
   true answer makes the box's record. */
KIV_EXPORT long jboxview_candisplayview(object *box);
/* The box's record, or null. */
KIV_EXPORT object *jboxview_get(object *box);
/* The view's visibility: 0 unless the object can display a view. */
KIV_EXPORT long jboxview_getviewvisibility(object *box);
/* Shows (1) or hides (0) the view; the sizes swap at the next
   jboxview_updatesize. */
KIV_EXPORT void jboxview_setviewvisibility(object *box, long visible);
/* Swaps the box's sizes for the view's visibility: the sizes of the other
   state are remembered and this state's are restored (a size never set:
   the object's "boxview_getdefaultsize" for the view; the current width
   and no height without it). */
KIV_EXPORT void jboxview_updatesize(object *box);
/* Forgets all remembered sizes. */
KIV_EXPORT void jboxview_clearsizecache(object *box);
/* The content view kept for that patcher view, or null. */
KIV_EXPORT object *jboxview_getforview(object *box, object *view);
/* Disables the eight view attributes of the box when the view is hidden
   (enables them when shown); "viewvisibility" stays enabled. */
KIV_EXPORT void jboxview_enableattributes(object *box, long visible);
/* At box creation: keeps the view attributes found in the box's dictionary
   until the box is ready (jboxview_applycachedattributes sets them). */
KIV_EXPORT void jboxview_cacheattributes(object *box, t_dictionary *d);
KIV_EXPORT void jboxview_applycachedattributes(object *box);
/* Writes the box's view attributes into the dictionary (saving). */
KIV_EXPORT void jboxview_appendtodictionary(object *box, t_dictionary *d);
/* While the view shows: the scroll bars of every content view follow the
   box's "enablehscroll" and "enablevscroll". */
KIV_EXPORT void jboxview_updateviews(object *box);
/* While the view shows: the content's patcher is told to redraw, and the
   box's "bgcolor" is disabled unless the background mode overrides it. */
KIV_EXPORT void jboxview_boxnotify(object *box);
/* Adds to a box class the methods of boxes that show a view:
   "internalnewpatcherview", "freepatcherview", "displaycontainingview",
   "mousedown", "mousedrag", "mouseup" (command-shift drags the content)
   and "clearsizecache". */
KIV_EXPORT void jboxview_addboxmethods(kivclass *c);

KIV_END_C

#endif
