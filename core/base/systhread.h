// Kernel-internal parts of the thread layer: the relative timed wait the timer
// thread sleeps in. The exported layer is include/kiv/systhread.h.

#pragma once

#include "kiv/systhread.h"

// Thread-local storage reached with one %fs-relative access, no call.
#define KIV_TLS_IE __attribute__((tls_model("initial-exec")))

// Waits on the condition for at most the given number of seconds (relative,
// measured on the monotonic clock). Answers 0 when signalled, ETIMEDOUT when the
// time ran out, or another platform error. A time too large to convert waits
// 365 days; zero, negative or not-a-number times do not wait.
long systhread_cond_timedwait(t_systhread_cond cond, t_systhread_mutex mutex, double seconds);
