/* The application object and the main-thread event handler: the request
   entry points the kernel calls from any thread, the "kivapplication" object
   (nested loops, quitting, the event interval) and the wait rule the handler spaces its services by. */
#ifndef KIV_KIVAPPLICATION_H
#define KIV_KIVAPPLICATION_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Request a service of the low-priority queue, of the system queue elements
   or a scheduler poll on the main thread. Any thread; nothing happens while
   no application object exists. */
KIV_EXPORT void kivapplication_requestscheduler(void);
KIV_EXPORT void kivapplication_requestsysqelem(void);
KIV_EXPORT void kivapplication_requestpoll(void);

/* Makes the "kivapplication" object, which owns the event handler, and asks
   for the first service. Main thread, after the kernel started. */
KIV_EXPORT void kivapplication_init(void);
/* Frees the application object; requests do nothing from then on. */
KIV_EXPORT void kivapplication_free(void);
/* Non-zero when the program runs without a display ("--headless"). */
KIV_EXPORT long kivapplication_isheadless(void);

/* The pending requests and last service times the handler's wait is
   computed from, in milliseconds of the system timer. */
typedef struct _kivapp_waitstate {
  char scheduler, sysqelem, poll; /* requested */
  double eventinterval, sysqeleminterval;
  double lastscheduler, lastsysqelem, lastpoll;
} t_kivapp_waitstate;

/* Milliseconds until the next service should run: 0 when a pending request
   is due (at most 1 ms left), else the smallest remainder among the pending
   requests; 0 with nothing pending. */
KIV_EXPORT double kivapplication_computewait(const t_kivapp_waitstate *s, double now);
/* Which kinds a service at that time runs: bit 0 the low-priority queue,
   bit 1 the system queue elements, bit 2 the poll; only pending, due kinds. */
KIV_EXPORT long kivapplication_duekinds(const t_kivapp_waitstate *s, double now);

/* The overdrive command: the scheduler hears of the change, then the flag
   and the check mark of the "overdrive" command follow. */
KIV_EXPORT void kiv_overdrive(long on);

/* The program: the application shell's entry, called by main(). */
KIV_EXPORT int kiv_main(int argc, char **argv);

KIV_END_C

#endif
