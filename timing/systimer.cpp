// The system timer and the timer thread. The timer reads CLOCK_MONOTONIC in
// milliseconds from a movable origin. The timer thread holds the global
// scheduler's mutex except while it waits on its condition or polls; it sleeps
// until the earliest clock is due (at most 5 s) and is woken when an earlier
// clock is set, so it never ticks at a fixed rate.
//
// Starting the timer only marks it started; the thread itself is made when the
// global list first holds a clock to wait for (at the start, or when a setter
// finds none made). A run that sets no clock, such as one that quits at once,
// then never pays for making, moving to real time, waking and joining it.

#include "timing/systimer.h"

#include "core/internal/layerhooks.h"
#include "core/base/systhread.h"
#include "kiv/console.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <cstdint>
#include <mutex>

#include <pthread.h>
#include <sched.h>
#include <time.h>

long (*systimer_threadcreate)(method, void *, long, long, long, t_systhread *) = systhread_create;

namespace {

constexpr double kMaxWaitMs = 5000.0;
// The largest time "set" takes, in ms either side of 0 (about 31 years).
constexpr double kMaxSetTime = 1e12;

// The scheduler's record; written once at load time, before any thread runs.
const systimer_client *g_client = nullptr;

std::atomic<int64_t> g_origin_ns{0};
std::atomic<bool> g_origin_set{false};
std::atomic<double> g_current{0.0};
std::atomic<double> g_interval{0.0};
// Between a start and the next stop (or a failed making of the thread).
// Written under g_startstop, or under g_making when a making fails.
std::atomic<bool> g_started{false};
std::atomic<bool> g_stop_request{false};
// The thread made since the last stop, and a copy of whether there is one
// that setters read without a lock. Both change under g_making, which is
// held only to make the thread or take its handle, never across a join or
// another lock: a setter waiting for it never waits for a stop's join.
std::mutex g_making;
t_systhread g_thread = nullptr;
std::atomic<bool> g_thread_made{false};
// Made once and kept: setters signal it from any thread at any time, so it
// must outlive every start and stop.
t_systhread_cond g_cond = nullptr;
std::once_flag g_cond_made;
std::mutex g_startstop;
// The system time the timer thread sleeps until; +inf while it is not
// sleeping (starting, polling), so every wake request then signals. Written
// by the timer thread with the global scheduler's mutex held.
std::atomic<double> g_sleeps_until{std::numeric_limits<double>::infinity()};

// One wait on the condition until `until`; the mutex is held.
void sleep_until(t_systhread_mutex mutex, double now, double until)
{
    g_sleeps_until.store(until, std::memory_order_relaxed);
    systhread_cond_timedwait(g_cond, mutex, (until - now) / 1000.0);
    g_sleeps_until.store(std::numeric_limits<double>::infinity(), std::memory_order_relaxed);
}

int64_t host_ns(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000LL + now.tv_nsec;
}

void ensure_origin(void)
{
    if (g_origin_set.load(std::memory_order_acquire))
        return;
    static std::once_flag once;
    std::call_once(once, [] {
        g_origin_ns.store(host_ns());
        g_origin_set.store(true, std::memory_order_release);
    });
}

void move_to_realtime(void)
{
    // The real-time class is a privilege; without it the thread runs at its
    // default priority, and the failure is logged once per process.
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) {
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true))
            cpost("mactimer: move_pthread_to_realtime_scheduling_class failed!\n");
    }
}

void *timer_loop(void *)
{
    move_to_realtime();
    t_systhread_mutex mutex = g_client->globalmutex();
    systhread_mutex_lock(mutex);
    for (;;) {
        if (g_stop_request.load())
            break;
        double now = systimer_gettime();
        double fire = 0;
        double wait = g_client->globalhead_locked(&fire) ? fire - now : kMaxWaitMs;
        wait = std::min(wait, kMaxWaitMs);
        if (wait > 0) {
            sleep_until(mutex, now, now + wait);
            continue;
        }
        g_current.store(now);
        if (g_client->overdrive()) {
            systhread_mutex_unlock(mutex);
            long ran = g_client->poll_count(0, &now);
            systhread_mutex_lock(mutex);
            // A skipped or empty poll leaves the clock due: wait a millisecond
            // rather than spin at real-time priority.
            if (ran <= 0 && !g_stop_request.load())
                sleep_until(mutex, now, now + 1.0);
        } else {
            // Asks the main-thread event handler for a poll; without the
            // application layer only explicit polls run clocks.
            if (g_layer_hooks.request_poll)
                g_layer_hooks.request_poll();
            sleep_until(mutex, now, now + 1.0);
        }
    }
    systhread_mutex_unlock(mutex);
    return nullptr;
}

}  // namespace

// ---- The system timer ----

KIV_EXPORT double systimer_gettime(void)
{
    ensure_origin();
    return (double)(host_ns() - g_origin_ns.load()) * 1e-6;
}

KIV_EXPORT void systimer_settime(double time)
{
    // The origin is kept in nanoseconds: a time beyond a few centuries of
    // milliseconds, or not a number, has no origin to move to.
    if (!(time >= -kMaxSetTime && time <= kMaxSetTime))
        return;
    ensure_origin();
    g_current.store(time);
    double reading = systimer_gettime();
    g_origin_ns.fetch_add((int64_t)((reading - time) * 1e6));
}

