// The low-priority queue and deferred calls: what runs at once and what waits
// for the main thread's service, merging of repeated sets, cancelling, the
// service's throttle and order, and the copy of the caller's atoms.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Tasks and deferred functions travel as the general method type.
template <typename Fn> method as_method(Fn fn) { return (method)(void (*)(void))fn; }

// Records each deferred call it receives.
struct Call {
    void *object;
    symbol *selector;
    short count;
    const atom *argv;
    std::vector<int64_t> values;
    bool on_main;
};
std::vector<Call> g_calls;

void record_call(void *x, symbol *s, short argc, atom *argv)
{
    Call c{x, s, argc, argv, {}, systhread_ismainthread() != 0};
    for (short i = 0; i < argc; ++i)
        c.values.push_back(atom_getlong(argv + i));
    g_calls.push_back(c);
}

// Runs services until the queue is empty (a service runs at most ten).
void drain(void)
{
    for (int i = 0; i < 100; ++i)
        sched_dequeue();
}

typedef void *(*defer_family)(void *, method, symbol *, short, atom *);

TEST(Defer, RunsAtOnceOnlyOnTheMainThread)
{
    struct Case {
        const char *name;
        defer_family fn;
        bool from_main;
        bool at_once;
    } cases[] = {
        {"defer, main thread", defer, true, true},
        {"defer_medium, main thread", defer_medium, true, true},
        {"defer_low, main thread", defer_low, true, false},
        {"defer, other thread", defer, false, false},
        {"defer_medium, other thread", defer_medium, false, false},
        {"defer_low, other thread", defer_low, false, false},
    };
    symbol *sel = gensym("ping");
    for (const Case &c : cases) {
        g_calls.clear();
        atom argv[2];
        atom_setlong(argv, 7);
        atom_setlong(argv + 1, 8);
        void *record = nullptr;
        auto call = [&] { record = c.fn(nullptr, as_method(record_call), sel, 2, argv); };
        if (c.from_main) {
            call();
        } else {
            std::thread t(call);
            t.join();
        }
        // The caller's atoms may change as soon as the call returns.
        atom_setlong(argv, 70);
        if (c.at_once) {
            EXPECT_EQ(record, nullptr) << c.name;
            ASSERT_EQ(g_calls.size(), 1u) << c.name;
            EXPECT_EQ(g_calls[0].argv, argv) << c.name << ": the caller's own atoms";
        } else {
            EXPECT_NE(record, nullptr) << c.name;
            EXPECT_TRUE(g_calls.empty()) << c.name << ": ran before the service";
            sched_dequeue();
            ASSERT_EQ(g_calls.size(), 1u) << c.name;
            EXPECT_NE(g_calls[0].argv, argv) << c.name << ": a copy of the atoms";
            EXPECT_EQ(g_calls[0].values, (std::vector<int64_t>{7, 8})) << c.name;
        }
        EXPECT_TRUE(g_calls[0].on_main) << c.name;
        EXPECT_EQ(g_calls[0].selector, sel) << c.name;
        EXPECT_EQ(g_calls[0].count, 2) << c.name;
        sched_dequeue();
        EXPECT_EQ(g_calls.size(), 1u) << c.name << ": ran once";
    }
}

TEST(Defer, QueuedCallsWithoutAtomsOrFunction)
{
    g_calls.clear();
    EXPECT_NE(defer_low(nullptr, as_method(record_call), nullptr, 0, nullptr), nullptr);
    EXPECT_NE(defer_low(nullptr, as_method(record_call), nullptr, -3, nullptr), nullptr);
    EXPECT_NE(defer_low(nullptr, nullptr, nullptr, 0, nullptr), nullptr);  // dropped at its turn
    EXPECT_EQ(defer(nullptr, nullptr, nullptr, 0, nullptr), nullptr);
    drain();
    ASSERT_EQ(g_calls.size(), 2u);
    for (const Call &c : g_calls) {
        EXPECT_EQ(c.count, 0);
        EXPECT_EQ(c.argv, nullptr);
    }
}

// Freeing an object takes its pending calls out of the queue; otherwise the
// queued call would read the freed object.
TEST(Defer, CallToAnObjectReleasedBeforeItsTurnNeverRuns)
{
    kivclass *c = class_new("defer_test_target", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
    ASSERT_NE(c, nullptr);
    object *kept = object_alloc(c);
    object *doomed = object_alloc(c);
    g_calls.clear();
    std::thread other([&] {
        defer(doomed, as_method(record_call), nullptr, 0, nullptr);
        defer(kept, as_method(record_call), nullptr, 0, nullptr);
        defer(doomed, as_method(record_call), nullptr, 0, nullptr);
    });
    other.join();
    object_free(doomed);  // takes its two pending calls out of the queue
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].object, kept);
    object_free(kept);
}

// A task that appends its own tag to the run order.
std::vector<long> g_order;
void note_run(void *tag) { g_order.push_back((long)(intptr_t)tag); }

