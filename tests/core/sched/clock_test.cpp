// Clocks and the scheduler's poll: time order with first-in first-out ties,
// the slop that decides which time a late clock sees, the poll throttle, the
// stop, a busy critical region, separate and chained schedulers, purging a
// released owner's clocks, and the takeover record other code drives.

#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/sysmem.h"
#include "kiv/attrtable.h"
#include "kiv/atom.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"
#include "kiv/systimer.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

template <typename Fn> method as_method(Fn fn) { return (method)(void (*)(void))fn; }

// Far beyond the system timer's reading, so the timer thread never finds
// these clocks due and only the test's own polls run them.
constexpr double kBase = 1e9;

struct Fired {
    long id;
    double shown;  // the scheduler time the task saw
};
std::vector<Fired> g_fired;

struct Tagged {
    long id;
    t_clock *clock;
};

void record_fired(Tagged *t) { g_fired.push_back({t->id, clock_gettime_ms()}); }

std::vector<long> ids(void)
{
    std::vector<long> out;
    for (const Fired &f : g_fired)
        out.push_back(f.id);
    return out;
}

// A set of clocks on one scheduler whose tasks record their id.
struct Clocks {
    std::vector<Tagged> tags;
    Clocks(int n, t_scheduler *s = nullptr) : tags((size_t)n)
    {
        for (int i = 0; i < n; ++i)
            tags[(size_t)i] = {
                i, clock_new_withscheduler(&tags[(size_t)i], as_method(record_fired), s)};
    }
    ~Clocks()
    {
        for (Tagged &t : tags)
            clock_free(t.clock);
    }
    t_clock *operator[](int i) { return tags[(size_t)i].clock; }
};

void poll_at(double now) { sched_takepoll(1, &now); }

// The tests poll the global scheduler at made-up times; a last poll at the
// system timer's reading gives the next test a scheduler time that agrees
// with the timer again.
class Clock : public testing::Test
{
protected:
    void TearDown() override
    {
        double now = systimer_gettime();
        sched_takepoll(1, &now);
    }
};

TEST_F(Clock, DueClocksRunInTimeOrderWithTiesFirstInFirstOut)
{
    struct Set {
        int clock;
        double time;
        double offset;
    };
    struct Case {
        const char *name;
        std::vector<Set> sets;
        double poll;
        std::vector<long> order;
    } cases[] = {
        {"earliest first, ties in setting order",
         {{0, 100, 0}, {1, 100, 0}, {2, 50, 0}},
         200,
         {2, 0, 1}},
        {"set again for the same time goes behind",
         {{0, 100, 0}, {1, 100, 0}, {0, 100, 0}},
         200,
         {1, 0}},
        {"the latest set again earliest, then a middle one",
         {{0, 100, 0}, {1, 150, 0}, {1, 50, 0}, {2, 120, 0}},
         200,
         {1, 0, 2}},
        {"only what is due", {{0, 100, 0}, {1, 201, 0}}, 200, {0}},
        {"due exactly now", {{0, 200, 0}}, 200, {0}},
        {"a negative offset is due earlier", {{0, 100, 0}, {1, 100, -5}}, 95, {1}},
        {"a positive offset is due later", {{0, 100, 10}, {1, 105, 0}}, 109, {1}},
    };
    for (const Case &c : cases) {
        g_fired.clear();
        Clocks clocks(3);
        for (const Set &s : c.sets)
            clock_fset2(clocks[s.clock], kBase + s.time, s.offset);
        poll_at(kBase + c.poll);
        EXPECT_EQ(ids(), c.order) << c.name;
    }
}

