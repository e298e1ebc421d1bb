// The thread layer: sleep units, the priority scale, create-on-first-lock,
// keys, the global critical region, both reader-writer lock kinds, thread
// marks and the stack base that the outlet guard relies on.

#include "kiv/systhread.h"

#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Runs fn on a thread made by the thread layer and answers its result.
template <typename Fn> auto on_systhread(Fn fn)
{
    // Carries the callable in and its result out through the single void pointer a thread entry
    // takes. The empty braces value-initialise result, so the result type needs a default value
    // and assignment. The box sits on the caller's stack, and only the join below keeps it alive
    // while the new thread uses it.
    struct Box {
        Fn fn;
        decltype(fn()) result;
    } box{fn, {}};
    // Has no capture, so the unary plus below can turn it into a plain function pointer that the
    // cast to method accepts. The callable itself travels in the box.
    auto entry = [](void *p) -> void * {
        Box *b = (Box *)p;
        b->result = b->fn();
        return nullptr;
    };
    t_systhread thread = nullptr;
    // EXPECT rather than ASSERT here: a fatal assertion returns without a value, which a function
    // that answers a result cannot do.
    EXPECT_EQ(systhread_create((method) + entry, &box, 0, 0, 0, &thread), 0);
    EXPECT_EQ(systhread_join(thread, nullptr), 0);
    return box.result;
}

// Fails and ends the process when fn does not finish in time: a deadlocked
// lock cannot be unwound.
template <typename Fn> void within_seconds(int seconds, Fn fn)
{
    auto done = std::async(std::launch::async, fn);
    // Leaving by a return or an exception would not help on a timeout: the future from std::async
    // waits in its destructor for fn to end, so a deadlock would hang there too. _exit ends the
    // process without running destructors.
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << "did not finish in " << seconds << " s";
        _exit(1);
    }
    // Rethrows here whatever exception fn ended with, so it is not lost on the other thread.
    done.get();
}

TEST(Systhread, SleepTakesMillisecondsFromOneAndMicrosecondsBelow)
{
    // A positive n counts milliseconds and a negative one counts microseconds by its size: 2 must
    // last at least 2000 us, -500 at least 500 us. Read as milliseconds, -500 would take 500000 us
    // and break the 250000 us ceiling.
    struct Case {
        long n;
        long min_us;
        long max_us;  // generous: only catches the wrong unit
    } cases[] = {
        {2, 2000, 250000},
        {-500, 500, 250000},
        {0, 0, 250000},
        {-3000, 3000, 250000},
    };
    for (const Case &c : cases) {
        auto start = Clock::now();
        systhread_sleep(c.n);
        long us = (long)std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start)
                      .count();
        EXPECT_GE(us, c.min_us) << "n=" << c.n;
        EXPECT_LT(us, c.max_us) << "n=" << c.n;
    }
}

TEST(Systhread, PriorityScaleSpansThePolicyBounds)
{
    // The time-sharing policy has one priority: the scale answers its middle
    // (and must not divide by the empty range).
    EXPECT_EQ(systhread_setpriority(systhread_self(), 30), 0);
    // Reads back 0 although 30 was just set: with the lowest and highest priority equal, the scale
    // has no other position to report.
    EXPECT_EQ(systhread_getpriority(systhread_self()), 0);

    struct Result {
        bool permitted;
        int lowest, highest;
        std::vector<std::pair<int, long>> seen;  // platform priority, scale read back
    };
    // The policy change happens on a thread of its own, so the thread that runs the tests keeps
    // its ordinary scheduling whatever the outcome.
    Result r = on_systhread([] {
        Result out{
            false, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO), {}};
        sched_param param{};
        param.sched_priority = out.lowest;
        // Setting the lowest real-time priority doubles as the permission check. A refusal returns
        // with permitted still false and seen empty, and the test is then skipped instead of
        // failed.
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
            return out;
        out.permitted = true;
        for (long p : {-30L, 0L, 30L}) {
            systhread_setpriority(systhread_self(), p);
            int policy;
            // Asks the system directly, so the write direction of the scale is checked apart from
            // the thread layer's own way of reading it back.
            pthread_getschedparam(pthread_self(), &policy, &param);
            out.seen.push_back({param.sched_priority, systhread_getpriority(systhread_self())});
        }
        return out;
    });
    if (!r.permitted)
        GTEST_SKIP() << "no permission for a real-time policy";
    ASSERT_EQ(r.seen.size(), 3u);
    EXPECT_EQ(r.seen[0].first, r.lowest);
    // Scale 0 lies halfway between the bounds: where SCHED_FIFO runs from 1 to 99, this is 0.5 +
    // 49.5 = 50. The cast drops a fraction if the sum is odd.
    EXPECT_EQ(r.seen[1].first, (int)(r.lowest * 0.5 + r.highest * 0.5));
    EXPECT_EQ(r.seen[2].first, r.highest);
    EXPECT_EQ(r.seen[0].second, -30);
    EXPECT_EQ(r.seen[1].second, 0);
    EXPECT_EQ(r.seen[2].second, 30);
}

