/* Spawned tasks: task(target, user, argc, argv) called on the main thread
   through the low-priority queue until it answers a negative number; a
   positive answer waits that many ms before the next call, 0 calls again at
   once. on_free(task, user, argc, argv) is called once when the task goes.
   A task whose target is freed goes at its next step without a call. */
#ifndef KIV_SPAWN_H
#define KIV_SPAWN_H

#include "kiv/atom.h"
#include "kiv/types.h"

KIV_BEGIN_C

KIV_EXPORT object *spawn_new(object *target, method task, method on_free, void *user, long argc,
                             atom *argv, long front);
/* Marks the task killed: it is freed at its next step without a call. */
KIV_EXPORT void spawn_kill(object *task);

KIV_END_C

#endif