double systimer_currenttime(void)
{
    return g_started.load() ? g_current.load() : systimer_gettime();
}

KIV_EXPORT void systimer_start(void) { mactimer_start(); }

KIV_EXPORT void systimer_stop(void) { mactimer_stop(); }

void systimer_setclient(const systimer_client *client) { g_client = client; }

KIV_EXPORT void systimer_pollaction(void)
{
    if (g_client)
        g_client->poll(0);
}

// Before the thread is made there is nothing to wake: the thread reads the
// list when it is made, and whatever needs it to run (MIDI input arms its poll
// clock right after this wake) sets a clock, which makes it.
KIV_EXPORT void systimer_wake(void)
{
    if (g_cond)
        systhread_cond_signal(g_cond);
}

bool systimer_wakefor(double fire)
{
    // Not made yet: nothing sleeps, and the thread reads the list when it
    // starts, so the clock just set is seen without a wake.
    if (!g_thread_made.load())
        return g_started.load();
    if (fire < g_sleeps_until.load(std::memory_order_relaxed))
        systimer_wake();
    return false;
}

KIV_EXPORT void systimer_setinterval(double ms) { g_interval.store(std::max(ms, 1.0)); }

KIV_EXPORT double systimer_getinterval(void) { return g_interval.load(); }

// Moves the system timer onto the takeover time when the two differ by more
// than the tolerance.
static void systimer_dosynctakeovertime(double tolerance)
{
    double takeover = g_client->takeovertime();
    double reading = systimer_gettime();
    if (reading - takeover > tolerance || takeover - reading > tolerance)
        systimer_settime(takeover);
}

KIV_EXPORT void systimer_takeaction(void)
{
    if (!g_client || !g_client->overdrive())
        return;
    systimer_dosynctakeovertime(100.0);
    double now = g_client->takeovertime();
    g_client->poll_count(0, &now);
}

KIV_EXPORT void systimer_notifystartiovector(void)
{
    if (g_client)
        systimer_dosynctakeovertime(1.0);
}

KIV_EXPORT long inisr_set(long)
{
    post("inisr_set: not supported!");
    return 0;
}

KIV_EXPORT long isr_set(long)
{
    post("isr_set: not supported!");
    return 0;
}

// ---- The timer thread ----

namespace {

// Makes the thread when the timer is started and none is made; 0, or the
// creation error, reported after g_making is let go (the report posts, and a
// post may set a clock). A failure leaves the timer not started, as a failed
// start always did, so a later start tries again and a stop joins nothing.
long make_thread(void)
{
    long err = 0;
    {
        std::lock_guard<std::mutex> guard(g_making);
        if (!g_started.load() || g_thread)
            return 0;
        t_systhread thread = nullptr;
        err = systimer_threadcreate((method)(void *)timer_loop, nullptr, 0, 0, 0, &thread);
        if (err == 0 && thread) {
            g_thread = thread;
            g_thread_made.store(true);
            return 0;
        }
        g_started.store(false);
    }
    error("mactimer thread could not be created: %ld", err);
    return err ? err : -1;
}

}  // namespace

// A setter that found the thread not made calls this once it has let the
// global mutex go. That setter may be an audio, MIDI or worker thread: it
// then pays for making the thread, once per start, because a clock set from
// there must fire on time and no other thread is sure to come by soon.
void systimer_makethread(void)
{
    if (g_thread_made.load() || !g_started.load())
        return;
    make_thread();
}

long mactimer_start(void)
{
    std::lock_guard<std::mutex> guard(g_startstop);
    if (g_started.load())
        return 0;
    if (!g_client)
        return -1;
    ensure_origin();
    std::call_once(g_cond_made, [] { systhread_cond_new(&g_cond, 0); });
    if (g_interval.load() == 0.0)
        g_interval.store(1.0);
    g_stop_request.store(false);
    // The time a poll runs at until the thread first finds work, as a thread
    // made now would have read it on its way in.
    g_current.store(systimer_gettime());
    g_started.store(true);
    // Marked started before the list is read: a clock set after this read
    // finds the timer started and makes the thread itself, and one set before
    // it (or while the timer was stopped) is seen here.
    t_systhread_mutex mutex = g_client->globalmutex();
    systhread_mutex_lock(mutex);
    bool pending = g_client->globalhead_locked(nullptr);
    systhread_mutex_unlock(mutex);
    return pending ? make_thread() : 0;
}

void mactimer_stop(void)
{
    std::lock_guard<std::mutex> guard(g_startstop);
    if (!g_started.load())
        return;
    // From here no setter makes a thread; one making it now finishes before
    // its handle is taken below.
    g_started.store(false);
    // Set and signalled under the mutex the thread checks it under, so the
    // request cannot fall between its check and its wait.
    t_systhread_mutex mutex = g_client->globalmutex();
    systhread_mutex_lock(mutex);
    g_stop_request.store(true);
    systhread_cond_signal(g_cond);
    systhread_mutex_unlock(mutex);
    t_systhread thread = nullptr;
    {
        std::lock_guard<std::mutex> making(g_making);
        thread = g_thread;
        g_thread = nullptr;
        g_thread_made.store(false);
    }
    if (thread)
        systhread_join(thread, nullptr);
    g_stop_request.store(false);
}

bool mactimer_isstarted(void) { return g_started.load(); }
