// The worker pool: worker counts, every worker running exactly once with its
// own index, the last one on the caller, the refusal of a second execution
// while the shared pool is busy, private pools and the benchmark report.

#include "kiv/attribute_access.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysparallel.h"

#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Record {
    std::mutex m;
    std::vector<long> ids;
    std::set<std::thread::id> threads;
    std::thread::id caller_ran_id{};
    // Taken when the record is made, so a record has to be created on the thread that will execute
    // the task.
    std::thread::id caller = std::this_thread::get_id();
    // No worker has the index -1, so it means that none has run on the caller yet.
    long last_on_caller = -1;
};

void record_worker(t_sysparallel_worker *w)
{
    Record *r = (Record *)w->data;
    std::lock_guard<std::mutex> lock(r->m);
    // Indexes are stored in the order in which workers get the lock, which need not be the order
    // of the indexes.
    r->ids.push_back(w->id);
    r->threads.insert(std::this_thread::get_id());
    if (std::this_thread::get_id() == r->caller)
        r->last_on_caller = w->id;
}

method M(void (*f)(t_sysparallel_worker *)) { return (method)(void (*)(void))f; }

TEST(Sysparallel, CountsBelowOneMeanTheProcessorsAndAreCappedAt64)
{
    long cpus = sysparallel_processorcount();
    ASSERT_GE(cpus, 1);
    struct Case {
        long asked, made;
    } cases[] = {{0, cpus}, {-3, cpus}, {100, 64}, {5, 5}, {1, 1}};
    for (const Case &c : cases) {
        Record r;
        t_sysparallel_task *t = sysparallel_task_new(&r, M(record_worker), c.asked);
        ASSERT_NE(t, nullptr);
        // The processor count can itself exceed the cap, so the expected value is capped too: on
        // 96 processors, asking for 0 must make 64.
        EXPECT_EQ(t->maxworkercount, c.made < 64 ? c.made : 64) << c.asked;
        for (long i = 0; i < t->maxworkercount; i++)
            EXPECT_EQ(t->workers[i]->id, i);
        object_free(t);
    }
    // A task without a method is refused with null.
    EXPECT_EQ(sysparallel_task_new(nullptr, nullptr, 4), nullptr);
}

TEST(Sysparallel, EveryWorkerRunsOnceAndTheLastOnTheCaller)
{
    Record r;
    t_sysparallel_task *t = sysparallel_task_new(&r, M(record_worker), 8);
    ASSERT_NE(t, nullptr);
    for (int run = 0; run < 20; run++) {
        r.ids.clear();
        r.threads.clear();
        r.last_on_caller = -1;
        ASSERT_EQ(sysparallel_task_execute(t), 0);
        // A multiset ignores the order in which workers got the lock but keeps duplicates, so a
        // worker that ran twice would show.
        std::multiset<long> ids(r.ids.begin(), r.ids.end());
        EXPECT_EQ(ids, (std::multiset<long>{0, 1, 2, 3, 4, 5, 6, 7})) << "run " << run;
        EXPECT_EQ(r.last_on_caller, 7);
        // Eight different threads: seven besides the caller, which runs worker 7 itself.
        EXPECT_EQ(r.threads.size(), 8u);
    }
    object_free(t);
}

