/* Clocks and schedulers. A clock is a timed call an object owns: call this task
   with this argument when the scheduler's time reaches T. A scheduler holds a
   clock list sorted by fire time (equal times first in, first out), a logical
   time in milliseconds and the locks guarding both. The global scheduler
   exists from start-up; others are either chained to it (their clocks sit in
   the global list) or run separately by whoever drives them. Any thread may
   set, reset and unset clocks; tasks run on the thread that polls. */
#ifndef KIV_CLOCK_H
#define KIV_CLOCK_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _clock t_clock;
typedef struct _scheduler t_scheduler;

/* Clocks. Times are doubles in milliseconds. The owner is the task's
   argument; a kernel-object owner also has its clocks purged when freed. */
KIV_EXPORT t_clock *clock_new(void *owner, method task);
KIV_EXPORT t_clock *clock_new_withscheduler(void *owner, method task, t_scheduler *s);
KIV_EXPORT void clock_delay(t_clock *c, long ms);
KIV_EXPORT void clock_fdelay(t_clock *c, double ms);
KIV_EXPORT void clock_fdelay2(t_clock *c, double ms, double offset);
KIV_EXPORT void clock_set(t_clock *c, long time);
KIV_EXPORT void clock_fset(t_clock *c, double time);
KIV_EXPORT void clock_fset2(t_clock *c, double time, double offset);
KIV_EXPORT void clock_insert(t_clock *c, double time);
/* Answers 1 when the clock was set (and is no longer), 0 otherwise. */
KIV_EXPORT long clock_unset(t_clock *c);
KIV_EXPORT void clock_free(t_clock *c);
KIV_EXPORT void clock_setowner(t_clock *c, object *owner);
KIV_EXPORT void clock_setlowpriority(t_clock *c, long flag);
/* The current scheduler's time. Named with a unit suffix: the C library
   already exports clock_gettime. */
KIV_EXPORT double clock_gettime_ms(void);
KIV_EXPORT long clock_getftime(double *time);
KIV_EXPORT long clock_getftime_nocache(double *time);
KIV_EXPORT void object_getftime(object *x, double *time);

/* Schedulers. */
KIV_EXPORT t_scheduler *scheduler_new(void);
KIV_EXPORT void scheduler_init(void);
KIV_EXPORT t_scheduler *scheduler_getglobal(void);
KIV_EXPORT t_scheduler *scheduler_get(void);
KIV_EXPORT t_scheduler *scheduler_set(t_scheduler *s);
KIV_EXPORT t_scheduler *scheduler_fromobject(void *x);
KIV_EXPORT void scheduler_gettime(t_scheduler *s, double *time);
KIV_EXPORT void scheduler_settime(t_scheduler *s, double time);
KIV_EXPORT void scheduler_getaudioschedulertime(t_scheduler *s, double *time);
KIV_EXPORT void scheduler_setaudioschedulertime(t_scheduler *s, double time);
KIV_EXPORT void scheduler_shift(t_scheduler *s, double delta);
KIV_EXPORT void scheduler_chaintoglobal(t_scheduler *s, long flag);
KIV_EXPORT void scheduler_uselogicaltime(t_scheduler *s);
/* Runs a separate scheduler's due clocks up to time t. Flag 1: the caller set
   up its thread; flag 2: no locking at all. */
KIV_EXPORT t_scheduler *scheduler_run(t_scheduler *s, double t);
KIV_EXPORT t_scheduler *scheduler_run_flags(t_scheduler *s, long flags, double t);
KIV_EXPORT void scheduler_purgeclocks(t_scheduler *s, object *owner);
KIV_EXPORT long scheduler_any_threads_possible(void);
KIV_EXPORT long scheduler_allchainedtoglobal(void);

/* The poll of the global scheduler. Flag 1: the main thread's event handler
   polls; 0: the timer thread or another thread. A poll that finds the global
   critical region held returns at once. */
KIV_EXPORT void sched_poll(long flag);
KIV_EXPORT void sched_takepoll(long flag, double *now);
/* Process-wide throttles: the out value gets the current setting; -1 keeps
   it. Poll throttle 20, slop 25 ms (at most SCHED_SLOP_MAX; more is cut). */
#define SCHED_SLOP_MAX 60000.0
KIV_EXPORT void sched_setpollthrottle(long n, long *old);
KIV_EXPORT void sched_setslop(double *old, double slop);
KIV_EXPORT long sched_isinpoll(void);
KIV_EXPORT short isr(void);
KIV_EXPORT void sched_restart(void);
KIV_EXPORT void sched_stop(void);
KIV_EXPORT long sched_isstopped(void);
KIV_EXPORT void sched_suspend(void);
KIV_EXPORT void sched_resume(void);
KIV_EXPORT long sched_issuspended(void);
KIV_EXPORT long sched_ignorecancel(long flag);
KIV_EXPORT void sched_set_takeover(long flag);
KIV_EXPORT void sched_preempt(long old_overdrive, long new_overdrive);
/* The overdrive flag: with it on, the timer thread polls the scheduler. */
KIV_EXPORT long sched_getoverdrive(void);
KIV_EXPORT void sched_setoverdrive(long flag);
KIV_EXPORT void sched_takedump(void);
KIV_EXPORT void sched_init(void);
KIV_EXPORT void sched_start(void);
KIV_EXPORT void sched_close(void);
/* One MIDI input packet from a port record of the MIDI system, dispatched at
   `time` on scheduler `s` (null: the global one), whose time it sets; the
   form without a scheduler uses the global one. Nothing without a port. */
struct _sysmidiport;
KIV_EXPORT void sched_midipacket_scheduler(struct _sysmidiport *port, const unsigned char *bytes,
                                           long length, t_scheduler *s, double time);
KIV_EXPORT void sched_midipacket(struct _sysmidiport *port, const unsigned char *bytes, long length,
                                 double time);

KIV_END_C

#endif