TEST(Systhread, ThreadsReturnTheirResultAndRunWithoutDenormals)
{
    auto entry = [](void *) -> void * {
        // DBL_MIN is the smallest normal double, so half of it is a denormal. The volatile
        // variables keep the division from being folded at compile time; it has to run under the
        // new thread's floating-point mode.
        volatile double tiny = DBL_MIN;
        volatile double half = tiny / 2;  // a denormal unless flushed
        // The high half is filled on purpose: join hands back an unsigned int, so only 0x42 of
        // this value may arrive. A denormal that was not flushed gives 7 and fails the same check.
        return (void *)(uintptr_t)(half == 0.0 ? 0x1234567800000042ULL : 7);
    };
    t_systhread thread = nullptr;
    ASSERT_EQ(systhread_create((method) + entry, nullptr, 0, 0, 0, &thread), 0);
    unsigned int status = 0;
    EXPECT_EQ(systhread_join(thread, &status), 0);
    EXPECT_EQ(status, 0x42u);  // the low 32 bits of the result
    EXPECT_EQ(systhread_join(nullptr, &status), -1);
    EXPECT_EQ(systhread_create(nullptr, nullptr, 0, 0, 0, &thread), -1);
}

TEST(Systhread, NewlockFromTwoThreadsCreatesOneMutex)
{
    for (int round = 0; round < 50; ++round) {
        // Starts as null in each round, since only the first lock of an empty handle exercises the
        // creation race. One round may miss the overlap, hence the fifty.
        t_systhread_mutex shared = nullptr;
        std::atomic<int> ready{0};
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        auto contender = [&] {
            ready.fetch_add(1);
            // Spins instead of sleeping so that both threads leave the barrier almost together and
            // reach the null handle at the same moment.
            while (ready.load() < 2) {
            }
            ASSERT_EQ(systhread_mutex_newlock(&shared, SYSTHREAD_MUTEX_NORMAL), 0);
            // fetch_add answers the count before the addition, so anything but 0 means the other
            // thread is inside as well. That happens if each thread created and locked a mutex of
            // its own.
            if (inside.fetch_add(1) != 0)
                overlaps.fetch_add(1);
            // Holds the lock long enough for a second thread with a different mutex to be caught
            // inside.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            // Must come before the unlock: otherwise the next holder could enter while the count
            // is still 1 and be taken for an overlap.
            inside.fetch_sub(1);
            systhread_mutex_unlock(shared);
        };
        std::thread a(contender), b(contender);
        a.join();
        b.join();
        EXPECT_EQ(overlaps.load(), 0) << "round " << round;
        ASSERT_NE(shared, nullptr);
        // The same mutex again, not a new one.
        t_systhread_mutex before = shared;
        // newlock also locks a mutex that already exists, so this call needs its own unlock before
        // the free.
        ASSERT_EQ(systhread_mutex_newlock(&shared, SYSTHREAD_MUTEX_NORMAL), 0);
        EXPECT_EQ(shared, before);
        systhread_mutex_unlock(shared);
        systhread_mutex_free(shared);
    }
}

