// The system timer and the timer thread: the movable origin, the interval's
// floor, a thread made only once a clock waits for it (however that first
// clock arrives), a failed making reported when it is tried, sleeping until
// the earliest clock (woken when an earlier one is set) and never spinning
// when a poll in overdrive is skipped.

#include "kiv/clock.h"
#include "kiv/object.h"
#include "kiv/systhread.h"
#include "kiv/systimer.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>

namespace {
std::atomic<bool> g_refuse_threads{false};
// Threads made by the threads a test watches (it marks them), so that
// threads other parts of the process make meanwhile are not counted.
std::atomic<int> g_threads_made{0};
thread_local bool t_watched = false;
}  // namespace

// Thread creation as the kernel sees it: refused while a test asks for it,
// counted when a watched thread asks, otherwise the next definition in the
// process (the C library's, or a sanitizer's in front of it).
extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*entry)(void *),
                              void *arg)
{
    if (g_refuse_threads.load())
        return EAGAIN;
    if (t_watched)
        g_threads_made.fetch_add(1);
    using create_fn = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static create_fn next = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
    return next(thread, attr, entry, arg);
}

namespace {

template <typename Fn> method as_method(Fn fn) { return (method)(void (*)(void))fn; }

// Overdrive on for the test's length, so the timer thread polls by itself.
struct Overdrive {
    long before = sched_getoverdrive();
    Overdrive() { sched_setoverdrive(1); }
    ~Overdrive() { sched_setoverdrive(before); }
};

std::atomic<int> g_fired{0};
void count_fired(void *) { g_fired.fetch_add(1); }

// Waits (not a timing assertion: a generous bound) until the count is reached.
bool wait_for(int count, std::chrono::milliseconds bound)
{
    auto end = std::chrono::steady_clock::now() + bound;
    while (g_fired.load() < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

double cpu_ms(void)
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
           usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

TEST(Systimer, SettimeMovesTheOriginAndTheIntervalHasAFloor)
{
    systimer_settime(1000);
    double t = systimer_gettime();
    EXPECT_GE(t, 1000.0);
    EXPECT_LT(t, 1000.0 + 1000.0);
    struct Case {
        double set, stored;
    } cases[] = {{0.5, 1.0}, {1.0, 1.0}, {-4, 1.0}, {7.25, 7.25}};
    double before = systimer_getinterval();
    for (const auto &c : cases) {
        systimer_setinterval(c.set);
        EXPECT_EQ(systimer_getinterval(), c.stored) << c.set;
    }
    systimer_setinterval(before);
}

// The timer stopped with an empty global list (whatever start-up left in it
// is dropped), and the creation count from zero.
void stop_with_empty_list(void)
{
    systimer_stop();
    sched_stop();
    sched_restart();
    g_threads_made = 0;
}

// Runs in a fresh process: it needs a timer thread that no earlier test has
// started, stopped or left in overdrive.
TEST(Systimer, ThreadIsMadeForTheFirstClockHoweverItArrives)
{
    kivtest::in_fresh_process([&] {
        Overdrive on;
        t_watched = true;
        struct Case {
            const char *name;
            // Puts the first clock into the global list while the timer is
            // started, on this thread or another.
            std::function<void(t_clock *)> first;
        } cases[] = {
            {"set on this thread", [](t_clock *c) { clock_fdelay(c, 1); }},
            {"set on another thread",
             [](t_clock *c) {
                 t_watched = false;  // the setter itself is not the thread counted
                 std::thread([c] {
                     t_watched = true;
                     clock_fdelay(c, 1);
                 }).join();
                 t_watched = true;
             }},
            {"a chained scheduler's",
             [](t_clock *c) {
                 // Made on an unchained scheduler, so the first set leaves
                 // the global list empty; chaining moves it in.
                 t_scheduler *s = scheduler_new();
                 t_clock *own = clock_new_withscheduler(nullptr, as_method(count_fired), s);
                 clock_fdelay(own, 1);
                 EXPECT_EQ(g_threads_made.load(), 0) << "its own list has no thread";
                 scheduler_chaintoglobal(s, 1);
                 EXPECT_TRUE(wait_for(1, std::chrono::seconds(5)));
                 clock_free(own);
                 object_free(s);
                 g_fired = 0;
                 clock_fdelay(c, 1);
             }},
        };
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            stop_with_empty_list();
            g_fired = 0;
            t_clock *c = clock_new(nullptr, as_method(count_fired));
            systimer_start();
            EXPECT_EQ(g_threads_made.load(), 0) << "no clock, so no thread";
            systimer_stop();  // nothing to join
            systimer_start();
            EXPECT_EQ(g_threads_made.load(), 0);
            k.first(c);
            EXPECT_TRUE(wait_for(1, std::chrono::seconds(5)));
            EXPECT_EQ(g_threads_made.load(), 1);
            clock_fdelay(c, 1);  // the thread made is the one that goes on polling
            EXPECT_TRUE(wait_for(2, std::chrono::seconds(5)));
            EXPECT_EQ(g_threads_made.load(), 1);
            clock_free(c);
        }
    });
}

// Runs in a fresh process: it needs a timer thread that no earlier test has
// started, stopped or left in overdrive.
TEST(Systimer, StopJoinsTheThreadAndAStartFindsTheClocksSetMeanwhile)
{
    kivtest::in_fresh_process([&] {
        Overdrive on;
        t_watched = true;
        stop_with_empty_list();
        g_fired = 0;
        t_clock *c = clock_new(nullptr, as_method(count_fired));
        systimer_start();
        clock_fdelay(c, 1);
        EXPECT_TRUE(wait_for(1, std::chrono::seconds(5)));
        for (int round = 2; round <= 3; ++round) {
            // A clock set while stopped waits; the start makes a thread for it.
            systimer_stop();
            clock_fdelay(c, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(g_fired.load(), round - 1) << "stopped, so nothing polls";
            systimer_start();
            EXPECT_EQ(g_threads_made.load(), round) << "made by the start itself";
            EXPECT_TRUE(wait_for(round, std::chrono::seconds(5)));
        }
        clock_free(c);
    });
}

// Runs in a fresh process: it needs a timer thread that no earlier test has
// started, stopped or left in overdrive.
TEST(Systimer, FailedMakingIsReportedWhenTriedAndALaterStartWorks)
{
    kivtest::in_fresh_process([&] {
        Overdrive on;
        struct Case {
            const char *name;
            bool clock_before_start;  // else the clock itself tries
        } cases[] = {{"tried by the start", true}, {"tried by the first clock", false}};
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            stop_with_empty_list();
            g_fired = 0;
            t_clock *c = clock_new(nullptr, as_method(count_fired));
            if (k.clock_before_start)
                clock_fdelay(c, 1);
            else
                systimer_start();
            g_refuse_threads = true;
            {
                kivtest::ConsoleCapture capture;
                if (k.clock_before_start)
                    systimer_start();
                else
                    clock_fdelay(c, 1);
                g_refuse_threads = false;
                EXPECT_TRUE(capture.contains("mactimer thread could not be created: 11"));
            }
            systimer_stop();  // nothing to join
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(g_fired.load(), 0) << "no timer thread, so nothing polls";
            systimer_start();  // not marked started by the failure, so this one starts
            EXPECT_TRUE(wait_for(1, std::chrono::seconds(5)));
            clock_free(c);
        }
    });
}

// Runs in a fresh process: it needs a timer thread that no earlier test has
// started, stopped or left in overdrive.
TEST(Systimer, EarlierClockWakesTheSleepingThread)
{
    kivtest::in_fresh_process([&] {
        Overdrive on;
        g_fired = 0;
        // The thread sleeps on an empty list (up to 5 s); a clock set 10 ms ahead
        // must wake it well before that.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        t_clock *c = clock_new(nullptr, as_method(count_fired));
        clock_fdelay(c, 10);
        EXPECT_TRUE(wait_for(1, std::chrono::milliseconds(2500)));
        // And a clock set earlier than the pending one is not held up by it.
        t_clock *late = clock_new(nullptr, as_method(count_fired));
        clock_fdelay(late, 4000);
        clock_fdelay(c, 10);
        EXPECT_TRUE(wait_for(2, std::chrono::milliseconds(2500)));
        clock_free(late);
        clock_free(c);
    });
}

// Runs in a fresh process: it needs a timer thread that no earlier test has
// started, stopped or left in overdrive.
TEST(Systimer, SkippedPollsInOverdriveDoNotSpin)
{
    kivtest::in_fresh_process([&] {
        Overdrive on;
        g_fired = 0;
        critical_enter(nullptr);  // every poll is skipped while we hold it
        t_clock *c = clock_new(nullptr, as_method(count_fired));
        clock_fdelay(c, 0);
        double cpu_before = cpu_ms();
        auto wall_before = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        double cpu = cpu_ms() - cpu_before;
        double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                wall_before)
                          .count();
        critical_exit(nullptr);
        EXPECT_EQ(g_fired.load(), 0);
        // A spinning thread would burn about the whole wall time.
        EXPECT_LT(cpu, wall * 0.5);
        EXPECT_TRUE(wait_for(1, std::chrono::seconds(5)));
        clock_free(c);
    });
}

}  // namespace
