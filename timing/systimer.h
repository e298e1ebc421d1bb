// Kernel-internal parts of the system timer: the timer thread's start and stop,
// the "now" the poll is handed, the scheduler's client record, and the
// thread-creation call, which a test may replace to see a failed start. The
// exported layer is include/kiv/systimer.h.

#pragma once

#include "kiv/systhread.h"
#include "kiv/systimer.h"

// What the timer needs of the scheduler above it. The scheduler hands its record
// over when libkiv.so loads; until then the timer thread has nothing to poll.
struct systimer_client {
    // The global scheduler's mutex, which the timer thread holds except while
    // it waits or polls.
    t_systhread_mutex (*globalmutex)(void);
    // The fire time of the global list's head; false when the list is empty.
    // Called with the global mutex held.
    bool (*globalhead_locked)(double *fire);
    // Nonzero when clocks run on the timer thread rather than the main thread.
    long (*overdrive)(void);
    // The global poll: how many clocks ran, or -1 when it was skipped.
    long (*poll_count)(long flag, double *now);
    // The main thread's poll, for systimer_pollaction.
    void (*poll)(long flag);
    // The takeover time: the time the audio side has reached.
    double (*takeovertime)(void);
};
// Sets the scheduler's record; the record must outlive the process.
void systimer_setclient(const systimer_client *client);

// Starts the timer: marks it started, and makes the thread when the global
// list already holds a clock (else the first clock set makes it). 0, or the
// creation error (the timer then stays not started, so a later start tries
// again).
long mactimer_start(void);
// Stops the timer and joins its thread when one was made; nothing when it is
// not started.
void mactimer_stop(void);
bool mactimer_isstarted(void);

// The time a poll runs at: the timer's current time (set when the timer
// starts and by the timer thread when it finds work) while the timer is
// started, else the system timer's reading.
double systimer_currenttime(void);

// Wakes the timer thread when a clock now due at `fire` (system-timer ms) is
// earlier than the time it sleeps until; a thread that is not sleeping
// recomputes its wait anyway. Called with the global scheduler's mutex held,
// which the timer thread holds whenever it is not waiting or polling. True
// when the timer is started but its thread is not made yet: the caller then
// calls systimer_makethread once it has let the mutex go (a failure to make
// it is posted, and a post may set a clock, which takes that mutex).
bool systimer_wakefor(double fire);
// Makes the timer thread when the timer is started and none is made yet; a
// failure is reported and leaves the timer not started.
void systimer_makethread(void);

// How the timer thread is created; systhread_create unless replaced.
extern long (*systimer_threadcreate)(method, void *, long, long, long, t_systhread *);
