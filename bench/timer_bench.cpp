// Timer-thread accuracy in overdrive: one clock re-armed from its own task
// 1,000 times, 1 to 20 ms apart, and the lateness of each run against its
// fire time on the system timer; the baseline is a plain thread sleeping until
// the same deadlines with std::this_thread::sleep_until. Each runs idle and
// with every core busy spinning. Counters: median and 99th percentile of the
// lateness (ms). At normal priority (no SCHED_FIFO privilege) the busy figures
// show what the kernel's scheduler gives an ordinary thread.

#include "kiv/clock.h"
#include "kiv/systimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kRuns = 1000;

template <typename Fn> method as_method(Fn fn) { return (method)(void (*)(void))fn; }

std::vector<double> delays(void)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(1.0, 20.0);
    std::vector<double> out(kRuns);
    for (double &d : out)
        d = dist(rng);
    return out;
}

// Every core spinning while it lives.
struct Load {
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
    explicit Load(bool on)
    {
        if (!on)
            return;
        for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i)
            spinners.emplace_back([this] {
                volatile unsigned long x = 0;
                while (!stop.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
    ~Load()
    {
        stop = true;
        for (std::thread &t : spinners)
            t.join();
    }
};

void report(benchmark::State &state, std::vector<double> &late)
{
    std::sort(late.begin(), late.end());
    state.counters["median_ms"] = late[late.size() / 2];
    state.counters["p99_ms"] = late[late.size() * 99 / 100];
}

struct Chain {
    t_clock *clock = nullptr;
    std::vector<double> delays;
    std::vector<double> late;
    double fire = 0;
    std::atomic<bool> done{false};
};

void chain_step(Chain *c)
{
    c->late.push_back(systimer_gettime() - c->fire);
    if (c->late.size() == c->delays.size()) {
        c->done = true;
        return;
    }
    double now = clock_gettime_ms();  // the logical time of this run
    double d = c->delays[c->late.size()];
    c->fire = now + d;
    clock_fdelay(c->clock, d);
}

void kivTimer(benchmark::State &state)
{
    long before = sched_getoverdrive();
    sched_setoverdrive(1);
    for (auto _ : state) {
        Load load(state.range(0) != 0);
        Chain c;
        c.delays = delays();
        c.late.reserve(kRuns);
        c.clock = clock_new(&c, as_method(chain_step));
        double now = 0;
        scheduler_gettime(scheduler_getglobal(), &now);
        c.fire = now + c.delays[0];
        clock_fdelay(c.clock, c.delays[0]);
        while (!c.done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        clock_free(c.clock);
        report(state, c.late);
    }
    sched_setoverdrive(before);
}

void baseTimer(benchmark::State &state)
{
    for (auto _ : state) {
        Load load(state.range(0) != 0);
        std::vector<double> d = delays(), late;
        late.reserve(kRuns);
        std::thread sleeper([&] {
            using clock = std::chrono::steady_clock;
            auto target = clock::now();
            for (double ms : d) {
                target += std::chrono::duration_cast<clock::duration>(
                    std::chrono::duration<double, std::milli>(ms));
                std::this_thread::sleep_until(target);
                late.push_back(
                    std::chrono::duration<double, std::milli>(clock::now() - target).count());
            }
        });
        sleeper.join();
        report(state, late);
    }
}

}  // namespace

BENCHMARK(kivTimer)
    ->Name("kiv:timer_lateness")
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(baseTimer)
    ->Name("base:timer_lateness")
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
