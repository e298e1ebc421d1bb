// Kernel-internal parts of the system timer: the timer thread's start and stop,
// the "now" the poll is handed, and the thread-creation call, which a test may
// replace to see a failed start. The exported layer is include/kiv/systimer.h.

#pragma once

#include "kiv/systhread.h"
#include "kiv/systimer.h"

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
