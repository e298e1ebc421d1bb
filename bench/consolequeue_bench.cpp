// 100,000 posts from four threads into the console's post queue while the
// main thread drains it into rows, against the same posts through a plain
// mutex-protected ring drained the same way: what the queue's line assembly,
// object naming and scheduling cost per post.

#include "kiv/console.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;
constexpr int kPosts = 100000;

// Calls post from kThreads threads at once, so it must allow that; drain runs on the calling
// thread alone, again and again until the posters are done.
template <typename Post, typename Drain> void run_posters(Post post, Drain drain)
{
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Thread t takes every fourth index from t on: thread 1 posts 1, 5, 9 and so on,
            // 25,000 in all, and no index is posted twice.
            for (int i = t; i < kPosts; i += kThreads)
                post(i);
            // Counted down after the thread's last post, so zero means that every post has been
            // made.
            running.fetch_sub(1);
        });
    while (running.load() > 0)
        drain();
    for (auto &t : threads)
        t.join();
    // A line can arrive between the loop's last drain and the final count-down; this pass collects
    // it.
    drain();
}

}  // namespace

static void kivConsoleQueue(benchmark::State &state)
{
    console_open();
    console_drain();
    const std::string text = "value of the bench line";
    for (auto _ : state) {
        run_posters([&](int) { object_poststring(nullptr, CONSOLE_POST, 7, text.c_str()); },
                    [] { console_drain(); });
        console_drain();
        console_clearrows();
    }
    state.SetItemsProcessed(state.iterations() * kPosts);
}
// Measured by wall time, because the posters' CPU time is spent on threads other than the one
// being timed.
BENCHMARK(kivConsoleQueue)->Name("kiv:consolequeue/100000posts4threads")->UseRealTime();

static void baseConsoleQueue(benchmark::State &state)
{
    struct Ring {
        std::mutex mutex;
        std::deque<std::string> pending;
        std::vector<std::string> rows;
    } ring;
    const std::string text = "value of the bench line";
    for (auto _ : state) {
        run_posters(
            [&](int) {
                // Copied before the lock is taken, so a poster holds the mutex just for the check
                // and the move.
                std::string copy = text;
                std::lock_guard<std::mutex> lock(ring.mutex);
                // With 10,000 lines already pending the post is dropped.
                if (ring.pending.size() < 10000)
                    ring.pending.push_back(std::move(copy));
            },
            [&] {
                std::lock_guard<std::mutex> lock(ring.mutex);
                while (!ring.pending.empty()) {
                    ring.rows.push_back(std::move(ring.pending.front()));
                    ring.pending.pop_front();
                }
            });
        ring.rows.clear();
    }
    state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(baseConsoleQueue)->Name("base:consolequeue/100000posts4threads")->UseRealTime();
