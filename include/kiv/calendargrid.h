/* The "calendargrid" box: one month as a header with the month's name and
   year between two arrows, and six weeks of days; days on which something
   happened are filled in one of two event colours, today is framed, and a
   click on such a day asks the box's "model" for a menu of that day's items.
   The model answers "getdaystate" (year, month, day, state out) and
   "calendarmenu" (date, menu out) and hears "menuresult". Main thread. */
#ifndef KIV_CALENDARGRID_H
#define KIV_CALENDARGRID_H

#include "kiv/types.h"

KIV_BEGIN_C

/* A date of a day clicked in the grid. */
typedef struct _calendar_date {
  int32_t year, month, day;
} t_calendar_date;

/* Registers the box class; once. */
KIV_EXPORT void calendargrid_initclass(void);

KIV_END_C

#endif
