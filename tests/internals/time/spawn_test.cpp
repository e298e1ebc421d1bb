// Spawned tasks run from the low-priority queue until they answer a
// negative number, and never call a target that has been freed; the
// scheduled value queue keeps 32 values and refuses the 33rd.

#include "internals/ctl_harness.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/schedqueue.h"
#include "kiv/spawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct Script {
    std::vector<long> answers;
    size_t calls = 0;
    int freed = 0;
};

long script_task(object *, void *user, long, atom *)
{
    Script *s = (Script *)user;
    return s->calls < s->answers.size() ? s->answers[s->calls++] : -1;
}
void script_free(object *, void *user, long, atom *) { ((Script *)user)->freed++; }

// Services the low-priority queue and the global scheduler until done()
// holds or two seconds pass.
template <typename F> void run_until(F done)
{
    for (int k = 0; k < 2000 && !done(); k++) {
        double now = clock_gettime_ms() + 1000;
        sched_takepoll(1, &now);
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(Spawn, RunsUntilANegativeAnswer)
{
    Script s{{0, 0, 100, -1}};
    spawn_new(nullptr, ctltest::fn(script_task), ctltest::fn(script_free), &s, 0, nullptr, 0);
    run_until([&] { return s.freed > 0; });
    EXPECT_EQ(s.calls, 4u);
    EXPECT_EQ(s.freed, 1);
}

TEST(Spawn, KilledBeforeItsFirstStepIsNeverCalled)
{
    Script s{{0}};
    object *t =
        spawn_new(nullptr, ctltest::fn(script_task), ctltest::fn(script_free), &s, 0, nullptr, 1);
    spawn_kill(t);
    run_until([&] { return s.freed > 0; });
    EXPECT_EQ(s.calls, 0u);
    EXPECT_EQ(s.freed, 1);
}

TEST(Spawn, FreedTargetIsNotCalled)
{
    Script s{{0, 0, 0}};
    ctltest::Box target("+", "0");
    spawn_new(target.x, ctltest::fn(script_task), ctltest::fn(script_free), &s, 0, nullptr, 0);
    object_free(target.x);
    target.x = nullptr;
    run_until([&] { return s.freed > 0; });
    EXPECT_EQ(s.calls, 0u);
    EXPECT_EQ(s.freed, 1);
}

std::vector<intptr_t> g_values;
void take_value(void *, void *value) { g_values.push_back((intptr_t)value); }

TEST(ScheduleQueue, KeepsThirtyTwoValues)
{
    g_values.clear();
    object *q = schedule_queue_new(nullptr, ctltest::fn(take_value));
    ASSERT_NE(q, nullptr);
    long refused = 0;
    for (intptr_t k = 1; k <= 33; k++)
        refused += schedule_queue(q, (void *)k) != 0;
    EXPECT_EQ(refused, 1);
    run_until([] { return g_values.size() >= 32; });
    ASSERT_EQ(g_values.size(), 32u);
    EXPECT_EQ(g_values.front(), 1);
    EXPECT_EQ(g_values.back(), 32);
    schedule_queue(q, (void *)99);
    object_free(q);  // what is still queued goes to the function
    EXPECT_EQ(g_values.back(), 99);
}

}  // namespace