TEST(Systhread, MutexKinds)
{
    // The recursive flag decides the outcome when both flags are given: the owner's second trylock
    // then succeeds with 0 instead of EBUSY.
    struct Case {
        long flags;
        int second_trylock;  // trylock by the owner while it holds the mutex
    } cases[] = {
        {SYSTHREAD_MUTEX_NORMAL, EBUSY},
        {SYSTHREAD_MUTEX_ERRORCHECK, EBUSY},
        {SYSTHREAD_MUTEX_RECURSIVE, 0},
        {SYSTHREAD_MUTEX_RECURSIVE | SYSTHREAD_MUTEX_ERRORCHECK, 0},
    };
    for (const Case &c : cases) {
        t_systhread_mutex m = nullptr;
        ASSERT_EQ(systhread_mutex_new(&m, c.flags), 0);
        ASSERT_EQ(systhread_mutex_lock(m), 0);
        EXPECT_EQ(systhread_mutex_trylock(m), c.second_trylock) << "flags " << c.flags;
        // A successful second trylock raised the recursion count to two, so it takes one extra
        // unlock before the mutex is really released and can be freed.
        if (c.second_trylock == 0)
            systhread_mutex_unlock(m);
        ASSERT_EQ(systhread_mutex_unlock(m), 0);
        EXPECT_EQ(systhread_mutex_free(m), 0);
    }
    // An error-checking mutex refuses an unlock by a thread that does not hold
    // it. ThreadSanitizer reports that unlock as the misuse it is, so its build
    // leaves the case to the others.
#ifndef __SANITIZE_THREAD__
    t_systhread_mutex checked = nullptr;
    ASSERT_EQ(systhread_mutex_new(&checked, SYSTHREAD_MUTEX_ERRORCHECK), 0);
    // Nobody has locked this mutex yet, so the calling thread is not its owner and gets EPERM.
    EXPECT_EQ(systhread_mutex_unlock(checked), EPERM);
    systhread_mutex_free(checked);
#endif

    EXPECT_EQ(systhread_mutex_new(nullptr, 0), -1);
    EXPECT_EQ(systhread_mutex_lock(nullptr), -1);
    EXPECT_EQ(systhread_mutex_newlock(nullptr, 0), -1);
}

TEST(Systhread, KeyCreateRefusesADestructor)
{
    kivtest::ConsoleCapture console;
    t_systhread_key key = 0;
    EXPECT_EQ(systhread_key_create(&key, [](void *) {}), -1);
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"systhread_key_create: destructor must be NULL!"});
    EXPECT_EQ(systhread_key_create(nullptr, nullptr), -1);

    // The refused calls above made no usable key; the checks from here on need this one to
    // succeed.
    ASSERT_EQ(systhread_key_create(&key, nullptr), 0);
    int mine = 0;
    EXPECT_EQ(systhread_getspecific(key), nullptr);
    EXPECT_EQ(systhread_setspecific(key, &mine), 0);
    EXPECT_EQ(systhread_getspecific(key), &mine);
    // The value belongs to the thread that set it: a new thread reads null from the same key while
    // this thread still has the address of mine.
    EXPECT_EQ(on_systhread([key] { return systhread_getspecific(key); }), nullptr);
    EXPECT_EQ(systhread_key_delete(key), 0);
}

TEST(Systhread, ZeroAndMinusOneAreTheOneRecursiveGlobalRegion)
{
    const t_critical global_names[] = {nullptr, (t_critical)-1};
    for (t_critical outer : global_names) {
        for (t_critical inner : global_names) {
            critical_enter(outer);
            critical_enter(inner);  // recursive: the same thread enters again
            // The attempt has to come from another thread, because this one would simply enter
            // again. tryenter answers 1 when the region is taken and 0 when it was entered. Trying
            // both names shows that they lead to the same region, whichever pair was used to
            // enter.
            EXPECT_EQ(on_systhread([] { return critical_tryenter(nullptr); }), 1);
            EXPECT_EQ(on_systhread([] { return critical_tryenter((t_critical)-1); }), 1);
            critical_exit(inner);
            // One exit undoes one enter: after the inner exit the region is still held by the
            // outer one.
            EXPECT_EQ(on_systhread([] { return critical_tryenter(nullptr); }), 1);
            critical_exit(outer);
        }
    }
    // Leaves again whenever it got in, since a thread that ended while inside would keep the
    // region taken for the checks that follow.
    auto enter_and_leave = [] {
        short r = critical_tryenter(nullptr);
        if (r == 0)
            critical_exit(nullptr);
        return r;
    };
    // Succeeds only if the enters and exits of all four name pairs balanced out.
    EXPECT_EQ(on_systhread(enter_and_leave), 0);

    // A region of its own is independent of the global one.
    t_critical own = nullptr;
    critical_new(&own);
    ASSERT_NE(own, nullptr);
    critical_enter(own);
    EXPECT_EQ(on_systhread(enter_and_leave), 0);
    EXPECT_EQ(on_systhread([own] { return critical_tryenter(own); }), 1);
    critical_exit(own);
    critical_free(own);
    // Nothing is asserted for the null calls; they only have to return.
    critical_new(nullptr);
    critical_free(nullptr);
}

