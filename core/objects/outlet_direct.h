// Direct sends: an object that sends one type out of a typed outlet keeps
// the outlet's resolved receiver and method in its own record, beside the
// fields its method reads anyway, so that a hop of a chain loads the next
// receiver from the sender's own line (what a plain function pointer costs)
// instead of from the outlet record a load further on. The kernel keeps the
// copy equal to the outlet's typed cache words, or empty, whenever they
// change; a send through it takes the outlet's own guards, and any case they
// refuse goes through the outlet as before. Used by the box classes whose
// sends make chains (the operators).

#pragma once

#include "core/objects/callcast.h"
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

// Whether a send made now may call its receiver at once: no slow path is
// asked for, the stack has room, and a send is running beneath (the
// outermost send marks itself, which the outlet's own way does).
inline bool outlet_direct_clear()
{
    using namespace outlet_parts;
    const uintptr_t sp = stack_position();
    return KIV_LIKELY(s_outlet_insideoverflow.load(std::memory_order_relaxed) == 0) &&
           KIV_LIKELY(sp > t_send.stack_limit) && KIV_LIKELY(sp <= t_send.outer_sp);
}

// The sends through the copy. The call is kept a call (never a jump), so
// that each hop takes stack as any send does and a loop of boxes still
// meets the stack guard instead of turning forever.
inline void outlet_direct_int(outlet *x, const outlet_direct *d, int64_t v)
{
    method fn = d->fn;
    if (KIV_LIKELY(fn != nullptr) && outlet_direct_clear()) {
        as_fn<void *(*)(object *, int64_t)>(fn)(d->receiver, v);
        asm volatile("" ::: "memory");
        return;
    }
    outlet_int(x, v);
}

inline void outlet_direct_float(outlet *x, const outlet_direct *d, double v)
{
    method fn = d->fn;
    if (KIV_LIKELY(fn != nullptr) && outlet_direct_clear()) {
        as_fn<void *(*)(object *, double)>(fn)(d->receiver, v);
        asm volatile("" ::: "memory");
        return;
    }
    outlet_float(x, v);
}
