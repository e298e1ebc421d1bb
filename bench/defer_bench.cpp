// Deferred calls from four threads to the main thread against a plain
// mutex-guarded deque of std::function drained the same way: the main thread
// services its queue until every call has arrived. Counters: calls per second
// over the whole run, and the median and 99th percentile of the time from the
// call to its run on the main thread (µs).

#include "kiv/atom.h"
#include "kiv/defer.h"
#include "kiv/systimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;
constexpr int kEach = 25000;

template <typename Fn> method as_method(Fn fn) { return (method)(void (*)(void))fn; }

std::vector<double> g_latency;
void received(void *, symbol *, short, atom *argv) { g_latency.push_back(systimer_gettime() - atom_getfloat(argv)); }

void report(benchmark::State &state, std::vector<double> &latency, double seconds)
{
    std::sort(latency.begin(), latency.end());
    state.counters["calls_per_s"] = (double)latency.size() / seconds;
    state.counters["median_us"] = latency[latency.size() / 2] * 1000.0;
    state.counters["p99_us"] = latency[latency.size() * 99 / 100] * 1000.0;
}

void kivDefer(benchmark::State &state)
{
    long throttle = 0;
    sched_setqueuethrottle(-1, &throttle);
    for (auto _ : state) {
        g_latency.clear();
        g_latency.reserve(kThreads * kEach);
        double start = systimer_gettime();
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([] {
                for (int i = 0; i < kEach; ++i) {
                    atom a;
                    atom_setfloat(&a, systimer_gettime());
                    defer(nullptr, as_method(received), nullptr, 1, &a);
                }
            });
        while (g_latency.size() < (size_t)(kThreads * kEach))
            sched_dequeue();
        for (std::thread &p : producers)
            p.join();
        report(state, g_latency, (systimer_gettime() - start) / 1000.0);
    }
}

void baseDefer(benchmark::State &state)
{
    for (auto _ : state) {
        std::mutex lock;
        std::deque<std::function<void()>> queue;
        std::vector<double> latency;
        latency.reserve(kThreads * kEach);
        double start = systimer_gettime();
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([&] {
                for (int i = 0; i < kEach; ++i) {
                    double sent = systimer_gettime();
                    std::lock_guard<std::mutex> guard(lock);
                    queue.emplace_back([&latency, sent] { latency.push_back(systimer_gettime() - sent); });
                }
            });
        // Ten per turn, as the kernel's queue service does.
        while (latency.size() < (size_t)(kThreads * kEach)) {
            for (int k = 0; k < 10; ++k) {
                std::function<void()> call;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (queue.empty())
                        break;
                    call = std::move(queue.front());
                    queue.pop_front();
                }
                call();
            }
        }
        for (std::thread &p : producers)
            p.join();
        report(state, latency, (systimer_gettime() - start) / 1000.0);
    }
}

}  // namespace

BENCHMARK(kivDefer)->Name("kiv:defer_4_threads")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(baseDefer)->Name("base:defer_4_threads")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
