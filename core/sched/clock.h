// Kernel-internal parts of clocks and schedulers: what the timer thread reads
// of the global list, the poll that reports what it ran, the takeover time, the
// purge the object layer runs for a freed owner, and clock accessors for the
// kernel's own timed objects. The exported layer is include/kiv/clock.h.

#pragma once

#include "kiv/clock.h"
#include "kiv/systhread.h"

// The global scheduler's mutex, which guards its clock list. The timer thread
// waits on its condition with it.
t_systhread_mutex sched_globalmutex(void);

// The fire time of the global list's head into *fire; false when the list is
// empty. The caller holds the global mutex.
bool sched_globalhead_locked(double *fire);

// The poll of sched_takepoll; answers how many clocks ran, or -1 when the poll
// was skipped (the global critical region was held, or the scheduler stopped).
long sched_takepoll_count(long flag, double *now);

// The takeover time: the time the audio side has reached.
double sched_gettakeovertime(void);
void sched_settakeovertime(double time);
long sched_istakeover(void);

// Removes the owner's clocks from every scheduler's list; the object layer
// calls it when an object that owns clocks is released.
void clock_purgeowner(object *owner);

// Whether the clock is queued, and its fire and logical times (read under its
// scheduler's mutex).
bool clock_isset(t_clock *c);
double clock_getfiretime(t_clock *c);
double clock_getlogicaltime(t_clock *c);
