/* Leading the user from a line or a list entry back to an object: the patcher
   view showing the object's patcher (opened when asked), its boxes
   highlighted with a text, and the inspector opened for them. Main thread. */
#ifndef KIV_REVEAL_H
#define KIV_REVEAL_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The view showing the object's patcher; with open, a view is made or
   brought to the front when needed. Null when the object stands in no
   patcher. */
KIV_EXPORT object *object_reveal(object *x, long open);
/* Reveals the first object (opening its patcher; the _ifvisible form only
   when a view exists) and highlights the objects' boxes with the text. */
KIV_EXPORT void object_show(long count, object **objects, atom *text);
KIV_EXPORT void object_show_ifvisible(long count, object **objects, atom *text);
/* Sends "tinge" to the view: the objects, the text and 1 1. */
KIV_EXPORT void object_tinge(object *view, long count, object **objects, atom *text);
/* Reveals the first object and sends "inspector" with the objects' boxes to
   its view. */
KIV_EXPORT void object_inspect(long count, object **objects);

KIV_END_C

#endif
