/* Background tasks: fire-and-forget requests run in the order they were made
   by four threads that last for the whole process. Each request calls its task
   and then its completion, both on the background thread. Any thread may make,
   join and cancel requests. */
#ifndef KIV_BACKGROUNDTASK_H
#define KIV_BACKGROUNDTASK_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _backgroundtask t_backgroundtask;

/* Task and completion are called as fn(data, argument, request). */
typedef void (*backgroundtask_fn)(void *data, void *argument, t_backgroundtask *request);

/* 0, or -1 when the request cannot be made or the system is stopping. */
KIV_EXPORT long backgroundtask_execute(void *data, void *argument, method task, method completion,
                                       t_backgroundtask **request, long caller_value);
/* Calls object_method_typed(object, selector, count, atoms) in the background
   (the atoms are copied), then the completion message when an object is given. */
KIV_EXPORT long backgroundtask_execute_method(object *x, symbol *selector, long count, atom *atoms,
                                              object *completion_object,
                                              symbol *completion_selector, long completion_count,
                                              atom *completion_atoms, t_backgroundtask **request,
                                              long caller_value);
/* Waits until the request has run. */
KIV_EXPORT long backgroundtask_join(t_backgroundtask *request);
/* 0 when the request was still waiting (it never runs), 1 when it was running
   or done (answers once it has finished). */
KIV_EXPORT long backgroundtask_cancel(t_backgroundtask *request);
KIV_EXPORT long backgroundtask_join_object(object *x);
KIV_EXPORT long backgroundtask_purge_object(object *x);

KIV_END_C

#endif
