// The send machinery the outlet files share: the per-thread send record,
// the overflow guard, the walk over an outlet's connections and the traced
// walk. Used by outlet.cpp (records), outlet_send.cpp (the send family) and
// outlet_monitor.cpp (monitors and grab). Nothing here takes a lock.

#pragma once

#include "core/values/atom.h"
#include "core/objects/outlet.h"
#include "core/objects/sendguard.h"

#include "core/internal/layerhooks.h"
#include "core/objects/class.h"
#include "core/objects/msgstack.h"
#include "core/objects/obex.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "core/objects/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"

#include "kiv/patcher.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

namespace outlet_parts {

using namespace connection_calls;

// Symbols of the send path, set once when the outlet class is made (no
// outlet, hence no send, exists before).
struct send_symbols {
    symbol *bang, *int_, *float_, *list, *anything, *fixfix, *checkin, *monitor, *patcher, *box,
        *jpatcher, *freelines, *userconnect, *errordismissed, *nobox;
};
extern send_symbols g_send_syms;

// Makes the outlet and connection classes once.
void classes_enforce();
// The outlet records' class (null until the first outlet is made).
extern kivclass *g_outlet_class;

// ---- The per-thread send record ----

// One running send: the outlet it walks and the connection it visits next.
// Removing a connection or freeing the outlet on this thread fixes up every
// walk of the thread, so a send never reads a freed record.
struct send_walk {
    send_walk *up;
    outlet *x;
    dll *next;
};

// The owner an inlet or outlet record stands for; the object itself else.
object *record_owner(object *x);

bool outlets_blocked(object *owner);
// Whether a send is refused because a stack overflow is being unwound on
// this thread or the owner's outlets are blocked; asked only while an
// overflow is pending somewhere.
bool send_blocked(outlet *x, send_record &t);
// The stack position is at or below the limit: either the limit is not
// known yet, or the thread is about to run out of stack.
bool stack_check_slow(outlet *x, send_record &t);

// Whether no send runs on this thread.
inline bool send_idle(const send_record &t) { return t.outer_sp == 0; }

// The outermost send's end, for a caller that keeps nothing across its call.
void outer_send_leave();

// The mark of a send known to be the thread's outermost, sp being its stack
// position: nothing has to be kept across the call to tell it apart, so a
// send that makes it needs no saved register.
class outer_send_mark
{
public:
    explicit outer_send_mark(uintptr_t sp) { t_send.outer_sp = sp; }
    ~outer_send_mark() { outer_send_leave(); }
    outer_send_mark(const outer_send_mark &) = delete;
    outer_send_mark &operator=(const outer_send_mark &) = delete;
};

// Begins and ends one send on this thread. While it lives the walk is
// registered with the thread, so removals can fix it up; the destructor also
// runs when an exception crosses the send.
class send_scope
{
public:
    explicit send_scope(outlet *x) : t(t_send), mark(stack_position())
    {
        walk.up = t.walks;
        walk.x = x;
        walk.next = nullptr;
        t.walks = &walk;
    }
    ~send_scope() { t.walks = walk.up; }
    send_scope(const send_scope &) = delete;
    send_scope &operator=(const send_scope &) = delete;

