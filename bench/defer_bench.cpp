// Deferred calls from four threads to the main thread against a plain
// mutex-guarded deque of std::function drained the same way: the main thread
// services its queue until every call has arrived. Counters: calls per second
// over the whole run, and the median and 99th percentile of the time from the
// call to its run on the main thread (µs); a second pair keeps one call in
// flight at a time.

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
void received(void *, symbol *, short, atom *argv)
{
    g_latency.push_back(systimer_gettime() - atom_getfloat(argv));
}

void report(benchmark::State &state, std::vector<double> &latency, double seconds)
{
    std::sort(latency.begin(), latency.end());
    state.counters["calls_per_s"] = (double)latency.size() / seconds;
    state.counters["median_us"] = latency[latency.size() / 2] * 1000.0;
    state.counters["p99_us"] = latency[latency.size() * 99 / 100] * 1000.0;
}

// The baseline's queue: calls pushed under a mutex, run one at a time on the
// main thread with the mutex released.
struct BaseQueue {
    std::mutex lock;
    std::deque<std::function<void()>> calls;

    template <typename Fn> void push(Fn fn)
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.emplace_back(std::move(fn));
    }

    bool run_one()
    {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (calls.empty())
                return false;
            call = std::move(calls.front());
            calls.pop_front();
        }
        call();
        return true;
    }
};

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
        BaseQueue queue;
        std::vector<double> latency;
        latency.reserve(kThreads * kEach);
        double start = systimer_gettime();
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([&] {
                for (int i = 0; i < kEach; ++i) {
                    double sent = systimer_gettime();
                    queue.push([&latency, sent] { latency.push_back(systimer_gettime() - sent); });
                }
            });
        // Ten per turn, as the kernel's queue service does.
        while (latency.size() < (size_t)(kThreads * kEach))
            for (int k = 0; k < 10 && queue.run_one(); ++k) {
            }
        for (std::thread &p : producers)
            p.join();
        report(state, latency, (systimer_gettime() - start) / 1000.0);
    }
}

// One call in flight at a time: a thread defers a call, waits until the main
// thread has run it, then sends the next. Gives the latency of a call that
// does not queue behind others (the four-thread run measures a backlog).
constexpr int kSingle = 20000;

std::atomic<int> g_arrived{0};
void arrived(void *, symbol *, short, atom *argv)
{
    g_latency.push_back(systimer_gettime() - atom_getfloat(argv));
    g_arrived.fetch_add(1, std::memory_order_release);
}

void kivDeferSingle(benchmark::State &state)
{
    for (auto _ : state) {
        g_latency.clear();
        g_latency.reserve(kSingle);
        g_arrived = 0;
        double start = systimer_gettime();
        std::thread producer([] {
            for (int i = 0; i < kSingle; ++i) {
                atom a;
                atom_setfloat(&a, systimer_gettime());
                defer(nullptr, as_method(arrived), nullptr, 1, &a);
                while (g_arrived.load(std::memory_order_acquire) <= i) {
                }
            }
        });
        while (g_arrived.load(std::memory_order_acquire) < kSingle)
            sched_dequeue();
        producer.join();
        report(state, g_latency, (systimer_gettime() - start) / 1000.0);
    }
}

void baseDeferSingle(benchmark::State &state)
{
    for (auto _ : state) {
        BaseQueue queue;
        std::vector<double> latency;
        latency.reserve(kSingle);
        std::atomic<int> done{0};
        double start = systimer_gettime();
        std::thread producer([&] {
            for (int i = 0; i < kSingle; ++i) {
                double sent = systimer_gettime();
                queue.push([&latency, &done, sent] {
                    latency.push_back(systimer_gettime() - sent);
                    done.fetch_add(1, std::memory_order_release);
                });
                while (done.load(std::memory_order_acquire) <= i) {
                }
            }
        });
        while (done.load(std::memory_order_acquire) < kSingle)
            queue.run_one();
        producer.join();
        report(state, latency, (systimer_gettime() - start) / 1000.0);
    }
}

}  // namespace

BENCHMARK(kivDeferSingle)
    ->Name("kiv:defer_one_in_flight")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(baseDeferSingle)
    ->Name("base:defer_one_in_flight")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(kivDefer)
    ->Name("kiv:defer_4_threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(baseDefer)
    ->Name("base:defer_4_threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
