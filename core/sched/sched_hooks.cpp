// The scheduler's entries in the kernel's hook table, for the object layer
// below it: the scheduler's classes at the object layer's start-up, whether
// other threads run messages, the purge of a freed object's clocks and
// queued work, and queue entries. Filled when libkiv.so loads.

#include "core/internal/layerhooks.h"
#include "core/sched/clock.h"
#include "core/sched/defer.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/multigraph.h"

namespace {

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.scheduler_init = scheduler_init;
    g_layer_hooks.multigraph_init = multigraph_init;
    g_layer_hooks.threads_possible = scheduler_any_threads_possible;
    g_layer_hooks.purge_clocks = clock_purgeowner;
    g_layer_hooks.purge_qelems = sched_purgeqelems;
    g_layer_hooks.qelem_new = qelem_new;
    g_layer_hooks.qelem_set = qelem_set;
    g_layer_hooks.qelem_free = qelem_free;
    return true;
}();

}  // namespace
