// Clocks through the scheduler against an ordered multimap keyed by fire time
// (which keeps equal times first in, first out, as the clock list does): set N
// clocks at random times, set each again at another random time, then fire
// them all through the poll (20 per poll). Sizes 1,000 to 1,000,000; at random
// times a set searches the list's index, in time order it goes to the end at
// once.

#include "kiv/clock.h"
#include "kiv/systimer.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

namespace {

constexpr double kBase = 1e10;  // beyond the timer thread's reach

template <typename Fn> method as_method(Fn fn) { return (method)(void (*)(void))fn; }

long g_fired = 0;
void count_fired(void *) { ++g_fired; }

// The times of one pass (1 or 2): random within 0..n, or in order, each set
// after every clock already set, as a repeating clock is re-armed (the second
// pass then moves the earliest clock to the end each time).
std::vector<double> clock_times(long n, unsigned pass, bool in_order)
{
    std::mt19937_64 rng(pass);
    std::uniform_real_distribution<double> dist(0.0, (double)n);
    std::vector<double> times((size_t)n);
    for (long i = 0; i < n; ++i)
        times[(size_t)i] = in_order ? (double)((pass - 1) * n + i) + 0.5 : dist(rng);
    return times;
}

std::vector<t_clock *> make_clocks(long n)
{
    std::vector<t_clock *> clocks((size_t)n);
    for (t_clock *&c : clocks)
        c = clock_new(nullptr, as_method(count_fired));
    return clocks;
}

// Fires every clock set through main-thread polls (20 a poll).
void fire_all(long n)
{
    double now = kBase + 2.0 * (double)n;
    while (g_fired < n)
        sched_takepoll(1, &now);
}

// Leaves the scheduler's time where the system timer is and frees the clocks.
void free_clocks(std::vector<t_clock *> &clocks)
{
    double now = systimer_gettime();
    sched_takepoll(1, &now);
    for (t_clock *c : clocks)
        clock_free(c);
}

void kivClockCycle(benchmark::State &state)
{
    long n = state.range(0);
    bool in_order = state.range(1) != 0;
    std::vector<double> first = clock_times(n, 1, in_order), second = clock_times(n, 2, in_order);
    std::vector<t_clock *> clocks = make_clocks(n);
    for (auto _ : state) {
        g_fired = 0;
        for (long i = 0; i < n; ++i)
            clock_fset(clocks[(size_t)i], kBase + first[(size_t)i]);
        for (long i = 0; i < n; ++i)
            clock_fset(clocks[(size_t)i], kBase + second[(size_t)i]);
        fire_all(n);
    }
    free_clocks(clocks);
    state.SetItemsProcessed(state.iterations() * n);
}

// The same work on a multimap: insertion goes after equal keys, a re-set is
// an erase and an insert, firing takes the first entry 20 at a time.
void baseClockCycle(benchmark::State &state)
{
    long n = state.range(0);
    bool in_order = state.range(1) != 0;
    std::vector<double> first = clock_times(n, 1, in_order), second = clock_times(n, 2, in_order);
    struct Entry {
        std::multimap<double, Entry *>::iterator at;
        bool set = false;
    };
    std::vector<Entry> entries((size_t)n);
    for (auto _ : state) {
        std::multimap<double, Entry *> list;
        long fired = 0;
        auto set = [&](Entry &e, double t) {
            if (e.set)
                list.erase(e.at);
            e.at = list.emplace(kBase + t, &e);
            e.set = true;
        };
        for (long i = 0; i < n; ++i)
            set(entries[(size_t)i], first[(size_t)i]);
        for (long i = 0; i < n; ++i)
            set(entries[(size_t)i], second[(size_t)i]);
        double now = kBase + 2.0 * (double)n;
        while (!list.empty()) {
            for (int k = 0; k < 20 && !list.empty() && list.begin()->first <= now; ++k) {
                Entry *e = list.begin()->second;
                list.erase(list.begin());
                e->set = false;
                ++fired;
            }
        }
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Firing alone: the clocks are set (in order, untimed) and then fired
// through main-thread polls of 20; the baseline takes the multimap's first
// entries 20 at a time.
void kivClockFire(benchmark::State &state)
{
    long n = state.range(0);
    std::vector<t_clock *> clocks = make_clocks(n);
    for (auto _ : state) {
        state.PauseTiming();
        g_fired = 0;
        for (long i = 0; i < n; ++i)
            clock_fset(clocks[(size_t)i], kBase + (double)i);
        state.ResumeTiming();
        fire_all(n);
    }
    free_clocks(clocks);
    state.SetItemsProcessed(state.iterations() * n);
}

void baseClockFire(benchmark::State &state)
{
    long n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        std::multimap<double, long> list;
        for (long i = 0; i < n; ++i)
            list.emplace(kBase + (double)i, i);
        state.ResumeTiming();
        long fired = 0;
        while (!list.empty())
            for (int k = 0; k < 20 && !list.empty(); k++) {
                list.erase(list.begin());
                ++fired;
            }
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(kivClockFire)
    ->Name("kiv:clock_fire")
    ->ArgName("n")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(baseClockFire)
    ->Name("base:clock_fire")
    ->ArgName("n")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(kivClockCycle)
    ->Name("kiv:clock_set_reset_fire")
    ->ArgNames({"n", "in_order"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(kivClockCycle)
    ->Name("kiv:clock_set_reset_fire")
    ->ArgNames({"n", "in_order"})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(kivClockCycle)
    ->Name("kiv:clock_set_reset_fire")
    ->ArgNames({"n", "in_order"})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(baseClockCycle)
    ->Name("base:clock_set_reset_fire")
    ->ArgNames({"n", "in_order"})
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
