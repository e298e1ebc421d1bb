// Background tasks: every request runs once, task before completion, off the
// caller's thread; a waiting request can be cancelled and never runs; a
// running one is waited for; joining an object waits for every request that
// concerns it, method calls included.

#include "kiv/atom.h"
#include "kiv/backgroundtask.h"
#include "kiv/class.h"
#include "kiv/legacy.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using kivtest::as_method;

// Sends requests to the background threads and judges them by counters and flags that the tasks
// change. Counter notes the thread that constructs it, so it must be created on the thread that
// makes the requests. Gate holds the background threads busy, which forces later requests to wait
// so that they can be cancelled or purged. The shared state lives on each test's stack, so every
// test joins, cancels or purges its requests before it returns.
struct Counter {
    std::atomic<long> tasks{0}, completions{0}, order_faults{0};
    std::atomic<bool> on_caller{false};
    std::thread::id caller = std::this_thread::get_id();
};

void count_task(Counter *c, void *, t_backgroundtask *)
{
    // More completions than tasks means that some completion ran ahead of its own task.
    if (c->completions.load() > c->tasks.load())
        c->order_faults++;
    if (std::this_thread::get_id() == c->caller)
        c->on_caller = true;
    c->tasks++;
}

void count_completion(Counter *c, void *, t_backgroundtask *) { c->completions++; }

TEST(Backgroundtask, EveryRequestRunsOnceOffTheCallersThread)
{
    Counter c;
    // Sized once and never grown, so the address of each element handed out below stays valid.
    std::vector<t_backgroundtask *> requests(40);
    for (t_backgroundtask *&r : requests)
        ASSERT_EQ(backgroundtask_execute(&c, nullptr, as_method(count_task),
                                         as_method(count_completion), &r, 7),
                  0);
    for (t_backgroundtask *r : requests)
        EXPECT_EQ(backgroundtask_join(r), 0);
    EXPECT_EQ(c.tasks.load(), 40);
    EXPECT_EQ(c.completions.load(), 40);
    EXPECT_EQ(c.order_faults.load(), 0);
    EXPECT_FALSE(c.on_caller.load());
}

// Tasks that hold a background thread until the gate opens.
struct Gate {
    // Guards entered and open. The one condition variable serves both directions, tasks reporting
    // in and the gate opening, hence notify_all everywhere.
    std::mutex m;
    std::condition_variable cv;
    long entered = 0;
    bool open = false;
};

void gated_task(Gate *g, void *, t_backgroundtask *)
{
    std::unique_lock<std::mutex> lock(g->m);
    g->entered++;
    g->cv.notify_all();
    // Waiting releases the mutex, which lets the other tasks enter. The predicate covers spurious
    // wake-ups and a task that arrives after the gate has opened.
    g->cv.wait(lock, [g] { return g->open; });
}

// Holds all four background threads in gated tasks until the gate opens.
std::vector<t_backgroundtask *> occupy_all_threads(Gate &gate)
{
    // Must equal the number of background threads. With fewer threads the wait below would never
    // end, and with more a later request would start at once.
    std::vector<t_backgroundtask *> blockers(4);
    for (t_backgroundtask *&r : blockers)
        EXPECT_EQ(backgroundtask_execute(&gate, nullptr, as_method(gated_task), nullptr, &r, 0), 0);
    std::unique_lock<std::mutex> lock(gate.m);
    gate.cv.wait(lock, [&] { return gate.entered == 4; });
    return blockers;
}

void open_gate(Gate &g)
{
    {
        // Changing the flag under the mutex keeps a task from missing the wake-up between testing
        // the flag and going to sleep.
        std::lock_guard<std::mutex> lock(g.m);
        g.open = true;
    }
    g.cv.notify_all();
}

TEST(Backgroundtask, CancelledWaitingRequestNeverRuns)
{
    Gate gate;
    std::vector<t_backgroundtask *> blockers = occupy_all_threads(gate);
    Counter c;
    t_backgroundtask *waiting = nullptr;
    ASSERT_EQ(backgroundtask_execute(&c, nullptr, as_method(count_task),
                                     as_method(count_completion), &waiting, 0),
              0);
    // 0 says the request was still waiting. The gate must stay closed until then, or a free thread
    // could start it first.
    EXPECT_EQ(backgroundtask_cancel(waiting), 0);
    open_gate(gate);
    for (t_backgroundtask *r : blockers)
        backgroundtask_join(r);
    // Gives a request that was wrongly kept time to run and show up in the counters.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(c.tasks.load(), 0);
    EXPECT_EQ(c.completions.load(), 0);
}

