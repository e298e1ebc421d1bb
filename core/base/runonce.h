// A run-once for paths that ask on every message (the inlet class, made on
// first use, which the list handler asks for): once done, asking costs one
// acquire load. libstdc++'s
// std::call_once stores two thread-local pointers on every call, done or not,
// which a message path that asks per message cannot afford. Any thread.

#pragma once

#include <atomic>
#include <mutex>

class run_once
{
public:
    template <typename F> void operator()(F &&f)
    {
        if (__builtin_expect(done.load(std::memory_order_acquire), 1))
            return;
        std::call_once(flag, [&] {
            f();
            done.store(true, std::memory_order_release);
        });
    }

private:
    std::atomic<bool> done{false};
    std::once_flag flag;
};
