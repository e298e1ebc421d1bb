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

// Starts the timer thread; 0, or the creation error (the thread then stays
// not started, so a later start tries again).
long mactimer_start(void);
// Stops and joins the timer thread; nothing when it is not started.
void mactimer_stop(void);
bool mactimer_isstarted(void);

// The time a poll runs at: the timer's current time (set by the timer thread
// when it finds work) while the thread runs, else the system timer's reading.
double systimer_currenttime(void);

// Wakes the timer thread when a clock now due at `fire` (system-timer ms) is
// earlier than the time it sleeps until; a thread that is not sleeping
// recomputes its wait anyway. Called with the global scheduler's mutex held,
// which the timer thread holds whenever it is not waiting or polling.
void systimer_wakefor(double fire);

// How the timer thread is created; systhread_create unless replaced.
extern long (*systimer_threadcreate)(method, void *, long, long, long, t_systhread *);