TEST(Systhread, LightWriteLockThatTimesOutLeavesTheLockUsable)
{
    t_systhread_rwlock lock = nullptr;
    ASSERT_EQ(systhread_rwlock_new(&lock, SYSTHREAD_RWLOCK_LITE), 0);
    // Starts at -1 so that the 0.0 expected below must have been written by the call.
    double spin = -1;
    EXPECT_EQ(systhread_rwlock_getspintime(lock, &spin), 0);
    EXPECT_EQ(spin, 0.0);
    ASSERT_EQ(systhread_rwlock_setspintime(lock, 5.0), 0);

    ASSERT_EQ(systhread_rwlock_rdlock(lock), 0);
    auto start = Clock::now();
    // The writer runs on another thread while this one holds the read lock. With a spin time of
    // 5.0 it gives up with -1, and the elapsed time shows that it waited at least 5 ms first.
    EXPECT_EQ(on_systhread([lock] { return systhread_rwlock_wrlock(lock); }), -1);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(5));
    EXPECT_EQ(on_systhread([lock] { return systhread_rwlock_trywrlock(lock); }), -1);
    // The failed writer left no trace: readers still get in.
    EXPECT_EQ(on_systhread([lock] {
                  // Gives the read lock back on success; a reader left behind would make the
                  // writer further down time out.
                  long r = systhread_rwlock_tryrdlock(lock);
                  if (r == 0)
                      systhread_rwlock_rdunlock(lock);
                  return r;
              }),
              0);
    ASSERT_EQ(systhread_rwlock_rdunlock(lock), 0);

    // The next writer gets in, and while it holds the lock readers time out.
    EXPECT_EQ(on_systhread([lock] {
                  long r = systhread_rwlock_wrlock(lock);
                  if (r == 0)
                      systhread_rwlock_wrunlock(lock);
                  return r;
              }),
              0);
    ASSERT_EQ(systhread_rwlock_wrlock(lock), 0);
    EXPECT_EQ(on_systhread([lock] { return systhread_rwlock_rdlock(lock); }), -1);
    EXPECT_EQ(on_systhread([lock] { return systhread_rwlock_tryrdlock(lock); }), -1);
    EXPECT_EQ(systhread_rwlock_wrunlock(lock), 0);
    EXPECT_EQ(systhread_rwlock_tryrdlock(lock), 0);
    EXPECT_EQ(systhread_rwlock_rdunlock(lock), 0);
    EXPECT_EQ(systhread_rwlock_free(lock), 0);
}

