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

KIV_END_C

/* The calls the document model defines are kiv/patcher_boxes.h's; code
   outside the kernel gets them here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/patcher_boxes.h"
#endif

#endif
