/* The calendar window over a patcher view, as the toolbar's calendar item
   opens and paints it: at most one per view. Main thread. */
#ifndef KIV_CALENDARWINDOW_H
#define KIV_CALENDARWINDOW_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Opens the calendar over the view, or closes the open one: 1 when it
   opened one, else 0 (also for a null view). */
KIV_EXPORT long calendarwindow_toggle(object *view);
/* 1 while a calendar is open over the view. */
KIV_EXPORT long calendarwindow_isopen(object *view);
/* Today's state in the calendar: 0 no entry, 1 an entry, 2 a completed
   lesson among today's entries. */
KIV_EXPORT long calendarwindow_gettodaystate(void);

KIV_END_C

#endif