// The list's last clock leaves it by firing, by an unset or by being set
// again; a clock set after it must still join the list and fire.
TEST_F(Clock, ClocksSetAfterTheLastOneLeftStillFire)
{
    enum Op { set, unset, poll };
    struct Step {
        Op op;
        int clock;
        double time;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::vector<long> order;
    } cases[] = {
        {"the last fired",
         {{set, 0, 10}, {set, 1, 20}, {poll, 0, 25}, {set, 2, 30}, {poll, 0, 35}},
         {0, 1, 2}},
        {"the last unset",
         {{set, 0, 10}, {set, 1, 20}, {unset, 1, 0}, {set, 2, 30}, {poll, 0, 35}},
         {0, 2}},
        {"the last set earlier",
         {{set, 0, 10}, {set, 1, 20}, {set, 1, 5}, {set, 2, 30}, {poll, 0, 35}},
         {1, 0, 2}},
        {"each one later than the last",
         {{set, 0, 10}, {set, 1, 20}, {set, 2, 20}, {set, 0, 30}, {poll, 0, 35}},
         {1, 2, 0}},
        {"the only clock set again later",
         {{set, 0, 10}, {set, 0, 20}, {set, 1, 20}, {poll, 0, 35}},
         {0, 1}},
    };
    for (const Case &c : cases) {
        g_fired.clear();
        Clocks clocks(3);
        for (const Step &s : c.steps) {
            if (s.op == set)
                clock_fset(clocks[s.clock], kBase + s.time);
            else if (s.op == unset)
                clock_unset(clocks[s.clock]);
            else
                poll_at(kBase + s.time);
        }
        EXPECT_EQ(ids(), c.order) << c.name;
    }
}

TEST_F(Clock, LateClockShowsItsLogicalTimeWithinTheSlopAndNowBeyond)
{
    struct Case {
        double time, offset, poll, shown;
    } cases[] = {
        {100, 0, 110, 100},                        // 10 ms late
        {100, 0, 124.9, 100},                      // just inside the slop
        {100, 0, 125, 125},                        // exactly the slop is too late
        {100, 0, 130, 130},   {100, -5, 95, 100},  // due at 95, shows 100 while it runs
    };
    double slop = 0;
    sched_setslop(&slop, -1.0);
    ASSERT_EQ(slop, 25.0);
    for (const auto &c : cases) {
        g_fired.clear();
        Clocks clocks(1);
        clock_fset2(clocks[0], kBase + c.time, c.offset);
        poll_at(kBase + c.poll);
        ASSERT_EQ(g_fired.size(), 1u) << c.poll;
        EXPECT_DOUBLE_EQ(g_fired[0].shown, kBase + c.shown) << c.poll;
    }
}

// Tasks that act on their own clock while it runs.
struct SelfActing {
    t_clock *clock;
    int runs;
    long mode;  // 0 re-arm 10 ms on, 1 unset itself, 2 delay -3
    long unset_result;
};

void self_acting(SelfActing *x)
{
    ++x->runs;
    if (x->mode == 0 && x->runs == 1)
        clock_delay(x->clock, 10);
    else if (x->mode == 1)
        x->unset_result = clock_unset(x->clock);
    else if (x->mode == 2 && x->runs == 1)
        clock_delay(x->clock, -3);
}

TEST_F(Clock, TasksMayReArmOrUnsetTheirOwnClock)
{
    struct Case {
        long mode;
        bool set_after;
        double fire_after;
    } cases[] = {{0, true, 110}, {1, false, 0}};
    for (const Case &c : cases) {
        SelfActing x{nullptr, 0, c.mode, -1};
        x.clock = clock_new(&x, as_method(self_acting));
        clock_fset(x.clock, kBase + 100);
        poll_at(kBase + 100);
        EXPECT_EQ(x.runs, 1) << c.mode;
        if (c.mode == 1) {
            EXPECT_EQ(x.unset_result, 0) << "not set while it runs";
        }
        if (c.set_after) {
            poll_at(kBase + c.fire_after - 1);
            EXPECT_EQ(x.runs, 1) << "re-armed for " << c.fire_after;
            poll_at(kBase + c.fire_after);
            EXPECT_EQ(x.runs, 2) << c.mode;
        } else {
            EXPECT_EQ(clock_unset(x.clock), 0) << c.mode;
        }
        clock_free(x.clock);
    }
}

