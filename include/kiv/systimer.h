/* The system timer: the real clock of the whole system, a monotonic time in
   milliseconds (double) since an origin that can be moved, and the timer thread
   that sleeps until the global scheduler's earliest clock is due. With
   overdrive on the timer thread polls the scheduler itself; otherwise it asks
   the main thread to poll. */
#ifndef KIV_SYSTIMER_H
#define KIV_SYSTIMER_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Milliseconds since the timer's origin. */
KIV_EXPORT double systimer_gettime(void);
/* Moves the origin so that systimer_gettime reads time now; a time that is
   not a number or lies beyond 1e12 ms either side of 0 changes nothing. */
KIV_EXPORT void systimer_settime(double time);
/* Starts the timer thread; nothing when it runs (it stays stopped when it
   cannot start). */
KIV_EXPORT void systimer_start(void);
/* Stops the timer thread; nothing when it is not running. */
KIV_EXPORT void systimer_stop(void);
/* Runs the scheduler's poll once. */
KIV_EXPORT void systimer_pollaction(void);
/* Makes the timer thread recompute its wait (the earliest fire time changed). */
KIV_EXPORT void systimer_wake(void);
/* The interval is kept and reported (at least 1 ms); waits do not depend on it. */
KIV_EXPORT void systimer_setinterval(double ms);
KIV_EXPORT double systimer_getinterval(void);
KIV_EXPORT void systimer_takeaction(void);
KIV_EXPORT void systimer_notifystartiovector(void);
/* Kept for old externals: post that they are not supported and answer 0. */
KIV_EXPORT long inisr_set(long value);
KIV_EXPORT long isr_set(long value);

KIV_END_C

#endif
