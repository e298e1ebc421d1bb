// The system timer and the timer thread: the movable origin, the interval's
// floor, a thread that survives a failed start, sleeping until the earliest
// clock (woken when an earlier one is set) and never spinning when a poll in
// overdrive is skipped.

#include "kiv/clock.h"
#include "kiv/systhread.h"
#include "kiv/systimer.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>

namespace {
std::atomic<bool> g_refuse_threads{false};
}

// Thread creation as the kernel sees it: refused while a test asks for it,
// otherwise the next definition in the process (the C library's, or a
// sanitizer's in front of it).
extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*entry)(void *),
                              void *arg)
{
    if (g_refuse_threads.load())
        return EAGAIN;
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

// Runs in a fresh process: it needs a timer thread that no earlier test has
// started, stopped or left in overdrive.
TEST(Systimer, FailedStartIsReportedAndALaterStartWorks)
{
    kivtest::in_fresh_process([&] {
        Overdrive on;
        g_fired = 0;
        t_clock *c = clock_new(nullptr, as_method(count_fired));
        systimer_stop();
        g_refuse_threads = true;
        {
            kivtest::ConsoleCapture capture;
            systimer_start();
            g_refuse_threads = false;
            EXPECT_TRUE(capture.contains("mactimer thread could not be created: 11"));
        }
        systimer_stop();  // nothing to join
        clock_fdelay(c, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(g_fired.load(), 0) << "no timer thread, so nothing polls";
        systimer_start();  // not marked started by the failure, so this one starts
        EXPECT_TRUE(wait_for(1, std::chrono::seconds(5)));
        clock_free(c);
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
