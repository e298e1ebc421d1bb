/* Scheduled calls: function(owner, symbol, count, atoms) called once, later,
   on the owner's scheduler, with the atoms copied at the request. Each
   request has its own record and one-shot clock; the record frees itself
   after the call, and is dropped without a call when the owner is freed
   first. Requests may come from any thread. */
#ifndef KIV_SCHEDULE_H
#define KIV_SCHEDULE_H

#include "kiv/types.h"

KIV_BEGIN_C

/* After a delay in ms (a negative delay counts as 0). */
KIV_EXPORT void schedule_delay(void *owner, method fn, long delay, symbol *s, short argc,
                               atom *argv);
KIV_EXPORT void schedule_fdelay(void *owner, method fn, double delay, symbol *s, short argc,
                                atom *argv);
/* At an absolute time of the caller's scheduler; a past time runs at the
   next poll. */
KIV_EXPORT void schedule(void *owner, method fn, long time, symbol *s, short argc, atom *argv);
KIV_EXPORT void schedulef(void *owner, method fn, double time, symbol *s, short argc, atom *argv);
/* After the delay, handed to defer: the call itself runs on the main thread. */
KIV_EXPORT void schedule_defer(void *owner, method fn, long delay, symbol *s, short argc,
                               atom *argv);
KIV_EXPORT void schedule_fdefer(void *owner, method fn, double delay, symbol *s, short argc,
                                atom *argv);

/* The free function of the records' class, by which a purge knows them, and
   the release of a record whose call will never come. */
KIV_EXPORT void schedule_free(void *record);
KIV_EXPORT void schedule_purgefree(void *record);

KIV_END_C

#endif
