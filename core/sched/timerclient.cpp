// The scheduler as the timer thread's client: the record of calls the timer
// below it makes into the global scheduler, handed over when libkiv.so loads.
// The record is constant; the calls it names keep their own locking rules.

#include "core/sched/clock.h"
#include "timing/systimer.h"

namespace {

constexpr systimer_client kTimerClient = {
    .globalmutex = sched_globalmutex,
    .globalhead_locked = sched_globalhead_locked,
    .overdrive = sched_getoverdrive,
    .poll_count = sched_takepoll_count,
    .poll = sched_poll,
    .takeovertime = sched_gettakeovertime,
};

[[maybe_unused]] const bool g_client_set = [] {
    systimer_setclient(&kTimerClient);
    return true;
}();

}  // namespace