TEST_F(Clock, NegativeDelayFiresAtTheCurrentTime)
{
    SelfActing x{nullptr, 0, 2, -1};
    x.clock = clock_new(&x, as_method(self_acting));
    clock_fset(x.clock, kBase + 100);
    poll_at(kBase + 100);
    EXPECT_EQ(x.runs, 2) << "due at once, so the same poll runs it again";
    clock_free(x.clock);
}

TEST_F(Clock, PollThrottleBoundsEachPoll)
{
    long old = 0;
    sched_setpollthrottle(-1, &old);
    ASSERT_EQ(old, 20);
    struct Case {
        long throttle;
        int due;
        std::vector<size_t> per_poll;
    } cases[] = {{20, 25, {20, 5, 0}}, {0, 3, {0, 0}}, {1, 2, {1, 1, 0}}};
    for (const Case &c : cases) {
        sched_setpollthrottle(c.throttle, nullptr);
        g_fired.clear();
        Clocks clocks(c.due);
        for (int i = 0; i < c.due; ++i)
            clock_fset(clocks[i], kBase + i);
        size_t before = 0;
        for (size_t ran : c.per_poll) {
            poll_at(kBase + 1000);
            EXPECT_EQ(g_fired.size() - before, ran) << c.throttle;
            before = g_fired.size();
        }
        for (size_t i = 1; i < g_fired.size(); ++i)
            EXPECT_LT(g_fired[i - 1].id, g_fired[i].id) << "catch-up keeps time order";
    }
    sched_setpollthrottle(20, nullptr);
}

TEST_F(Clock, StopDropsPendingClocksUntilRestart)
{
    g_fired.clear();
    Clocks clocks(2);
    clock_fset(clocks[0], kBase + 10);
    sched_stop();
    EXPECT_EQ(clock_unset(clocks[0]), 0) << "dropped by the stop";
    clock_fset(clocks[1], kBase + 20);
    poll_at(kBase + 100);  // a stopped poll empties the list, runs nothing
    EXPECT_TRUE(g_fired.empty());
    EXPECT_EQ(clock_unset(clocks[1]), 0);
    sched_restart();
    clock_fset(clocks[1], kBase + 20);
    poll_at(kBase + 100);
    EXPECT_EQ(ids(), (std::vector<long>{1}));
}

TEST_F(Clock, PollSkipsWhileAnotherThreadHoldsTheGlobalRegion)
{
    g_fired.clear();
    Clocks clocks(1);
    clock_fset(clocks[0], kBase + 10);
    std::atomic<int> stage{0};
    std::thread holder([&] {
        critical_enter(nullptr);
        stage = 1;
        while (stage != 2)
            std::this_thread::yield();
        critical_exit(nullptr);
        stage = 3;
    });
    while (stage != 1)
        std::this_thread::yield();
    poll_at(kBase + 100);  // returns at once instead of waiting
    EXPECT_TRUE(g_fired.empty());
    stage = 2;
    holder.join();
    poll_at(kBase + 100);
    EXPECT_EQ(ids(), (std::vector<long>{0}));
    // The poll's own thread may enter the recursive region from a task.
    critical_enter(nullptr);
    clock_fset(clocks[0], kBase + 10);
    poll_at(kBase + 100);
    critical_exit(nullptr);
    EXPECT_EQ(g_fired.size(), 2u);
}

