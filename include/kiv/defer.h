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
/* The idle variants use the same queue. */
KIV_EXPORT void qelem_idleset(t_qelem *q);
KIV_EXPORT void qelem_idlefront(t_qelem *q);
KIV_EXPORT void qelem_idleunset(t_qelem *q);
KIV_EXPORT void qelem_idlefree(t_qelem *q);

/* On the main thread defer and defer_medium call the function at once and
   answer null; elsewhere they queue the call like defer_low. defer_low always
   queues (copying the atoms) and answers the call's record. */
KIV_EXPORT void *defer(void *x, method fn, symbol *s, short argc, atom *argv);
KIV_EXPORT void *defer_medium(void *x, method fn, symbol *s, short argc, atom *argv);
KIV_EXPORT void *defer_low(void *x, method fn, symbol *s, short argc, atom *argv);
/* The task of a deferred call's queue element: runs the call (unless its
   object is gone) and frees the record. */
KIV_EXPORT void defer_exec(void *record);
/* Like defer_low, but the call runs before everything already queued. */
KIV_EXPORT void *defer_front(void *x, method fn, symbol *s, short argc, atom *argv);
/* Like defer_low, through the system queue. */
KIV_EXPORT void *defer_sys_low(void *x, method fn, symbol *s, short argc, atom *argv);

/* Services the low-priority queue: runs at most the queue throttle (10) of the
   elements waiting. Main thread only; the main-thread event handler calls it. */
KIV_EXPORT void sched_dequeue(void);
/* Throttles: the out value gets the current setting; -1 keeps it. */
KIV_EXPORT void sched_setqueuethrottle(long n, long *old);
/* Nonzero: services run nothing. Answers the previous value. */
KIV_EXPORT long sched_disablequeue(long value);
/* 1 while the main thread runs queued tasks. */
KIV_EXPORT long sched_isinqueue(void);
/* The number of queue services so far. */
KIV_EXPORT long sched_serialno(void);
KIV_EXPORT void sched_printqueue(void);
/* Runs nothing; 1 when fewer than 10 elements wait in the queue. */
KIV_EXPORT long sched_idledequeue(void);

/* The system queue: elements of the class "sysqelem" ("set"/"unset"), run by
   sysqelem_dequeue on the main thread, at most its throttle (1000) per
   service. */
KIV_EXPORT void sysqelem_initclass(void);
KIV_EXPORT void sysqelem_dequeue(void);
KIV_EXPORT void sysqelem_setthrottle(long n, long *old);

/* Start-up of deferred calls; nothing to undo. */
KIV_EXPORT void defer_init(void);

/* The symbol's text as a console line (posted, or as an error) attributed to
   the object, written on the main thread: at once when called there,
   otherwise queued for it. */
KIV_EXPORT void post_sym(object *x, symbol *s);
KIV_EXPORT void error_sym(object *x, symbol *s);

KIV_END_C

#endif
