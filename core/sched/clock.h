// Kernel-internal parts of clocks and schedulers: what the timer thread reads
// of the global list, the poll that reports what it ran, the takeover time, the
// purge the object layer runs for a freed owner, and clock accessors for the
// kernel's own timed objects. The exported layer is include/kiv/clock.h.

#pragma once

#include "core/internal/sched.h"
#include "kiv/clock.h"
#include "kiv/systhread.h"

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

// The clock's logical time (read under its scheduler's mutex); whether it is
// queued and its fire time are in core/internal/sched.h.
double clock_getlogicaltime(t_clock *c);
