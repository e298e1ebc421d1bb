/* The loadbang queue: objects (patchers) that finished loading wait here
   until the load is over, then get "loadbang" and "clean" in the order in
   which they finished. Main thread only. */
#ifndef KIV_LOADBANG_H
#define KIV_LOADBANG_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Puts the object at the end of the queue. */
KIV_EXPORT void loadbang_queueobject(object *x);
/* Empties the queue, sending every object in it "loadbang" then "clean";
   what is queued meanwhile waits for the next call. */
KIV_EXPORT void loadbang_dequeue(void);
/* Empties the queue without sending anything, unless a dispatch runs. */
KIV_EXPORT void loadbang_clearqueue(void);
/* Takes the object out of the queue and out of a dispatch under way (an
   object freed meanwhile is never sent anything). */
KIV_EXPORT void loadbang_deleteobject(object *x);

KIV_END_C

#endif
