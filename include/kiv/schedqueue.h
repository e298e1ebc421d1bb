/* The scheduled value queue: 8-byte values pushed by one thread reach
   fn(owner, value) on the global scheduler. Freeing the queue (object_free)
   hands the values still queued to the function first. */
#ifndef KIV_SCHEDQUEUE_H
#define KIV_SCHEDQUEUE_H

#include "kiv/types.h"

KIV_BEGIN_C

/* A queue of 32 values for the owner's function, or null. */
KIV_EXPORT object *schedule_queue_new(void *owner, method fn);
/* Queues the value and sets the queue's clock at once: 0, or -1 when the
   ring is full and the value was dropped. */
KIV_EXPORT long schedule_queue(object *queue, void *value);

KIV_END_C

#endif