TEST(Sysparallel, OneWorkerRunsOnTheCallerOnly)
{
    Record r;
    t_sysparallel_task *t = sysparallel_task_new(&r, M(record_worker), 4);
    // With the count lowered to 1, worker 0 is also the last worker, so it runs on the caller and
    // no other thread takes part.
    sysparallel_task_workercount(t, 1);
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    EXPECT_EQ(r.ids, (std::vector<long>{0}));
    EXPECT_EQ(r.threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
    object_free(t);
}

TEST(Sysparallel, WorkerCountStaysWithinTheMaximum)
{
    Record r;
    t_sysparallel_task *t = sysparallel_task_new(&r, M(record_worker), 6);
    long cpus = sysparallel_processorcount();
    // Unlike at creation, -2 gives 2 here. Asking for 10 stops at the maximum of 6, and 0 means
    // the processors within that maximum: 4 on a machine with four, 6 on one with eight.
    struct Case {
        long asked, count;
    } cases[] = {{3, 3}, {-2, 2}, {10, 6}, {0, cpus < 6 ? cpus : 6}};
    for (const Case &c : cases) {
        sysparallel_task_workercount(t, c.asked);
        EXPECT_EQ(t->workercount, c.count) << c.asked;
    }
    object_free(t);
}

TEST(Sysparallel, NoPoolFlagRunsEveryWorkerOnTheCaller)
{
    Record r;
    t_sysparallel_task *t = sysparallel_task_new(&r, M(record_worker), 4);
    t->execflags = SYSPARALLEL_EXEC_NOPOOL;
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    // On a single thread the workers run in turn, so here the exact order can be compared.
    EXPECT_EQ(r.ids, (std::vector<long>{0, 1, 2, 3}));
    EXPECT_EQ(r.threads.size(), 1u);
    object_free(t);
}

// Worker 0 of the first task holds the shared pool until released.
struct Gate {
    // Guards entered and open. The run count is atomic instead because workers raise it without
    // taking the lock.
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, open = false;
    std::atomic<long> runs{0};
};

void gated_worker(t_sysparallel_worker *w)
{
    Gate *g = (Gate *)w->data;
    // Counted before the gate, so workers that leave at once are included.
    g->runs++;
    if (w->id != 0)
        return;
    std::unique_lock<std::mutex> lock(g->m);
    g->entered = true;
    g->cv.notify_all();
    // The condition is checked before sleeping and after each wakeup, so an early opening is not
    // missed and a spurious wakeup does not let the worker through.
    g->cv.wait(lock, [g] { return g->open; });
}

TEST(Sysparallel, SecondExecutionOnABusyPoolAnswersMinusOneAndRunsNothing)
{
    Gate gate, other;
    t_sysparallel_task *first = sysparallel_task_new(&gate, M(gated_worker), 3);
    t_sysparallel_task *second = sysparallel_task_new(&other, M(gated_worker), 3);
    // Neither of the two answers the test expects, so a result that was never written would show.
    long first_result = -2;
    std::thread runner([&] { first_result = sysparallel_task_execute(first); });
    {
        // Waits until worker 0 is inside the first task. Otherwise the second task could get the
        // pool first, and its own worker 0 would wait at a gate nobody opens.
        std::unique_lock<std::mutex> lock(gate.m);
        gate.cv.wait(lock, [&] { return gate.entered; });
    }
    EXPECT_EQ(sysparallel_task_execute(second), -1);
    EXPECT_EQ(other.runs.load(), 0);
    {
        std::lock_guard<std::mutex> lock(gate.m);
        gate.open = true;
    }
    gate.cv.notify_all();
    runner.join();
    // Read only after the join, which makes the other thread's write visible here.
    EXPECT_EQ(first_result, 0);
    EXPECT_EQ(gate.runs.load(), 3);
    // Once free, the pool serves the other task, every worker included.
    other.open = true;
    // The gate is already open, so worker 0 passes it without being notified.
    EXPECT_EQ(sysparallel_task_execute(second), 0);
    EXPECT_EQ(other.runs.load(), 3);
    object_free(first);
    object_free(second);
}

TEST(Sysparallel, RaisedPriorityTasksRunOnTheirOwnPool)
{
    Record r;
    t_sysparallel_task *t = sysparallel_task_new(&r, M(record_worker), 4);
    t->priority = SYSPARALLEL_PRIORITY_RAISED;
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    // Checked after the run. The task is kept alive with its pool while the shared one is used
    // below.
    EXPECT_NE(t->privatepool, nullptr);
    EXPECT_EQ(r.ids.size(), 4u);
    // The shared pool stays free for others meanwhile.
    Record s;
    t_sysparallel_task *shared = sysparallel_task_new(&s, M(record_worker), 2);
    EXPECT_EQ(sysparallel_task_execute(shared), 0);
    object_free(shared);
    object_free(t);  // joins the private pool's threads
}

TEST(Sysparallel, BenchmarkReportNamesEveryWorker)
{
    Record r;
    t_sysparallel_task *t = sysparallel_task_new(&r, M(record_worker), 2);
    t->benchmark = 1;
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    EXPECT_GT(t->endtime, 0.0);
    EXPECT_GE(t->endtime, t->begintime);
    kivtest::ConsoleCapture console;
    sysparallel_task_benchprint(t);
    std::vector<std::string> lines = console.texts();
    // Title, a second line left unchecked here, worker count, total, one line for each of the two
    // workers and the average make seven.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "SYSPARALLEL BENCH");
    EXPECT_EQ(lines[2], "WORKER COUNT: 2");
    // rfind from position 0 can match only at the start of the line, so 0 means the line begins
    // with this label. The times after it vary and are not compared.
    EXPECT_EQ(lines[3].rfind("TOTAL TASK TIME:  ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("WORKER[0] TIME:  ", 0), 0u);
    EXPECT_EQ(lines[5].rfind("WORKER[1] TIME:  ", 0), 0u);
    EXPECT_EQ(lines[6].rfind("AVERAGE WORKER TIME: ", 0), 0u);
    object_free(t);
}

// The recorded times read back through the attribute layer as the doubles
// they are, on the task and on each worker; the other fields keep their types.
TEST(Sysparallel, TimesReadAsDoublesThroughAttributes)
{
    Record r;
    t_sysparallel_task *t = sysparallel_task_new(&r, M(record_worker), 2);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(object_attr_setlong(t, gensym("benchmark"), 1), 0);
    EXPECT_EQ(t->benchmark, 1);
    ASSERT_EQ(object_attr_setlong(t, gensym("iteration"), 7), 0);
    EXPECT_EQ(t->iteration, 7);
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(t, gensym("begintime")), t->begintime);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(t, gensym("endtime")), t->endtime);
    // Rules out that the comparisons above agree merely because both sides are zero.
    EXPECT_GT(object_attr_getfloat(t, gensym("endtime")), 0.0);
    for (long i = 0; i < 2; ++i) {
        t_sysparallel_worker *w = t->workers[i];
        EXPECT_EQ(object_attr_getlong(w, gensym("id")), i);
        EXPECT_DOUBLE_EQ(object_attr_getfloat(w, gensym("begintime")), w->begintime);
        EXPECT_DOUBLE_EQ(object_attr_getfloat(w, gensym("endtime")), w->endtime);
    }
    object_free(t);
}

}  // namespace