TEST(Systhread, BothLockKindsExcludeWritersUnderContention)
{
    for (long kind : {SYSTHREAD_RWLOCK_NORMAL, SYSTHREAD_RWLOCK_LITE}) {
        t_systhread_rwlock lock = nullptr;
        ASSERT_EQ(systhread_rwlock_new(&lock, kind), 0);
        // Writers keep the two halves equal; readers must never see them differ.
        std::atomic<long> first{0}, second{0};
        std::atomic<long> torn{0};
        // The light lock runs here with its initial spin time of 0, yet every lock call below must
        // answer 0. So 0 cannot stand for an immediate timeout, and the time limit here covers a
        // wait that never ends.
        within_seconds(60, [&] {
            std::vector<std::thread> threads;
            for (int w = 0; w < 2; ++w)
                threads.emplace_back([&] {
                    for (int i = 0; i < 3000; ++i) {
                        ASSERT_EQ(systhread_rwlock_wrlock(lock), 0);
                        // A separate load and store, not an atomic add: two writers inside
                        // together could both read 41 and both store 42. The final count of 2 *
                        // 3000 = 6000 would expose the lost step.
                        long v = first.load(std::memory_order_relaxed) + 1;
                        first.store(v, std::memory_order_relaxed);
                        second.store(v, std::memory_order_relaxed);
                        systhread_rwlock_wrunlock(lock);
                    }
                });
            for (int r = 0; r < 4; ++r)
                threads.emplace_back([&] {
                    for (int i = 0; i < 10000; ++i) {
                        ASSERT_EQ(systhread_rwlock_rdlock(lock), 0);
                        // A writer that slipped in between the two loads would leave b old and a
                        // new, such as 41 and 42, and be counted as torn.
                        long b = second.load(std::memory_order_relaxed);
                        long a = first.load(std::memory_order_relaxed);
                        if (a != b)
                            torn.fetch_add(1);
                        systhread_rwlock_rdunlock(lock);
                    }
                });
            for (std::thread &t : threads)
                t.join();
        });
        EXPECT_EQ(torn.load(), 0) << "kind " << kind;
        EXPECT_EQ(first.load(), 6000) << "kind " << kind;
        EXPECT_EQ(systhread_rwlock_free(lock), 0);
    }
}

TEST(Systhread, RwlockKindsAndBadArguments)
{
    // A non-null junk value; it is never used as a lock, because the first call that succeeds
    // replaces it.
    t_systhread_rwlock lock = (t_systhread_rwlock)1;
    EXPECT_EQ(systhread_rwlock_new(&lock, 2), -1);
    EXPECT_EQ(systhread_rwlock_new(nullptr, SYSTHREAD_RWLOCK_LITE), -1);
    ASSERT_EQ(systhread_rwlock_new(&lock, SYSTHREAD_RWLOCK_NORMAL), 0);
    double spin = 0;
    EXPECT_EQ(systhread_rwlock_setspintime(lock, 5.0), -1);  // the system lock has no spin time
    EXPECT_EQ(systhread_rwlock_getspintime(lock, &spin), -1);
    EXPECT_EQ(systhread_rwlock_rdlock(lock), 0);
    EXPECT_EQ(systhread_rwlock_tryrdlock(lock), 0);
    // Compared with "not 0" rather than -1, since the system lock may answer with an error number
    // of its own.
    EXPECT_NE(systhread_rwlock_trywrlock(lock), 0);
    // The same thread took the read lock twice, so two unlocks are needed before the writer can
    // get in.
    systhread_rwlock_rdunlock(lock);
    systhread_rwlock_rdunlock(lock);
    EXPECT_EQ(systhread_rwlock_trywrlock(lock), 0);
    EXPECT_EQ(systhread_rwlock_wrunlock(lock), 0);
    EXPECT_EQ(systhread_rwlock_free(lock), 0);
    for (auto op : {systhread_rwlock_rdlock, systhread_rwlock_wrlock, systhread_rwlock_free})
        EXPECT_EQ(op(nullptr), -1);
}

