// Kernel-internal parts of the low-priority queue: the purge the object layer
// runs when an object that owns queue elements is released, and the system
// queue's class set-up. The exported layer is include/kiv/defer.h.

#pragma once

#include "kiv/defer.h"

// Takes every queued element whose purge owner is the object out of the main
// and system queues; deferred calls among them are freed and never run.
void sched_purgeqelems(object *owner);