TEST_F(Clock, SeparateSchedulerJudgesDueAndLateOnFireTime)
{
    t_scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    struct Case {
        double time, offset, run_to;
        bool runs;
        double shown;
    } cases[] = {
        {100, 0, 110, true, 100},  // inside the slop: its logical time
        {100, 0, 130, true, 130},  // 30 ms late: the run's time
        {100, 10, 105, false, 0},  // logical time passed, fire time not
        {100, 10, 112, true, 100}, {100, 0, 99, false, 0},
    };
    for (const auto &c : cases) {
        g_fired.clear();
        Clocks clocks(1, s);
        clock_fset2(clocks[0], kBase + c.time, c.offset);
        // A separate scheduler runs on its own thread, which the run marks
        // as a timer thread.
        std::thread runner([&] { scheduler_run(s, kBase + c.run_to); });
        runner.join();
        ASSERT_EQ(g_fired.size(), c.runs ? 1u : 0u) << c.run_to;
        if (c.runs) {
            EXPECT_DOUBLE_EQ(g_fired[0].shown, kBase + c.shown) << c.run_to;
        }
    }
    object_free(s);
}

TEST_F(Clock, ChainingMovesPendingClocksBetweenLists)
{
    t_scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(scheduler_allchainedtoglobal(), 0);
    g_fired.clear();
    {
        Clocks clocks(2, s);
        clock_fset2(clocks[0], kBase + 200, 5);  // the offset is dropped on the move
        clock_fset(clocks[1], kBase + 300);
        poll_at(kBase + 1000);
        EXPECT_TRUE(g_fired.empty()) << "an unchained scheduler's clocks are not polled";
        scheduler_chaintoglobal(s, 1);
        EXPECT_EQ(scheduler_allchainedtoglobal(), 1);
        poll_at(kBase + 201);  // 205 before the move
        EXPECT_EQ(ids(), (std::vector<long>{0}));
        scheduler_chaintoglobal(s, 0);
        poll_at(kBase + 1000);
        EXPECT_EQ(g_fired.size(), 1u);
        std::thread runner([&] { scheduler_run(s, kBase + 1000); });
        runner.join();
        EXPECT_EQ(ids(), (std::vector<long>{0, 1}));
    }  // a scheduler's clocks go before it
    object_free(s);
    EXPECT_EQ(scheduler_allchainedtoglobal(), 1);
}

// "chaintoglobal" moves the clocks as scheduler_chaintoglobal does and reads
// back 1 or 0; "owner" can be read but not set by users.
TEST_F(Clock, SchedulerAttributesChainAndNameTheOwner)
{
    t_scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    g_fired.clear();
    {
        Clocks clocks(1, s);
        clock_fset(clocks[0], kBase + 100);
        EXPECT_EQ(object_attr_getlong(s, gensym("chaintoglobal")), 0);
        ASSERT_EQ(object_attr_setlong(s, gensym("chaintoglobal"), 5), 0);
        EXPECT_EQ(object_attr_getlong(s, gensym("chaintoglobal")), 1);
        EXPECT_EQ(scheduler_allchainedtoglobal(), 1);
        poll_at(kBase + 100);
        EXPECT_EQ(ids(), (std::vector<long>{0}));
        EXPECT_NE(object_attr_setvalueof(s, gensym("chaintoglobal"), 0, nullptr), 0);
        ASSERT_EQ(object_attr_setlong(s, gensym("chaintoglobal"), 0), 0);
        EXPECT_EQ(object_attr_getlong(s, gensym("chaintoglobal")), 0);
        long count = 0;
        atom *value = nullptr;
        ASSERT_EQ(object_attr_getvalueof(s, gensym("owner"), &count, &value), 0);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(atom_getobj(value), nullptr);
        sysmem_freeptr(value);
    }
    object_free(s);
}

