/* User clocks: a "setclock" box is a named time base a patch drives itself.
   Kernel clocks scheduled on one fire when its time, not the scheduler's,
   reaches their due time. A null setclock stands for the scheduler itself.
   The calls belong on the thread of the scheduler that serves the box. */
#ifndef KIV_SETCLOCK_H
#define KIV_SETCLOCK_H

#include "kiv/atom.h"
#include "kiv/clock.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _setclock t_setclock;

/* A setclock box from (name, mode word, factor), or null after
   "setclock: bad arguments" when the first argument is no symbol. */
KIV_EXPORT void *setclock_new(symbol *s, long argc, atom *argv);
/* Schedules the clock delay units ahead of the setclock's current time
   (taken out of whatever queue it was in first); equal due times fire in
   the order they were set. With no setclock: clock_fdelay. */
KIV_EXPORT void setclock_fdelay(t_setclock *x, t_clock *c, double delay);
KIV_EXPORT void setclock_delay(t_setclock *x, t_clock *c, long delay);
/* clock_unset of the clock, wherever it waits. */
KIV_EXPORT void setclock_unset(t_setclock *x, t_clock *c);
/* The time of the setclock's time base; with none the scheduler's time. */
KIV_EXPORT double setclock_fgettime(t_setclock *x);
KIV_EXPORT long setclock_gettime(t_setclock *x);
KIV_EXPORT void setclock_getftime(t_setclock *x, double *time);

KIV_END_C

#endif
