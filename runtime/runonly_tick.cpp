// The run-only program's main-thread service: the application's event timer
// calls kiv_tick at every tick, which serves the deferred calls, the system
// queue elements and the scheduler whether or not anything asked for them.
// The kernel's requests for a service are therefore answered by the next
// tick. Message thread only; a process-wide flag keeps a tick that runs a
// nested loop from entering itself.

#include "runtime/runonly_tick.h"
#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/msgstack.h"
#include "kiv/runonly.h"
#include "runtime/KivApplicationTimer.h"

extern "C" void jmenu_startup(void);

namespace {

bool g_ticking = false;
bool g_first_tick = true;
// Never destroyed: the toolkit's timer thread is gone by the time the
// process's static objects go, and a timer stopped then would lock its
// destroyed mutex.
KivApplicationTimer *g_timer = nullptr;

void by_the_next_tick() {}

void start_timer(void *, symbol *, long, atom *)
{
    if (!g_timer)
        g_timer = new KivApplicationTimer();
    g_timer->start();
}

}  // namespace

void runonly_tick_install(void)
{
    g_layer_hooks.request_scheduler = by_the_next_tick;
    g_layer_hooks.request_sysqelem = by_the_next_tick;
    g_layer_hooks.request_poll = by_the_next_tick;
}

void runonly_tick_startlater(void)
{
    defer_low(nullptr, as_method(start_timer), nullptr, 0, nullptr);
}

KIV_EXPORT void kiv_tick(void)
{
    if (g_first_tick) {
        g_first_tick = false;
        jmenu_startup();
    }
    if (g_ticking)
        return;
    g_ticking = true;
    // The debugger's trace loop holds the queue and the poll; the system
    // queue elements go on.
    const bool held = msg_debug_canstep() != 0;
    if (!held)
        sched_dequeue();
    sysqelem_dequeue();
    if (!sched_getoverdrive() && !held)
        sched_poll(1);
    g_ticking = false;
}

KIV_EXPORT long kivruntime_timerinterval(void) { return g_timer ? g_timer->getInterval() : 0; }
