/* Patchers as the object layer sees them: questions about patchers and boxes
   that need no knowledge of their classes (what an object is, which
   sub-patchers it holds, a visit of every open patcher), and the few patcher
   calls the messaging layer needs (the top patcher, for the runaway-send
   guard). Main thread, like the patchers themselves.

   The patcher class "jpatcher" here is the least form: a list of boxes, a
   parent patcher, the box that holds it, and the traversal messages
   "subpatcher", "getvnewobj", "getparent" and "traverseunique". The patcher
   document model replaces it and keeps these calls. */
#ifndef KIV_PATCHER_H
#define KIV_PATCHER_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Kinds of object, by class name; null gives 0. */
KIV_EXPORT long ispatcher(object *x);
KIV_EXPORT long isbpatcher(object *x);
KIV_EXPORT long isnewex(object *x);
/* For an object box: all bits set when its object has a method of that
   name ("understands"), else 0; 0 without asking for any other object. */
KIV_EXPORT long newex_knows(object *x, symbol *selector);

/* The object's sub-patcher of that index, or null; *index is advanced in
   every case but a missing "subpatcher" method. Callers start at 0 and
   stop at the first null. */
KIV_EXPORT object *object_subpatcher(object *x, long *index, void *argument);

/* Calls fn(patcher, argument) once for every patcher reachable from the
   open windows (the "iterate" method of the "jwind" class); a non-zero
   answer ends the visit of that window's patchers. */
typedef long (*patcher_eachdo_fn)(object *patcher, void *argument);
KIV_EXPORT void patcher_eachdo(method fn, void *argument);

/* The box's scripting name; -1 when the box or the address is null. */
KIV_EXPORT long patcher_boxname(object *patcher, object *box, symbol **name);

/* The patcher the older text form prepared (bound to "#PO"), taken and
   unbound, or a new patcher with that rectangle. */
KIV_EXPORT object *vpatcher_new(long left, long top, long right, long bottom);

/* Does nothing; kept for old externals. */
KIV_EXPORT void helpstring(void);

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
