// Kernel-internal parts of the low-priority queue: the purge the object layer
// runs when an object that owns queue elements is released. The exported
// layer is include/kiv/defer.h.

#pragma once

#include "kiv/defer.h"

// Takes every queued element whose purge owner is the object out of the queue;
// deferred calls among them are freed and never run.
void sched_purgeqelems(object *owner);