    send_record &t;
    send_walk walk;

private:
    send_mark mark;
};

// Whether a send may start: no pending overflow refuses it and the thread
// has stack left. The stack test is one compare against the thread's limit.
inline bool send_may_start(outlet *x)
{
    if (KIV_UNLIKELY(s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0) &&
        send_blocked(x, t_send))
        return false;
    return KIV_LIKELY(stack_position() > t_send.stack_limit) || stack_check_slow(x, t_send);
}

// Whether an enclosing send must leave its loop after a call: its outlet was
// freed, an overflow is being unwound, or the owner's outlets are blocked.
inline bool send_must_stop(send_scope &s)
{
    if (KIV_LIKELY(s_outlet_insideoverflow.load(std::memory_order_relaxed) == 0))
        return !s.walk.x;
    return !s.walk.x || s.t.overflow || outlets_blocked(s.walk.x->owner);
}

// Calls deliver for one connection. A deliver that takes a second argument
// is told at compile time whether it must look at the slow-path count
// itself (Careful) or whether the walk has just read it as zero.
template <bool Careful, typename Deliver> inline void deliver_to(Deliver &deliver, dll *c)
{
    if constexpr (std::is_invocable_v<Deliver &, dll *, std::bool_constant<Careful>>)
        deliver(c, std::bool_constant<Careful>{});
    else
        deliver(c);
}

// Whether c is still one of the outlet's connections (a hold in the
// debugger runs the event loop, which may have removed it).
bool still_connected(outlet *x, dll *c);

// A send while the message debugger traces this thread: the send records
// itself on the thread's message stack and lets the debugger see (and hold)
// each connection before it is served. While a hold runs nothing is sent;
// while an abort is asked every send unwinds at once, popping its node. A
// fan-out records itself but neither shows its connections to the debugger
// nor stops for a pending overflow.
template <bool Fanout = false, typename Deliver>
__attribute__((noinline)) void *send_walk_traced(outlet *x, symbol *selector, long count,
                                                 atom *atoms, Deliver deliver)
{
    send_record &t = t_send;
    if (s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0 && send_blocked(x, t))
        return nullptr;
    t_msg_stack *stack = msg_stack_current();
    if (msg_debug_holdingorabort()) {
        if (send_idle(t) && t.overflow)
            overflow_finish(t);
        if (!msg_debug_abortasked())
            return nullptr;
        if (send_idle(t))
            msg_debug_clearabort();
        message_debug_abort_pop_check(stack, x);
        return nullptr;
    }
    message_debug_push_outlet(stack, x, selector, count, atoms);
    if (!(stack_position() > t.stack_limit) && !stack_check_slow(x, t)) {
        msg_stack_obliterate(stack);
        return nullptr;
    }
    {
        send_scope s(x);
        for (dll *c = x->connections; c && s.walk.x; c = s.walk.next) {
            s.walk.next = c->next;
            if (!Fanout) {
                message_debug_outlet_target(stack, x, c);
                if (msg_debug_abortasked())
                    break;
                if (!still_connected(s.walk.x, c))
                    continue;
            }
            deliver_to<true>(deliver, c);
            if (!Fanout && KIV_UNLIKELY(send_must_stop(s)))
                break;
        }
    }
    message_debug_pop_outlet(stack, x);
    return (void *)1;
}

// Whether this send takes part in tracing: tracing is on, and this is the
// main thread or no other thread can run messages.
inline bool send_traced()
{
    return KIV_UNLIKELY(msg_debug_tracing()) &&
           (systhread_ismainthread() || !layer_threads_possible());
}

// The messages sends record for the debugger, made only while tracing.
inline auto recorded(symbol *selector, long count, atom *atoms)
{
    return [=](auto f) { return f(selector, count, atoms); };
}

// The shared walk: calls deliver(connection) for each connection, newest
// first. Returns 1 when the connections were walked, 0 when blocked.
// message(f) calls f with the message the send records for the debugger;
// it runs only while tracing is on.
template <typename Message, typename Deliver>
inline void *send_walk_all(outlet *x, Message message, Deliver deliver)
{
    // Tracing holds a share of the slow-path count, so an untraced send
    // tests one word for both.
    if (KIV_UNLIKELY(s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0)) {
        if (send_traced())
            return message([x, &deliver](symbol *selector, long count, atom *atoms) {
                return send_walk_traced(x, selector, count, atoms, deliver);
            });
        if (send_blocked(x, t_send))
            return nullptr;
    }
    if (KIV_UNLIKELY(stack_position() <= t_send.stack_limit) && !stack_check_slow(x, t_send))
        return nullptr;
    // An outlet nothing is connected to (the end of a chain) answers as a
    // walk of no connections would, without registering one.
    if (!x->connections)
        return (void *)1;
    send_scope s(x);
    // While the slow-path count reads zero after each call, the next
    // connection is delivered knowing it (nothing runs in between); once it
    // does not, the rest of the walk is delivered with care.
    dll *c = x->connections;
    for (; c; c = s.walk.next) {
        s.walk.next = c->next;
        deliver_to<false>(deliver, c);
        if (KIV_UNLIKELY(s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0))
            break;
        if (KIV_UNLIKELY(!s.walk.x))
            return (void *)1;
    }
    if (!c || send_must_stop(s))
        return (void *)1;
    for (c = s.walk.next; c; c = s.walk.next) {
        s.walk.next = c->next;
        deliver_to<true>(deliver, c);
        if (KIV_UNLIKELY(send_must_stop(s)))
            break;
    }
    return (void *)1;
}

// Tells the connection's "monitor" watcher about the message it carries.
void monitor_notify(dll *c, symbol *selector, long count, atom *atoms);

}  // namespace outlet_parts
