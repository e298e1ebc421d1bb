/* Time-base clocks: clocks whose time is a tick of a time base. One-shot
   clocks go into the time base's regular list; permanent ones, bound to a
   musical position, into its permanent list or a named event list. They run
   in the poll of the time base's scheduler. */
#ifndef KIV_ITMCLOCK_H
#define KIV_ITMCLOCK_H

#include "kiv/itm.h"

KIV_BEGIN_C

typedef struct itm_event t_itmclock;

/* The task is called as task(owner). */
KIV_EXPORT t_itmclock *itmclock_new(void *owner, void *timevalue, method task, void *spare,
                                    long permanent);
KIV_EXPORT void itmclock_set(t_itmclock *clock, t_itm *tb, symbol *eventlist, double tick);
/* Sets the clock the delay after the position; a grid above 0 makes a seek
   move it onto the first multiple of the grid at or after the new position. */
KIV_EXPORT void itmclock_delay(t_itmclock *clock, t_itm *tb, symbol *eventlist, double delay,
                               long grid);
KIV_EXPORT void itmclock_unset(t_itmclock *clock);
KIV_EXPORT void itmclock_free(t_itmclock *clock);

KIV_END_C

#endif
