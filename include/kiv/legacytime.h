/* The old time and clock calls, the scheduler's: serial numbers, the current,
   scheduler and external times, and clocks set in whole milliseconds. The
   rest of the old calls are kiv/legacy.h's. */
#ifndef KIV_LEGACYTIME_H
#define KIV_LEGACYTIME_H

#include "kiv/legacy.h"

KIV_BEGIN_C

/* The queue services' serial number, 1 at start. */
KIV_EXPORT long serialno(void);

/* The calling thread's scheduler time and the external clock's, in whole ms. */
KIV_EXPORT long gettime(void);
KIV_EXPORT long getschedtime(void);
KIV_EXPORT long getexttime(void);
KIV_EXPORT void clock_xset(struct _clock *c, long ms);
KIV_EXPORT void clock_xdelay(struct _clock *c, long ms);
KIV_EXPORT void clock_xunset(struct _clock *c);

KIV_END_C

#endif
