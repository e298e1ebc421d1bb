// Direct sends: an object that sends one type out of a typed outlet keeps
// the outlet's resolved receiver and method in its own record, beside the
// fields its method reads anyway, so that a hop of a chain loads the next
// receiver from the sender's own line (what a plain function pointer costs)
// instead of from the outlet record a load further on. The kernel keeps the
// copy equal to the outlet's typed cache words, or empty, whenever they
// change; a send through it takes the outlet's own guards, and any case they
// refuse goes through the outlet as before. Used by the box classes whose
// sends make chains (the operators, the triggers of bangs).

#pragma once

#include "core/internal/callcast.h"
#include "core/objects/sendguard.h"
#include "core/objects/outlet.h"

// The copy, kept in the owner's record: fn null means "send through the
// outlet".
struct outlet_direct {
    object *receiver;
    method fn;
};

// From now on keeps *d, which lies in the record of x's owner (within its
// first 64 KB), equal to the outlet's typed cache; false, and nothing kept,
// when d lies elsewhere.
bool outlet_direct_keep(outlet *x, outlet_direct *d);

// A send through the copy is made as a jump where the compiler allows one
// (an optimised build): the sender has nothing left to do, so the receiver
// takes over its frame and a chain of boxes runs in the first box's stack
// instead of one frame deeper per hop, whose returns were most of a long
// chain's time. So that a loop of boxes still meets the stack guard rather
// than turning forever, every kDirectJumps-th hop is made as a call, which
// keeps its frame: the stack grows with a loop, a frame per run of jumps. The
// count is the thread's; a run cut short by an ordinary send only makes the
// next call come sooner.
constexpr uint32_t kDirectJumps = 64;

// Whether a send made now may call its receiver at once as far as the stack
// tells: it has room, and a send is running beneath (the outermost send marks
// itself, which the outlet's own way does). Once it holds in a frame it holds
// for every later send from that frame: the limit is measured once per
// thread, and the mark of the send running beneath stands until it returns.
inline bool outlet_direct_stack_clear()
{
    using namespace outlet_parts;
    const uintptr_t sp = stack_position();
    return KIV_LIKELY(sp > t_send.stack_limit) && KIV_LIKELY(sp <= t_send.outer_sp);
}

// A send of args through the copy, when the copy may be used; false, and
// nothing sent, else. A sender's last send (Tail) is the one the compiler
// may make a jump, so it alone keeps the count. A sender that asked
// outlet_direct_stack_clear in its frame (StackClear) has only the slow-path
// count left to read.
template <bool Tail, bool StackClear, typename... Args>
__attribute__((always_inline)) inline bool outlet_direct_call(const outlet_direct *d, Args... args)
{
    using namespace outlet_parts;
    method fn = d->fn;
    if (KIV_UNLIKELY(fn == nullptr) ||
        KIV_UNLIKELY(s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0))
        return false;
    const uintptr_t sp = stack_position();
    if (!StackClear && KIV_UNLIKELY(sp <= t_send.stack_limit))
        return false;
    // The copy of an outlet with no cord names no receiver: the send ends
    // here with no call, as the outlet's own end of a chain ends it under the
    // same guards.
    if (d->receiver == nullptr)
        return true;
    // The receiver is called at once only above a send that marked itself.
    if (!StackClear && KIV_UNLIKELY(sp > t_send.outer_sp))
        return false;
    auto receive = as_fn<void *(*)(object *, Args...)>(fn);
    if (!Tail) {
        receive(d->receiver, args...);
        return true;
    }
    if (KIV_LIKELY(t_send.jumps < kDirectJumps)) {
        t_send.jumps++;
        receive(d->receiver, args...);
        return true;
    }
    t_send.jumps = 0;
    receive(d->receiver, args...);
    asm volatile("" ::: "memory");
    return true;
}

template <typename Value>
inline void outlet_direct_value(outlet *x, const outlet_direct *d, Value v,
                                void *(*through_outlet)(outlet *, Value))
{
    if (!outlet_direct_call<true, false>(d, v))
        through_outlet(x, v);
}

// A bang through the copy; Tail and StackClear as for outlet_direct_call.
template <bool Tail, bool StackClear = false>
inline void outlet_direct_bang(outlet *x, const outlet_direct *d)
{
    if (!outlet_direct_call<Tail, StackClear>(d))
        outlet_bang(x);
}

inline void outlet_direct_int(outlet *x, const outlet_direct *d, int64_t v)
{
    outlet_direct_value<int64_t>(x, d, v, outlet_int);
}

inline void outlet_direct_float(outlet *x, const outlet_direct *d, double v)
{
    outlet_direct_value<double>(x, d, v, outlet_float);
}
