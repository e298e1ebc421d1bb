// Kernel-internal part of the message debugger: what the send operations
// test on every send. The exported layer is include/kiv/msgstack.h.

#pragma once

#include "kiv/msgstack.h"

#include <atomic>

// Tracing on (trace_enable); read on every send, so kept in one word.
extern std::atomic<int> g_msg_trace;

// The trace-wait flag, cleared by every switch of tracing (trace_enable);
// nothing in the kernel raises it yet.
extern std::atomic<int> g_msg_tracewait;

inline bool msg_debug_tracing()
{
    return __builtin_expect(g_msg_trace.load(std::memory_order_relaxed) != 0, 0);
}

// A hold is running or an abort was asked: traced sends send nothing.
bool msg_debug_holdingorabort();
bool msg_debug_abortasked();
void msg_debug_clearabort();
