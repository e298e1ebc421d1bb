// One parallel job on the worker pool (threads made once, woken per run)
// against starting and joining the same number of std::threads for each job,
// with 2, 4 and 8 workers that each add up a small slice of numbers.

#include "kiv/sysparallel.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<long> g_sink{0};

void add_slice(long index)
{
    long sum = 0;
    for (long i = 0; i < 1000; i++)
        sum += i ^ index;
    g_sink.fetch_add(sum, std::memory_order_relaxed);
}

void worker(t_sysparallel_worker *w) { add_slice(w->id); }

void kivExecute(benchmark::State &state)
{
    t_sysparallel_task *task =
        sysparallel_task_new(nullptr, (method)(void (*)(void))worker, state.range(0));
    for (auto _ : state)
        sysparallel_task_execute(task);
    object_free(task);
}

void baseExecute(benchmark::State &state)
{
    long n = state.range(0);
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (long i = 0; i < n - 1; i++)
            threads.emplace_back(add_slice, i);
        add_slice(n - 1);
        for (std::thread &t : threads)
            t.join();
    }
}

}  // namespace

BENCHMARK(kivExecute)->Name("kiv:sysparallel_execute")->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(baseExecute)->Name("base:sysparallel_execute")->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