TEST_F(Clock, ReleasedOwnersClocksNeverFire)
{
    kivclass *c = class_new("clock_test_owner", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
    ASSERT_NE(c, nullptr);
    int fired = 0;
    static int *counter = nullptr;
    counter = &fired;
    auto task = [](object *) { ++*counter; };
    object *kept = object_alloc(c);
    object *doomed = object_alloc(c);
    t_clock *k = clock_new(kept, as_method(+task));
    t_clock *d = clock_new(doomed, as_method(+task));
    t_clock *d_low = clock_new(doomed, as_method(+task));
    clock_setlowpriority(d_low, 1);
    clock_fset(k, kBase + 1);
    clock_fset(d, kBase + 1);
    clock_fset(d_low, kBase + 1);
    object_free(doomed);
    EXPECT_EQ(clock_unset(d), 0) << "purged with its owner";
    poll_at(kBase + 10);
    for (int i = 0; i < 5; ++i)
        sched_dequeue();
    EXPECT_EQ(fired, 1);
    clock_free(k);
    clock_free(d);
    clock_free(d_low);
    object_free(kept);
}

TEST_F(Clock, LowPriorityClockRunsItsTaskFromTheQueue)
{
    g_fired.clear();
    Clocks clocks(1);
    clock_setlowpriority(clocks[0], 1);
    clock_fset(clocks[0], kBase + 1);
    poll_at(kBase + 10);
    EXPECT_TRUE(g_fired.empty());
    sched_dequeue();
    EXPECT_EQ(ids(), (std::vector<long>{0}));
    clock_setlowpriority(clocks[0], 1);  // already has its element
    clock_setlowpriority(clocks[0], 0);
    clock_fset(clocks[0], kBase + 1);
    poll_at(kBase + 10);
    EXPECT_EQ(g_fired.size(), 2u) << "runs in the poll again";
}

TEST_F(Clock, SettingsAnswerTheirOldValueAndKeepItForMinusOne)
{
    long throttle = 0;
    sched_setpollthrottle(7, &throttle);
    EXPECT_EQ(throttle, 20);
    sched_setpollthrottle(-1, &throttle);
    EXPECT_EQ(throttle, 7);
    sched_setpollthrottle(20, nullptr);
    double slop = 0;
    sched_setslop(&slop, 5.5);
    EXPECT_EQ(slop, 25.0);
    sched_setslop(&slop, -1.0);
    EXPECT_EQ(slop, 5.5);
    sched_setslop(nullptr, 25.0);
}

TEST_F(Clock, TakeoverRecordIsPublishedWithItsLayout)
{
    symbol *s = gensym("__takeover");
    ASSERT_NE(s->thing, nullptr);
    const char *record = (const char *)s->thing;
    double d[5];
    std::memcpy(d, record + 16, sizeof d);
    EXPECT_EQ(d[1], 44.1);
    EXPECT_DOUBLE_EQ(d[2], 0.022675736961451247);
    EXPECT_EQ(d[3], 44.1);
    EXPECT_DOUBLE_EQ(d[4], 0.022675736961451247);
    void *words[10];
    std::memcpy(words, record, sizeof words);
    EXPECT_NE(words[0], nullptr);
    EXPECT_EQ(words[1], (void *)sched_set_takeover);
    EXPECT_EQ(words[8], nullptr);
    const unsigned char *overdrive = (const unsigned char *)words[9];
    long before = sched_getoverdrive();
    sched_setoverdrive(1);
    EXPECT_EQ(*overdrive, 1);
    sched_setoverdrive(before);
    EXPECT_EQ(*overdrive, before);
    EXPECT_EQ(gensym("clock_setowner")->thing, (object *)(void *)clock_setowner);
    EXPECT_NE(gensym("sched_start")->thing, nullptr);
    EXPECT_EQ(gensym("sched_midipacket_scheduler")->thing,
              (object *)(void *)sched_midipacket_scheduler);
    // Without a port a packet goes nowhere and leaves the time alone.
    double before_time = 0, after_time = 0;
    scheduler_gettime(scheduler_getglobal(), &before_time);
    const unsigned char note[3] = {0x90, 60, 100};
    sched_midipacket_scheduler(nullptr, note, 3, nullptr, before_time + 500);
    scheduler_gettime(scheduler_getglobal(), &after_time);
    EXPECT_EQ(after_time, before_time);
}

TEST_F(Clock, TakedumpPostsTheGlobalList)
{
    Clocks clocks(2);
    clock_fset2(clocks[0], kBase + 5, 1);
    clock_fset(clocks[1], kBase + 7);
    kivtest::ConsoleCapture capture;
    sched_takedump();
    std::vector<std::string> texts = capture.texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].rfind("time ", 0), 0u);
    EXPECT_TRUE(capture.contains("  1: t 1000000006.00 1000000005.00"));
    EXPECT_TRUE(capture.contains("  2: t 1000000007.00 1000000007.00"));
}

