// The old names of the scheduler's time and clock calls, kept for externals
// built against them: whole milliseconds where the current calls take
// doubles. Callable from any thread, as the calls they wrap.

#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/legacytime.h"

KIV_EXPORT long serialno(void) { return sched_serialno() + 1; }  // counted from 1

KIV_EXPORT long gettime(void)
{
    double now = 0;
    scheduler_gettime(scheduler_get(), &now);
    return (long)now;
}

KIV_EXPORT long getschedtime(void) { return gettime(); }

// No time-base object keeps an external clock in this build: its time is 0.
KIV_EXPORT long getexttime(void) { return 0; }

KIV_EXPORT void clock_xset(t_clock *c, long ms) { clock_set(c, ms); }
KIV_EXPORT void clock_xdelay(t_clock *c, long ms) { clock_delay(c, ms); }
KIV_EXPORT void clock_xunset(t_clock *c) { clock_unset(c); }
