// Scheduled calls: the call comes at the next run of the owner's scheduler
// with the atoms as they were at the request, the defer forms end on the main
// thread, and an owner freed first takes its pending calls with it; their
// records go with it too, which the address sanitizer build checks for use
// after release.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/schedule.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"
#include "kiv/systimer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

template <typename Fn> method as_method(Fn fn) { return (method)(void (*)(void))fn; }

struct Call {
    void *owner;
    std::string selector;
    std::vector<long> values;
    bool main_thread;
};
std::vector<Call> g_calls;

void record_call(void *owner, symbol *s, short argc, atom *argv)
{
    Call c{owner, s ? s->name : "", {}, systhread_ismainthread() != 0};
    for (short i = 0; i < argc; ++i)
        c.values.push_back(atom_getlong(argv + i));
    g_calls.push_back(c);
}

kivclass *owner_class()
{
    static kivclass *c = [] {
        return class_new("schedule_test_owner", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
    }();
    return c;
}

// An owner whose calls go to a scheduler of its own, which only the test
// runs, so no other thread can get to them first.
struct Owner {
    object *x;
    t_scheduler *s;
    Owner() : x(object_alloc(owner_class())), s(scheduler_new())
    {
        object_obex_store(x, gensym("#S"), (object *)s);
    }
    ~Owner()
    {
        if (x)
            object_free(x);
        object_free(s);
    }
    void run() { scheduler_run(s, systimer_gettime() + 1e6); }
};

// A time of the global scheduler far ahead of its reading, which the timer
// thread never reaches during a test, and a poll there.
double ahead(double ms)
{
    double now = 0;
    clock_getftime(&now);
    return now + 1e6 + ms;
}

void poll_at(double t) { sched_takepoll(1, &t); }

class ScheduledCall : public testing::Test
{
protected:
    void SetUp() override { g_calls.clear(); }
    void TearDown() override
    {
        double now = systimer_gettime();
        sched_takepoll(1, &now);
    }
};

}  // namespace

TEST_F(ScheduledCall, RunsOnceAtTheNextRunWithTheAtomsOfTheRequest)
{
    Owner o;
    atom a[2];
    atom_setlong(a, 7);
    atom_setlong(a + 1, 8);
    schedule_delay(o.x, as_method(record_call), 0, gensym("go"), 2, a);
    schedule(o.x, as_method(record_call), 0, gensym("past"), 0, nullptr);
    schedule_fdelay(o.x, as_method(record_call), -3.0, gensym("negative"), 1, a + 1);
    atom_setlong(a, 100);
    EXPECT_TRUE(g_calls.empty()) << "never during the request";

    o.run();
    ASSERT_EQ(g_calls.size(), 3u);
    auto find = [](const char *selector) {
        for (const Call &c : g_calls)
            if (c.selector == selector)
                return c;
        return Call{nullptr, "", {}, false};
    };
    EXPECT_EQ(find("go").owner, o.x);
    EXPECT_EQ(find("go").values, (std::vector<long>{7, 8}));
    EXPECT_EQ(find("past").owner, o.x);
    EXPECT_TRUE(find("past").values.empty());
    EXPECT_EQ(find("negative").values, (std::vector<long>{8}));
    o.run();
    EXPECT_EQ(g_calls.size(), 3u) << "each call comes once";
}

TEST_F(ScheduledCall, DeferFormsEndOnTheMainThread)
{
    Owner o;
    atom a;
    atom_setlong(&a, 5);
    schedule_defer(o.x, as_method(record_call), 0, gensym("here"), 1, &a);
    o.run();
    ASSERT_EQ(g_calls.size(), 1u) << "run on the main thread, the call comes at once";
    EXPECT_TRUE(g_calls[0].main_thread);

    schedule_fdefer(o.x, as_method(record_call), 0.0, gensym("there"), 1, &a);
    std::thread([&] { o.run(); }).join();
    EXPECT_EQ(g_calls.size(), 1u) << "from another thread it waits for the queue";
    for (int i = 0; i < 3; ++i)
        sched_dequeue();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].selector, "there");
    EXPECT_EQ(g_calls[1].values, (std::vector<long>{5}));
    EXPECT_TRUE(g_calls[1].main_thread);
}

TEST_F(ScheduledCall, FreeingTheOwnerFirstDropsItsCalls)
{
    Owner doomed;
    Owner kept;
    atom a;
    atom_setlong(&a, 1);
    schedule_delay(doomed.x, as_method(record_call), 0, gensym("doomed"), 1, &a);
    schedule_fdelay(doomed.x, as_method(record_call), 5.0, gensym("doomed"), 0, nullptr);
    schedule_defer(doomed.x, as_method(record_call), 0, gensym("doomed"), 1, &a);
    schedule_delay(kept.x, as_method(record_call), 0, gensym("kept"), 0, nullptr);
    // On the global scheduler as well: an owner without a scheduler of its own.
    object *plain = object_alloc(owner_class());
    double base = ahead(0);
    schedulef(plain, as_method(record_call), base + 5, gensym("doomed"), 0, nullptr);

    object_free(doomed.x);
    doomed.x = nullptr;
    object_free(plain);
    doomed.run();
    kept.run();
    poll_at(base + 100);
    for (int i = 0; i < 3; ++i)
        sched_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].selector, "kept");
}

TEST_F(ScheduledCall, WithoutAnOwnerTheCallStillComes)
{
    double base = ahead(0);
    schedulef(nullptr, as_method(record_call), base + 5, gensym("none"), 0, nullptr);
    poll_at(base + 100);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].owner, nullptr);
}