TEST(Systhread, MainTimerAndAudioMarks)
{
    struct Marks {
        short main, timer, audio;
    };
    // Reads the marks of whichever thread calls it, so one lambda serves the main thread and the
    // workers.
    auto marks = [] {
        return Marks{systhread_ismainthread(), systhread_istimerthread(),
                     systhread_isaudiothread()};
    };

    Marks here = marks();
    EXPECT_EQ(here.main, 1);
    EXPECT_EQ(here.timer, 0);
    systhread_timerstacksetup();  // the main thread never becomes a timer thread
    EXPECT_EQ(systhread_istimerthread(), 0);

    Marks plain = on_systhread(marks);
    EXPECT_EQ(plain.main, 0);
    EXPECT_EQ(plain.timer, 0);
    EXPECT_EQ(plain.audio, 0);

    // Uses a fresh thread because nothing here takes a timer mark off again.
    Marks timer = on_systhread([&] {
        systhread_timerstacksetup();
        return marks();
    });
    EXPECT_EQ(timer.timer, 1);

    // The audio mark nests: it lasts until the outermost end.
    std::vector<short> audio = on_systhread([] {
        std::vector<short> seen;
        systhread_markasaudiothread_begin();
        seen.push_back(systhread_isaudiothread());
        // Two begins and one end leave one level open, so the second reading is still 1; the last
        // end brings it to 0.
        systhread_markasaudiothread_begin();
        systhread_markasaudiothread_end();
        seen.push_back(systhread_isaudiothread());
        systhread_markasaudiothread_end();
        seen.push_back(systhread_isaudiothread());
        return seen;
    });
    EXPECT_EQ(audio, (std::vector<short>{1, 1, 0}));
}

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Tested in a nested condition because a preprocessor without __has_feature could not parse the
// call, even behind a defined() check on the same line.
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// low is the lowest address of the stack and high is one past its top; the checks below assume a
// stack that grows down from high.
struct StackBounds {
    uintptr_t low, high;
};

StackBounds real_stack(void)
{
    pthread_attr_t attr;
    void *low = nullptr;
    size_t size = 0;
    // A glibc extension that fills attr with the running thread's actual values, so no init comes
    // before it, but the destroy afterwards is needed.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    return {(uintptr_t)low, (uintptr_t)low + size};
}

// Asks for the stack base for the first time from deep in the stack.
__attribute__((noinline)) uintptr_t stackbase_from_deep(void)
{
    // Pushes the call 256 KB further down, to show that the answer does not depend on how deep the
    // first call is made. The volatile writes at both ends keep the array from being dropped.
    volatile char deep[256 * 1024];
    deep[0] = 1;
    deep[sizeof deep - 1] = 1;
    uintptr_t base = (uintptr_t)systhread_getstackbase();
    // deep[0] is 1, so this adds nothing to base; reading it after the call keeps the array in use
    // across it.
    return base + deep[0] - 1;
}

TEST(Systhread, StackBaseLiesSixtyFourKilobytesAboveTheRealBottom)
{
    struct Seen {
        StackBounds real;
        uintptr_t base, here, timer_base;
        long size;
    };
    auto probe = [](bool deep, bool timer) {
        // Its address marks where the stack currently stands; it must lie between the base and the
        // top.
        char here;
        Seen s{real_stack(), 0, (uintptr_t)&here, 0, systhread_getstacksize()};
        s.base = deep ? stackbase_from_deep() : (uintptr_t)systhread_getstackbase();
        if (timer) {
            systhread_timerstacksetup();
            s.timer_base = (uintptr_t)systhread_getstackbase();
        }
        return s;
    };
    struct Case {
        const char *where;
        bool on_main, deep, timer;
    } cases[] = {
        {"main thread", true, false, false},
        {"main thread, deep", true, true, false},
        {"worker, first call deep", false, true, false},
        {"timer thread, first call deep", false, true, true},
    };
    for (const Case &c : cases) {
        // Each worker case gets a thread of its own, so its first request for the base really is
        // the one made inside probe.
        Seen s = c.on_main ? probe(c.deep, c.timer)
                           : on_systhread([&] { return probe(c.deep, c.timer); });
        // Under ThreadSanitizer the guard uses at most the top 2 MB.
        uintptr_t low = s.real.low;
        // With an 8 MB stack the limit counts from 2 MB below the top instead of from the real
        // bottom, and the expected base is 64 KB above that point.
        if (kThreadSanitizer && s.real.high - low > 2 * 1024 * 1024)
            low = s.real.high - 2 * 1024 * 1024;
        EXPECT_EQ(s.base, low + 64 * 1024) << c.where;
        EXPECT_GT(s.here, s.base) << c.where;
        EXPECT_LT(s.here, s.real.high) << c.where;
        EXPECT_GT(s.size, 0) << c.where;
        if (c.timer) {
            EXPECT_EQ(s.timer_base, s.base) << c.where;
        }
    }
}

}  // namespace