struct Elements {
    std::vector<t_qelem *> q;
    explicit Elements(int n)
    {
        for (int i = 0; i < n; ++i)
            q.push_back(qelem_new((void *)(intptr_t)i, as_method(note_run)));
    }
    ~Elements()
    {
        for (t_qelem *e : q)
            qelem_free(e);
    }
};

TEST(Qelem, SettingTwiceBeforeTheServiceRunsOnce)
{
    g_order.clear();
    Elements e(2);
    qelem_set(e.q[0]);
    qelem_set(e.q[1]);
    qelem_set(e.q[0]);  // keeps its place ahead of 1
    std::thread other([&] { qelem_set(e.q[0]); });
    other.join();
    sched_dequeue();
    EXPECT_EQ(g_order, (std::vector<long>{0, 1}));
    sched_dequeue();
    EXPECT_EQ(g_order.size(), 2u);
    qelem_set(e.q[0]);  // once run it can be set again
    sched_dequeue();
    EXPECT_EQ(g_order, (std::vector<long>{0, 1, 0}));
}

TEST(Qelem, UnsetAndFreeTakeElementsOutOfTheQueue)
{
    g_order.clear();
    Elements e(4);
    for (t_qelem *q : e.q)
        qelem_set(q);
    qelem_unset(e.q[3]);  // the last one: the tail moves back
    qelem_unset(e.q[1]);
    qelem_unset(e.q[1]);  // not queued: nothing happens
    qelem_free(e.q[2]);   // pending when freed
    e.q[2] = nullptr;
    t_qelem *later = qelem_new((void *)9, as_method(note_run));
    qelem_set(later);  // appended after the unset tail
    drain();
    EXPECT_EQ(g_order, (std::vector<long>{0, 9}));
    qelem_free(later);
    qelem_set(nullptr);
    qelem_unset(nullptr);
    qelem_front(nullptr);
    qelem_free(nullptr);
}

