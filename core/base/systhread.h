// Kernel-internal parts of the thread layer: the thread's roles read inline,
// and the relative timed wait the timer thread sleeps in. The exported layer
// is include/kiv/systhread.h.

#pragma once

#include "kiv/systhread.h"

#include <cstddef>
#include <cstdint>

// Thread-local storage reached with one %fs-relative access, no call.
#define KIV_TLS_IE __attribute__((tls_model("initial-exec")))

// Waits on the condition for at most the given number of seconds (relative,
// measured on the monotonic clock). Answers 0 when signalled, ETIMEDOUT when the
// time ran out, or another platform error. A time too large to convert waits
// 365 days; zero, negative or not-a-number times do not wait.
long systhread_cond_timedwait(t_systhread_cond cond, t_systhread_mutex mutex, double seconds);

// The thread's roles, asked on every read of the scheduler's time and so on
// every value change: read here inline, they cost one %fs-relative load each.
// The timer thread's stack base is non-null exactly on timer threads; the
// audio nesting count is non-zero on audio threads; the main thread is the
// one that ran systhread_init. Set by systhread.cpp only.
extern constinit thread_local void *g_thread_timer_stackbase KIV_TLS_IE;
extern constinit thread_local intptr_t g_thread_audio_depth KIV_TLS_IE;
extern constinit thread_local bool g_thread_is_main KIV_TLS_IE;

inline bool systhread_role_main() { return g_thread_is_main; }
inline bool systhread_role_timer() { return g_thread_timer_stackbase != nullptr; }
inline bool systhread_role_audio() { return g_thread_audio_depth != 0; }

// A plain mutex inside its owner's record, for records made by the thousand
// (every list has one): no block of its own to allocate. `room` holds
// SYSTHREAD_MUTEX_ROOM bytes, aligned as a pointer. The handle works with
// every systhread_mutex_ call but systhread_mutex_free: it ends with
// systhread_mutex_inplace_end, and its memory goes with the record.
constexpr size_t SYSTHREAD_MUTEX_ROOM = 40;
t_systhread_mutex systhread_mutex_inplace(void *room);
void systhread_mutex_inplace_end(t_systhread_mutex mutex);
