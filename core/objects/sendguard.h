// The per-thread state every send tests before it calls a receiver: the
// thread's send record (stack limit, outermost send, overflow) and the
// process-wide count that sends the send family its slow way. Shared by the
// outlet files and by the direct sends objects make (outlet_direct.h).
// Nothing here takes a lock.

#pragma once

#include "core/base/systhread.h"  // KIV_TLS_IE
#include "kiv/object.h"

#include <atomic>
#include <cstdint>

namespace outlet_parts {

struct send_walk;

constexpr uintptr_t kLimitUnset = UINTPTR_MAX;

// The thread's outermost running send is told apart by its stack position,
// not by a count of the sends under way: the stack grows down, so a send
// standing above outer_sp has no send below it in the stack, and a hop
// between two sends reads a word and compares, instead of changing a count
// each chained send then waits for.
struct send_record {
    uintptr_t stack_limit;  // kLimitUnset until the thread's first send
    uintptr_t outer_sp;     // the outermost running send's stack position; 0: none runs
    object *overflow_owner;
    bool overflow;
    send_walk *walks;
    uint32_t jumps;  // direct sends made as jumps since the last one made as a call
};

extern constinit thread_local send_record t_send KIV_TLS_IE;

// Threads unwinding from an overflow, top patchers whose outlets are
// disabled, and one share while tracing is on: non-zero sends the send
// family its slow way. Hidden, as it is defined, so that a send reads it
// at its address rather than through the global offset table.
extern std::atomic<int32_t> s_outlet_insideoverflow __attribute__((visibility("hidden")));

inline uintptr_t stack_position()
{
#if defined(__x86_64__)
    uintptr_t sp;
    asm volatile("mov %%rsp, %0" : "=r"(sp));
    return sp;
#else
    return (uintptr_t)__builtin_frame_address(0);
#endif
}

}  // namespace outlet_parts