TEST_F(Clock, CurrentSchedulerIsPerThread)
{
    t_scheduler *g = scheduler_getglobal();
    t_scheduler *s = scheduler_new();
    EXPECT_EQ(scheduler_get(), g);
    EXPECT_EQ(scheduler_set(s), g);
    EXPECT_EQ(scheduler_get(), s);
    std::thread other([&] { EXPECT_EQ(scheduler_get(), g); });
    other.join();
    EXPECT_EQ(scheduler_set(nullptr), s);
    EXPECT_EQ(scheduler_get(), g);
    EXPECT_EQ(scheduler_fromobject(nullptr), g);
    int plain = 0;
    EXPECT_EQ(scheduler_fromobject(&plain), g) << "not a kernel object";
    object_free(s);
}

}  // namespace

// Many clocks set, set again and unset at random times, with many equal
// times, fire exactly in the order of a model that sorts by time and then by
// when each was last set, in short lists and in long ones. On a separate
// scheduler the clocks are then shifted and set at random again, which must
// keep that order too.
TEST_F(Clock, RandomSetsFireInTimeThenSettingOrder)
{
    std::mt19937 rng(7);
    auto run = [&](t_scheduler *s, int n) {
        std::uniform_int_distribution<int> when(0, n / 8 + 2);  // few distinct times: many ties
        std::uniform_int_distribution<int> pick(0, n - 1);
        Clocks clocks(n, s);
        std::map<std::pair<int, long>, int> model;  // (time, set number) -> clock
        std::vector<std::pair<int, long>> key((size_t)n, {-1, -1});
        long sets = 0;
        auto set = [&](int i, int t) {
            if (key[(size_t)i].first >= 0)
                model.erase(key[(size_t)i]);
            key[(size_t)i] = {t, sets++};
            model[key[(size_t)i]] = i;
            clock_fset(clocks[i], kBase + t);
        };
        auto shuffle = [&](int from) {
            for (int k = 0; k < 2 * n; ++k) {
                int i = pick(rng);
                if (k % 7 == 0 && key[(size_t)i].first >= 0) {
                    model.erase(key[(size_t)i]);
                    key[(size_t)i] = {-1, -1};
                    clock_unset(clocks[i]);
                } else {
                    set(i, from + when(rng));
                }
            }
        };
        for (int i = 0; i < n; ++i)
            set(i, when(rng));
        shuffle(0);
        if (s) {
            scheduler_shift(s, 1000);
            std::map<std::pair<int, long>, int> shifted;
            for (const auto &entry : model)
                shifted[{entry.first.first + 1000, entry.first.second}] = entry.second;
            model.swap(shifted);
            for (auto &k : key)
                if (k.first >= 0)
                    k.first += 1000;
            shuffle(1000);
        }
        g_fired.clear();
        // Each poll or run takes at most the poll throttle's count.
        for (int guard = 0; guard < 10 * n && g_fired.size() < model.size(); ++guard) {
            if (s)
                scheduler_run(s, kBase + 3000);
            else
                poll_at(kBase + 3000);
        }
        std::vector<long> expected;
        for (const auto &entry : model)
            expected.push_back(entry.second);
        EXPECT_EQ(ids(), expected);
    };
    for (int n : {12, 50, 3000}) {
        run(nullptr, n);
        t_scheduler *s = scheduler_new();
        run(s, n);
        object_free(s);
    }
}
