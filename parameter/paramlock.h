// The lock of a parameter's value path. It is recursive, because the owner's
// reaction to a value output on this thread comes back into the parameter,
// and cheap to take when nobody else holds it, because every value change
// takes it: one compare-and-swap in, one exchange out, against the two calls
// and the owner bookkeeping of a recursive system mutex. A thread is known by
// the address of a thread-local byte; a thread that finds the lock held sleeps
// on the state word (a futex), so contention costs no spinning.
//
// Zeroed memory is a free lock: the parameter object is allocated zeroed.

#pragma once

#include <atomic>

struct t_param_lock {
    std::atomic<int> state;            // 0 free, 1 held, 2 held and waited for
    std::atomic<const void *> holder;  // the holding thread's tag, or null
    long depth;                        // read and written by the holder only
};

inline const void *param_lock_thread_tag()
{
    static thread_local char tag __attribute__((tls_model("initial-exec")));
    return &tag;
}

inline void param_lock_enter(t_param_lock *l)
{
    const void *me = param_lock_thread_tag();
    // Only this thread ever stores its own tag, so seeing it means this
    // thread holds the lock; any other value means it does not.
    if (l->holder.load(std::memory_order_relaxed) == me) {
        l->depth++;
        return;
    }
    int expected = 0;
    if (!l->state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
        // Marked as waited for, so that the holder's exit wakes a sleeper.
        while (l->state.exchange(2, std::memory_order_acquire) != 0)
            l->state.wait(2, std::memory_order_relaxed);
    }
    l->holder.store(me, std::memory_order_relaxed);
    l->depth = 1;
}

inline void param_lock_exit(t_param_lock *l)
{
    if (--l->depth > 0)
        return;
    l->holder.store(nullptr, std::memory_order_relaxed);
    if (l->state.exchange(0, std::memory_order_release) == 2)
        l->state.notify_one();
}