// Runs in a fresh process: it needs the queue throttle at its start-up value
// and an empty queue, which other tests change.
TEST(Qelem, ServiceRunsAtMostTenInOrderAndFrontGoesFirst)
{
    kivtest::in_fresh_process([&] {
        // What start-up left queued (a folder watcher's first call, a
        // deferred notice) would take some of the first service's ten turns.
        drain();
        g_order.clear();
        Elements e(15);
        for (t_qelem *q : e.q)
            qelem_set(q);
        qelem_front(e.q[14]);  // from the tail to the head
        qelem_front(e.q[14]);  // already at the head: stays there, once
        sched_dequeue();
        EXPECT_EQ(g_order, (std::vector<long>{14, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
        sched_dequeue();
        EXPECT_EQ(g_order.size(), 15u);
        EXPECT_EQ(std::vector<long>(g_order.begin() + 10, g_order.end()),
                  (std::vector<long>{9, 10, 11, 12, 13}));
        qelem_front(e.q[3]);  // not queued: front queues it
        sched_dequeue();
        EXPECT_EQ(g_order.back(), 3);
    });
}

// Tasks that set elements while the service runs.
struct Resetter {
    t_qelem *self;
    t_qelem *front;
    int runs;
};
void reset_task(void *p)
{
    Resetter *r = (Resetter *)p;
    g_order.push_back(100 + r->runs++);
    qelem_set(r->self);  // waits for the next service
    if (r->front)
        qelem_front(r->front);  // runs within this service's count
}

TEST(Qelem, TasksMaySetElementsDuringTheService)
{
    g_order.clear();
    Elements e(2);
    Resetter r{nullptr, e.q[0], 0};
    r.self = qelem_new(&r, as_method(reset_task));
    qelem_set(r.self);
    qelem_set(e.q[1]);
    // Two were waiting: the task's own set goes to the back, element 0 to the
    // front, where it takes the second turn.
    sched_dequeue();
    EXPECT_EQ(g_order, (std::vector<long>{100, 0}));
    r.front = nullptr;
    sched_dequeue();
    EXPECT_EQ(g_order, (std::vector<long>{100, 0, 1, 101}));
    qelem_free(r.self);  // queued again by its last run
    drain();
    EXPECT_EQ(g_order.size(), 4u);
}

// Runs both services until neither has work left.
void drain_all(void)
{
    for (int i = 0; i < 100; ++i) {
        sched_dequeue();
        sysqelem_dequeue();
    }
}

TEST(Defer, ReleasedObjectsCallsNeverRunWhateverQueueTheyWaitIn)
{
    kivclass *c = class_new("defer_test_owner", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
    ASSERT_NE(c, nullptr);
    symbol *idle = gensym("idlepriority");
    struct Case {
        const char *name;
        defer_family fn;
        symbol *selector;
    } cases[] = {
        {"defer_low", defer_low, nullptr},
        {"defer_low, idle priority", defer_low, idle},
        {"defer_front", defer_front, nullptr},
        {"defer_front, idle priority", defer_front, idle},
        {"defer_sys_low", defer_sys_low, nullptr},
        {"defer_sys_low, idle priority", defer_sys_low, idle},
    };
    for (const Case &k : cases) {
        g_calls.clear();
        object *kept = object_alloc(c);
        object *doomed = object_alloc(c);
        atom a;
        atom_setlong(&a, 1);
        std::thread other([&] {
            k.fn(doomed, as_method(record_call), k.selector, 1, &a);
            k.fn(kept, as_method(record_call), k.selector, 1, &a);
        });
        other.join();
        object_free(doomed);
        drain_all();
        ASSERT_EQ(g_calls.size(), 1u) << k.name;
        EXPECT_EQ(g_calls[0].object, kept) << k.name;
        object_free(kept);
    }
}

TEST(Defer, FrontRunsBeforeWhatIsQueuedAndSysLowUsesTheSystemQueue)
{
    g_calls.clear();
    g_order.clear();
    Elements e(1);
    qelem_set(e.q[0]);
    atom a;
    atom_setlong(&a, 5);
    defer_front(nullptr, as_method(record_call), nullptr, 1, &a);
    defer_sys_low(nullptr, as_method(record_call), nullptr, 1, &a);
    sched_dequeue();
    EXPECT_EQ(g_order, (std::vector<long>{0}));
    ASSERT_EQ(g_calls.size(), 1u) << "the system queue waits for its own service";
    sysqelem_dequeue();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].values, (std::vector<int64_t>{5}));
}

TEST(Defer, CallsFromFourThreadsAllRunOnceWithTheirOwnAtoms)
{
    g_calls.clear();
    constexpr int kThreads = 4, kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                atom a[2];
                atom_setlong(a, t);
                atom_setlong(a + 1, i);
                defer(nullptr, as_method(record_call), nullptr, 2, a);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    drain();
    ASSERT_EQ(g_calls.size(), (size_t)(kThreads * kEach));
    // Each thread's calls arrive in the order it made them.
    std::vector<int64_t> next(kThreads, 0);
    for (const Call &c : g_calls) {
        ASSERT_EQ(c.values.size(), 2u);
        EXPECT_EQ(c.values[1], next[(size_t)c.values[0]]++);
        EXPECT_TRUE(c.on_main);
    }
}

// A system-queue task: called with its argument and its element.
std::vector<long> g_sys_order;
void note_sys(void *tag, void *) { g_sys_order.push_back((long)(intptr_t)tag); }

TEST(Sysqelem, SetsMergeAndTheThrottleBoundsAService)
{
    g_sys_order.clear();
    std::vector<object *> q;
    for (long i = 0; i < 3; ++i) {
        q.push_back((object *)object_new_imp(gensym("nobox"), gensym("sysqelem"), (void *)i,
                                             (void *)as_method(note_sys), nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr));
        ASSERT_NE(q.back(), nullptr);
    }
    for (int round = 0; round < 3; ++round)
        for (object *x : q)
            object_method(x, gensym("set"));
    object_method(q[1], gensym("unset"));
    long old = 0;
    sysqelem_setthrottle(1, &old);
    EXPECT_EQ(old, 1000);
    sysqelem_dequeue();
    EXPECT_EQ(g_sys_order, (std::vector<long>{0}));
    sysqelem_setthrottle(old, nullptr);
    sysqelem_dequeue();
    EXPECT_EQ(g_sys_order, (std::vector<long>{0, 2}));
    object_method(q[0], gensym("set"));
    object_free(q[0]);  // freeing unsets
    sysqelem_dequeue();
    EXPECT_EQ(g_sys_order.size(), 2u);
    object_free(q[1]);
    object_free(q[2]);
}

// Runs in a fresh process: it needs the queue throttle at its start-up value
// and an empty queue, which other tests change.
TEST(Qelem, DisabledQueueRunsNothingAndThrottleAnswersItsOldValue)
{
    kivtest::in_fresh_process([&] {
        // A service of one element must find one of these two first.
        drain();
        g_order.clear();
        Elements e(2);
        qelem_set(e.q[0]);
        qelem_set(e.q[1]);
        EXPECT_EQ(sched_disablequeue(1), 0);
        sched_dequeue();
        EXPECT_TRUE(g_order.empty());
        EXPECT_EQ(sched_disablequeue(0), 1);
        long old = 0;
        sched_setqueuethrottle(1, &old);
        EXPECT_EQ(old, 10);
        sched_dequeue();
        EXPECT_EQ(g_order, (std::vector<long>{0}));
        sched_setqueuethrottle(0, nullptr);
        sched_dequeue();
        EXPECT_EQ(g_order.size(), 1u) << "throttle 0 runs none";
        sched_setqueuethrottle(-1, &old);
        EXPECT_EQ(old, 0);
        sched_setqueuethrottle(10, nullptr);
        sched_dequeue();
        EXPECT_EQ(g_order, (std::vector<long>{0, 1}));
        EXPECT_EQ(sched_isinqueue(), 0);
    });
}

TEST(Qelem, PublishesItsOwnerSetterByName)
{
    qelem_free(qelem_new(nullptr, as_method(note_run)));
    EXPECT_EQ((void *)gensym("qelem_setowner")->thing, (void *)qelem_setowner);
}

}  // namespace
