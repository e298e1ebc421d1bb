/* Queue elements and deferred calls: work that must run on the main thread, or
   later at low priority, goes through the main thread's low-priority queue, a
   first-in first-out list of queue elements. Any thread may set, unset, free
   elements and defer calls; only the main thread services the queue. */
#ifndef KIV_DEFER_H
#define KIV_DEFER_H

#include "kiv/types.h"

KIV_BEGIN_C

/* A queue element: calls task(argument) once on the main thread after it is
   set; setting it again before it runs does nothing. */
typedef struct qelem t_qelem;

/* Deferred functions are called as fn(object, selector, count, atoms). */
KIV_EXPORT t_qelem *qelem_new(void *owner, method task);
KIV_EXPORT void qelem_set(t_qelem *q);
KIV_EXPORT void qelem_front(t_qelem *q);
KIV_EXPORT void qelem_unset(t_qelem *q);
KIV_EXPORT void qelem_free(t_qelem *q);
/* Records the object whose release takes the element out of the queue. */
KIV_EXPORT void qelem_setowner(t_qelem *q, object *owner);

/* On the main thread defer and defer_medium call the function at once and
   answer null; elsewhere they queue the call like defer_low. defer_low always
   queues (copying the atoms) and answers the call's record. */
KIV_EXPORT void *defer(void *x, method fn, symbol *s, short argc, atom *argv);
KIV_EXPORT void *defer_medium(void *x, method fn, symbol *s, short argc, atom *argv);
KIV_EXPORT void *defer_low(void *x, method fn, symbol *s, short argc, atom *argv);

/* Services the low-priority queue: runs at most the queue throttle (10) of the
   elements waiting. Main thread only; the main-thread event handler calls it. */
KIV_EXPORT void sched_dequeue(void);

KIV_EXPORT void defer_init(void);

KIV_END_C

#endif
