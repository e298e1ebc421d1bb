// The flag behind quitrequest.h: one atomic, set once. The program's shell
// keeps SIGINT and SIGTERM blocked in every thread and reads them from a
// descriptor in the message loop, so a signal that comes while the main
// thread is busy waits there; long work that asks meanwhile finds it
// waiting and takes it as raised.

#include "core/base/quitrequest.h"

#include <atomic>
#include <csignal>
#include <ctime>

namespace {

std::atomic<bool> g_quit_requested{false};
std::atomic<bool> g_signals_held{false};

// A step of long work may be short: the waiting signals are asked for at
// most once every couple of milliseconds on each thread.
constexpr long long kPendingLookNs = 2'000'000;

bool quit_signal_waiting()
{
    thread_local long long next_look = 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const long long ns = (long long)now.tv_sec * 1'000'000'000LL + now.tv_nsec;
    if (ns < next_look)
        return false;
    next_look = ns + kPendingLookNs;
    sigset_t waiting;
    if (sigpending(&waiting) != 0)
        return false;
    return sigismember(&waiting, SIGINT) == 1 || sigismember(&waiting, SIGTERM) == 1;
}

}  // namespace

void quitrequest_raise(void) { g_quit_requested.store(true); }

void quitrequest_holdsignals(void) { g_signals_held.store(true); }

bool quitrequest_pending(void)
{
    if (g_quit_requested.load())
        return true;
    if (!g_signals_held.load(std::memory_order_relaxed) || !quit_signal_waiting())
        return false;
    g_quit_requested.store(true);
    return true;
}