struct Slow {
    std::atomic<bool> started{false}, finished{false};
};

void slow_task(Slow *s, void *, t_backgroundtask *)
{
    s->started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    s->finished = true;
}

TEST(Backgroundtask, CancellingARunningRequestWaitsForIt)
{
    Slow s;
    t_backgroundtask *r = nullptr;
    ASSERT_EQ(backgroundtask_execute(&s, nullptr, as_method(slow_task), nullptr, &r, 0), 0);
    // Without this wait the cancel could find the request not yet started and answer 0 instead of
    // 1.
    while (!s.started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(backgroundtask_cancel(r), 1);
    // Read right after the cancel: the flag is set only after the task's 60 ms sleep, so the
    // cancel must have waited.
    EXPECT_TRUE(s.finished.load());
}

// A class whose "work" method runs slowly and counts, so that a method-call
// request can be joined through its target or its completion object.
struct worker_object {
    // Must stay first, because the code casts between object and worker_object pointers.
    object ob;
    // Borrowed, and to be set before the first request, since the method uses it unchecked.
    std::atomic<long> *count;
    std::atomic<long> last;
};

long work_method(worker_object *x, symbol *, long argc, atom *argv)
{
    // Long enough that a join which does not wait would find the counts too low.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    x->last = argc > 0 ? (long)atom_getlong(argv) : -1;
    (*x->count)++;
    return 0;
}

kivclass *worker_class()
{
    // The static initialiser registers the class once, however many tests ask for it.
    static kivclass *c = [] {
        kivclass *k = class_new("backgroundtask_test_worker", nullptr, nullptr,
                                (long)sizeof(worker_object), nullptr, 0);
        class_addmethod(k, as_method(work_method), "work", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(Backgroundtask, JoiningAnObjectWaitsForItsMethodCallsAndCompletions)
{
    std::atomic<long> target_count{0}, done_count{0};
    worker_object *target = (worker_object *)object_alloc(worker_class());
    worker_object *done = (worker_object *)object_alloc(worker_class());
    target->count = &target_count;
    done->count = &done_count;
    atom args[2];
    atom_setlong(args, 41);
    atom_setlong(args + 1, 0);
    atom reply;
    atom_setlong(&reply, 99);
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(backgroundtask_execute_method((object *)target, gensym("work"), 2, args,
                                                (object *)done, gensym("work"), 1, &reply, nullptr,
                                                0),
                  0);
    atom_setlong(args, 0);  // the request kept its own copy
    // No handles were asked for, so the object is the way to wait. Joining the completion object
    // covers the target's calls too, as each completion follows its task.
    EXPECT_EQ(backgroundtask_join_object((object *)done), 0);
    EXPECT_EQ(target_count.load(), 3);
    EXPECT_EQ(done_count.load(), 3);
    // Still 41 although the caller's atom was set to 0 after the requests were made.
    EXPECT_EQ(target->last.load(), 41);
    EXPECT_EQ(done->last.load(), 99);
    object_free(target);
    object_free(done);
}

TEST(Backgroundtask, PurgingAnObjectDropsItsWaitingRequests)
{
    Gate gate;
    std::vector<t_backgroundtask *> blockers = occupy_all_threads(gate);
    std::atomic<long> count{0};
    worker_object *target = (worker_object *)object_alloc(worker_class());
    target->count = &count;
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(backgroundtask_execute_method((object *)target, gensym("work"), 0, nullptr,
                                                nullptr, nullptr, 0, nullptr, nullptr, 0),
                  0);
    // All threads are held, so the five requests are still waiting and none reaches the method
    // once the gate opens.
    EXPECT_EQ(backgroundtask_purge_object((object *)target), 0);
    open_gate(gate);
    for (t_backgroundtask *r : blockers)
        backgroundtask_join(r);
    EXPECT_EQ(count.load(), 0);
    object_free(target);
}

TEST(BackgroundtaskQuit, RequestsAfterQuitAreRefused)
{
    Counter c;
    t_backgroundtask *r = nullptr;
    ASSERT_EQ(backgroundtask_execute(&c, nullptr, as_method(count_task), nullptr, &r, 0), 0);
    backgroundtask_join(r);
    // Requests are refused for the rest of the process, so a test that needs background tasks
    // cannot follow this one in the same run.
    quittask_exec();
    EXPECT_EQ(backgroundtask_execute(&c, nullptr, as_method(count_task), nullptr, &r, 0), -1);
    // The handle held the first request until now; a refused request resets it to null.
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(c.tasks.load(), 1);
}

}  // namespace
