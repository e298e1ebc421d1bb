// Outlets and connections: the outlet and connection records, the connection
// check, the send family with its per-thread depth and stack guard, the
// overflow handling that disables a top patcher until its error is cleared,
// monitors, the grab substitution and the small queries. Sends take no lock
// and allocate nothing; outlet_add and outlet_rm hold the global critical
// region (the stand-in for the owner's scheduler region).

#include "core/objects/outlet.h"

#include "core/objects/msgstack.h"
#include "core/objects/obex.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/defer.h"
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
#include <vector>

namespace {

using namespace connection_calls;

// Symbols of the send path, set once when the outlet class is made (no
// outlet, hence no send, exists before).
struct send_symbols {
    symbol *bang, *int_, *float_, *list, *anything, *fixfix, *checkin, *monitor, *patcher,
        *box, *jpatcher, *freelines, *userconnect, *errordismissed, *nobox;
};
send_symbols S;

kivclass *g_outlet_class = nullptr;
kivclass *g_dll_class = nullptr;
std::once_flag g_classes_once;

// ---- The per-thread send record ----

// One running send: the outlet it walks and the connection it visits next.
// Removing a connection or freeing the outlet on this thread fixes up every
// walk of the thread, so a send never reads a freed record.
struct send_walk {
    send_walk *up;
    outlet *x;
    dll *next;
};

constexpr uintptr_t kLimitUnset = UINTPTR_MAX;

struct send_record {
    uintptr_t stack_limit;   // kLimitUnset until the thread's first send
    long depth;
    object *overflow_owner;
    bool overflow;
    send_walk *walks;
};

// Initial-exec TLS: one %fs-relative access, no call, from inside the
// library. Constant-initialised, so no guard either.
thread_local send_record t_send KIV_TLS_IE = {kLimitUnset, 0, nullptr, false, nullptr};

// Threads unwinding from an overflow plus top patchers whose outlets are
// disabled; a send tests it once and takes the slow path only when non-zero.
std::atomic<int32_t> s_outlet_insideoverflow{0};
object *g_kiv_overflow_owner = nullptr;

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

bool is_object(const void *x) { return x && ((const object *)x)->magic == OBJECT_MAGIC; }

// The owner an inlet or outlet record stands for; the object itself else.
object *record_owner(object *x)
{
    if (outlet_is(x))
        return ((outlet *)x)->owner;
    if (inlet_is(x))
        return ((inlet *)x)->owner;
    return x;
}

// The outlets-disabled flags of top patchers. Read only while an overflow is
// pending, so a small guarded set costs the send path nothing.
std::mutex g_disabled_mutex;
std::vector<object *> g_disabled_patchers;

bool patcher_outletsdisabled(object *top)
{
    std::lock_guard<std::mutex> lock(g_disabled_mutex);
    for (object *p : g_disabled_patchers)
        if (p == top)
            return true;
    return false;
}

void patcher_setoutletsdisabled(object *top, bool on)
{
    std::lock_guard<std::mutex> lock(g_disabled_mutex);
    for (auto it = g_disabled_patchers.begin(); it != g_disabled_patchers.end(); ++it)
        if (*it == top) {
            if (!on)
                g_disabled_patchers.erase(it);
            return;
        }
    if (on)
        g_disabled_patchers.push_back(top);
}

// The outermost patcher containing the patcher.
object *patcher_top(object *patcher)
{
    return jpatcher_get_toppatcher(patcher);
}

bool outlets_blocked(object *owner)
{
    return owner && object_patcher_outletsdisabled(owner);
}

// ---- Overflow ----

void overflow_finish(send_record &t)
{
    object *owner = t.overflow_owner;
    t.overflow_owner = nullptr;
    object_patcher_disableoutlets(owner);
    t.overflow = false;
    s_outlet_insideoverflow.fetch_add(-1, std::memory_order_acq_rel);
}

void overflow_begin(outlet *x, send_record &t)
{
    t.overflow_owner = x->owner;
    g_kiv_overflow_owner = x->owner;
    t.overflow = true;
    s_outlet_insideoverflow.fetch_add(1, std::memory_order_acq_rel);
}

// Step 1 of every send, taken only while an overflow is pending somewhere.
bool send_blocked(outlet *x, send_record &t)
{
    return t.overflow || outlets_blocked(x->owner);
}

// The stack position is at or below the limit: either the limit is not
// known yet, or the thread is about to run out of stack.
bool stack_check_slow(outlet *x, send_record &t)
{
    if (t.stack_limit == kLimitUnset) {
        t.stack_limit = (uintptr_t)systhread_getstackbase();
        if (stack_position() > t.stack_limit)
            return true;
    }
    overflow_begin(x, t);
    if (t.depth == 0)
        overflow_finish(t);
    return false;
}

// Begins and ends one send on this thread. While it lives the walk is
// registered with the thread, so removals can fix it up; the destructor also
// runs when an exception crosses the send.
class send_scope
{
public:
    explicit send_scope(outlet *x) : t(t_send)
    {
        walk.up = t.walks;
        walk.x = x;
        walk.next = nullptr;
        t.walks = &walk;
        t.depth++;
    }
    ~send_scope()
    {
        t.walks = walk.up;
        if (--t.depth == 0 && KIV_UNLIKELY(t.overflow))
            overflow_finish(t);
    }
    send_scope(const send_scope &) = delete;
    send_scope &operator=(const send_scope &) = delete;

    send_record &t;
    send_walk walk;
};

// The depth part of send_scope alone, for sends that make a single call.
struct send_depth {
    explicit send_depth(send_record &record) : t(record) { t.depth++; }
    ~send_depth()
    {
        if (--t.depth == 0 && KIV_UNLIKELY(t.overflow))
            overflow_finish(t);
    }
    send_depth(const send_depth &) = delete;
    send_depth &operator=(const send_depth &) = delete;
    send_record &t;
};

// Whether a send may start (steps 1 and 4 of the shared steps). The stack
// test is one compare against the thread's limit.
inline bool send_may_start(outlet *x, send_record &t)
{
    if (KIV_UNLIKELY(s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0) &&
        send_blocked(x, t))
        return false;
    return KIV_LIKELY(stack_position() > t.stack_limit) || stack_check_slow(x, t);
}

// Whether an enclosing send must leave its loop after a call (step 5.4).
inline bool send_must_stop(send_scope &s)
{
    if (KIV_LIKELY(s_outlet_insideoverflow.load(std::memory_order_relaxed) == 0))
        return !s.walk.x;
    return !s.walk.x || s.t.overflow || outlets_blocked(s.walk.x->owner);
}

// Whether c is still one of the outlet's connections (a hold in the
// debugger runs the event loop, which may have removed it).
bool still_connected(outlet *x, dll *c)
{
    if (!x)
        return false;
    for (dll *p = x->connections; p; p = p->next)
        if (p == c)
            return true;
    return false;
}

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
        if (t.depth == 0 && t.overflow)
            overflow_finish(t);
        if (!msg_debug_abortasked())
            return nullptr;
        if (t.depth == 0)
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
            deliver(c);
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
           (systhread_ismainthread() || !scheduler_any_threads_possible());
}

// The messages sends record for the debugger, made only while tracing.
inline auto recorded(symbol *selector, long count, atom *atoms)
{
    return [=](auto f) { return f(selector, count, atoms); };
}

inline auto recorded_int(int64_t n)
{
    return [=](auto f) {
        atom a;
        atom_setlong(&a, n);
        return f(S.int_, 1, &a);
    };
}

inline auto recorded_float(double v)
{
    return [=](auto f) {
        atom a;
        atom_setfloat(&a, v);
        return f(S.float_, 1, &a);
    };
}

// The shared walk: calls deliver(connection) for each connection, newest
// first. Returns 1 when the connections were walked, 0 when blocked.
// message(f) calls f with the message the send records for the debugger;
// it runs only while tracing is on.
template <typename Message, typename Deliver>
inline void *send_walk_all(outlet *x, Message message, Deliver deliver)
{
    if (send_traced())
        return message([x, &deliver](symbol *selector, long count, atom *atoms) {
            return send_walk_traced(x, selector, count, atoms, deliver);
        });
    send_record &t = t_send;
    if (KIV_UNLIKELY(!send_may_start(x, t)))
        return nullptr;
    send_scope s(x);
    for (dll *c = x->connections; c; c = s.walk.next) {
        s.walk.next = c->next;
        deliver(c);
        if (KIV_UNLIKELY(send_must_stop(s)))
            break;
    }
    return (void *)1;
}

// A typed outlet with a single, unwatched connection keeps its receiver and
// method in its cache words, so a send reaches the receiver without loading
// the connection record. Any change of the connections clears them.
inline void cache_fill(outlet *x)
{
    dll *c = x->connections;
    if (c && !c->next && !c->monitor) {
        x->cache[0] = c->receiver;
        x->cache[1] = reinterpret_cast<void *>(c->method_fn);
    }
}

// An untyped outlet with a single, unwatched connection keeps the receiver
// and its last message-list entry in the cache words. The entry stands while
// it is still the receiver class's own entry for the selector (entries are
// never duplicated within a list) and the class has no per-object methods.
inline bool cached_entry_valid(object *r, const messlist *e, symbol *selector)
{
    if (e->selector != selector)
        return false;
    kivclass *k = (kivclass *)r->messages[-1].selector;
    return !(k->flags & CLASS_FLAG_OBJECT_METHODS) && e >= k->message_list &&
           e < k->message_list + k->message_count;
}

inline void cache_fill_untyped(outlet *x, dll *c, messlist *entry)
{
    if (c == x->connections && !c->next && !c->monitor) {
        x->cache[0] = c->receiver;
        x->cache[1] = entry;
    }
}

// The send of a typed outlet through its cache words. Kept apart from the
// walk so that the hot path has a small stack frame of its own.
template <typename Call, typename Walk> inline void *send_cached(outlet *x, Call call, Walk walk)
{
    // Traced sends visit their connection through the walk.
    if (KIV_UNLIKELY(msg_debug_tracing()))
        return walk(x);
    send_record &t = t_send;
    if (KIV_UNLIKELY(!send_may_start(x, t)))
        return nullptr;
    object *receiver = (object *)x->cache[0];
    void *fn = x->cache[1];
    // One call and no loop after it, so no walk record is needed: only the
    // depth the overflow guard unwinds by.
    send_depth d(t);
    call(receiver, fn);
    return (void *)1;
}

// ---- Monitors ----

void monitor_notify(dll *c, symbol *selector, long count, atom *atoms)
{
    dll_notify(c, S.monitor, selector, count, atoms);
}

// The message-list entry an untyped outlet's connection calls for the
// selector, reusing the connection's last lookup while the receiver's class
// has no per-object methods.
inline messlist *untyped_entry(dll *c, symbol *selector)
{
    object *r = c->receiver;
    messlist *messages = r->messages;
    if (KIV_LIKELY(c->cached_selector == selector && c->cached_messages == messages) &&
        !(((kivclass *)messages[-1].selector)->flags & CLASS_FLAG_OBJECT_METHODS))
        return c->cached_entry;
    messlist *entry = object_mess(r, selector);
    kivclass *k = object_class(r);
    if (k && !(k->flags & CLASS_FLAG_OBJECT_METHODS) && messages) {
        c->cached_selector = selector;
        c->cached_messages = messages;
        c->cached_entry = entry;
    } else {
        c->cached_selector = nullptr;
    }
    return entry;
}

// ---- The class records ----

void outlet_class_free(outlet *x) { outlet_free(x); }

void dll_class_free(dll *x)
{
    if (x->next)
        x->next->prev = x->prev;
    if (x->prev)
        x->prev->next = x->next;
    x->next = x->prev = nullptr;
}

void make_classes()
{
    S.bang = gensym("bang");
    S.int_ = gensym("int");
    S.float_ = gensym("float");
    S.list = gensym("list");
    S.anything = gensym("anything");
    S.fixfix = gensym("fixfix");
    S.checkin = gensym("checkin");
    S.monitor = gensym("monitor");
    S.patcher = gensym("#P");
    S.box = gensym("#B");
    S.jpatcher = gensym("jpatcher");
    S.freelines = gensym("freelinesconnectedto");
    S.userconnect = gensym("userconnect");
    S.errordismissed = gensym("errordismissed");
    S.nobox = gensym("nobox");

    g_outlet_class = class_new("outlet", nullptr, as_method(outlet_class_free), sizeof(outlet),
                               nullptr, 0);
    if (g_outlet_class) {
        g_outlet_class->tiny = 1;
        class_addmethod(g_outlet_class, as_method(outlet_bang), "bang", 0);
        class_addmethod(g_outlet_class, as_method(outlet_int), "int", ATOM_LONG, 0);
        class_addmethod(g_outlet_class, as_method(outlet_float), "float", ATOM_FLOAT, 0);
        class_addmethod(g_outlet_class, as_method(outlet_list), "list", ATOM_GIMME, 0);
        class_addmethod(g_outlet_class, as_method(outlet_anything), "anything", ATOM_GIMME, 0);
    }
    g_dll_class = class_new("dll", nullptr, as_method(dll_class_free), sizeof(dll), nullptr, 0);
    inlet_class_enforce();
}

void classes_enforce() { std::call_once(g_classes_once, make_classes); }

// ---- Making and breaking connections ----

// The walks of this thread about to visit c go on to its successor.
void walks_skip(dll *c)
{
    for (send_walk *w = t_send.walks; w; w = w->up)
        if (w->next == c)
            w->next = c->next;
}

bool has_connection_to(outlet *x, void *receiver)
{
    for (dll *c = x->connections; c; c = c->next)
        if (c->receiver == receiver)
            return true;
    return false;
}

const char *receiver_classname(object *receiver)
{
    return object_classname(record_owner(receiver))->name;
}

// 0 accepts, 1 refuses.
long outlet_docheck(outlet *x, object *receiver, bool reports)
{
    if (!receiver)
        return 1;
    if (has_connection_to(x, receiver)) {
        if (!reports)
            return 1;
        object_warn(receiver, "outlet_add: already in table");
    }
    if (!x->type)
        return 0;
    method checkin = egetfn(receiver, S.checkin);
    if (checkin != (method)nullfn) {
        if (as_fn<long (*)(object *, symbol *)>(checkin)(receiver, x->type) == 0)
            return 0;
        if (reports) {
            object_error(x->owner, "can't connect (%s) to (%s)", object_classname(x->owner)->name,
                         receiver_classname(receiver));
            post("(doesn't match \"%s\")", x->type->name);
        }
        return 1;
    }
    if (egetfn(receiver, x->type) != (method)nullfn || egetfn(receiver, S.anything) != (method)nullfn)
        return 0;
    if ((x->type == S.list || x->type == S.float_ || x->type == S.int_) &&
        (zgetfn(receiver, S.int_) || zgetfn(receiver, S.float_)))
        return 0;
    return 1;
}

void outlet_doadd(outlet *x, object *receiver)
{
    dll *c = dll_new();
    if (!c)
        return;
    c->receiver = receiver;
    c->method_fn = x->type ? egetfn(receiver, x->type) : nullptr;
    c->next = x->connections;
    if (c->next)
        c->next->prev = c;
    x->connections = c;
    x->cache[0] = x->cache[1] = nullptr;
    if (inlet_is(receiver))
        inlet_notify((inlet *)receiver, x, c);
}

void outlet_dorm(outlet *x, object *receiver)
{
    x->cache[0] = x->cache[1] = nullptr;
    dll *c = x->connections;
    while (c && c->receiver != receiver)
        c = c->next;
    if (!c) {
        bug("outlet_rm: wasn't in table");
        return;
    }
    if (inlet_is(receiver))
        inlet_notify((inlet *)receiver, x, nullptr);
    walks_skip(c);
    if (x->connections == c)
        x->connections = c->next;
    dll_free(c);
}

// ---- The overflow error listener ----

struct error_listener {
    object header;
    object *patcher;
    object *object_;
    t_qelem *qelem;
};

kivclass *g_listener_class = nullptr;
std::mutex g_listeners_mutex;
std::vector<error_listener *> g_listeners;  // live listeners, for outlet_resume

constexpr const char *kOverflowText =
    "stack overflow -- outlets are disabled until this message is cleared";

// Runs on the main thread. The error is shown where the object stands; the
// listener is told "errordismissed" when the user clears it.
void listener_show(error_listener *l)
{
    object_error_obtrusive(l->object_, "%s", kOverflowText);
}

void listener_free(error_listener *l)
{
    {
        std::lock_guard<std::mutex> lock(g_listeners_mutex);
        for (auto it = g_listeners.begin(); it != g_listeners.end(); ++it)
            if (*it == l) {
                g_listeners.erase(it);
                break;
            }
    }
    if (l->patcher)
        patcher_setoutletsdisabled(l->patcher, false);
    s_outlet_insideoverflow.fetch_add(-1, std::memory_order_acq_rel);
    if (l->qelem)
        qelem_free(l->qelem);
    l->qelem = nullptr;
}

void listener_dismissed(error_listener *l) { object_free(l); }

error_listener *listener_new(object *x, object *patcher)
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_listener_class = class_new("outlet_error_listener", nullptr, as_method(listener_free),
                                     sizeof(error_listener), nullptr, 0);
        if (g_listener_class) {
            class_addmethod(g_listener_class, as_method(listener_dismissed), "errordismissed",
                            ATOM_CANT, 0);
            class_register(S.nobox, g_listener_class);
        }
    });
    if (!g_listener_class)
        return nullptr;
    error_listener *l = (error_listener *)object_alloc(g_listener_class);
    if (!l)
        return nullptr;
    l->patcher = patcher;
    l->object_ = x;
    l->qelem = qelem_new(l, as_method(listener_show));
    {
        std::lock_guard<std::mutex> lock(g_listeners_mutex);
        g_listeners.push_back(l);
    }
    if (l->qelem)
        qelem_set(l->qelem);
    return l;
}

// ---- The grab substitution ----

constexpr int kMaxSubstituted = 60;

struct saved_outlet {
    outlet *x;
    dll *connections;
    symbol *type;
    void *cache[2];
};

}  // namespace

// ---- Records shared with the inlet layer ----

bool outlet_is(const void *x)
{
    return is_object(x) && g_outlet_class && object_class((void *)x) == g_outlet_class;
}

dll *dll_new(void)
{
    classes_enforce();
    if (!g_dll_class)
        return nullptr;
    return (dll *)object_alloc(g_dll_class);
}

void dll_free(dll *x)
{
    if (x)
        object_free(x);
}

// ---- Making outlets ----

KIV_EXPORT kivclass *outlet_getclass(void)
{
    classes_enforce();
    return g_outlet_class;
}

static outlet *outlet_make(object *owner, symbol *type)
{
    classes_enforce();
    if (!g_outlet_class)
        return nullptr;
    outlet *x = (outlet *)object_alloc(g_outlet_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->type = type;
    return x;
}

KIV_EXPORT outlet *c_outlet_new(void *owner, symbol *type)
{
    object *o = (object *)owner;
    if (o && !is_object(o))
        return nullptr;
    outlet *x = outlet_make(o, type);
    if (x && o) {
        x->next = (outlet *)o->outlets;
        o->outlets = x;
    }
    return x;
}

KIV_EXPORT void *outlet_new(void *owner, const char *type)
{
    return c_outlet_new(owner, type ? gensym(type) : nullptr);
}

KIV_EXPORT outlet *outlet_append(void *owner, symbol *, symbol *type)
{
    object *o = (object *)owner;
    if (o && !is_object(o))
        return nullptr;
    outlet *x = outlet_make(o, type);
    if (x && o) {
        outlet **link = (outlet **)&o->outlets;
        while (*link)
            link = &(*link)->next;
        *link = x;
    }
    return x;
}

KIV_EXPORT outlet *outlet_insert_after(void *owner, symbol *, symbol *type, outlet *previous)
{
    object *o = (object *)owner;
    if (o && !is_object(o))
        return nullptr;
    outlet *x = outlet_make(o, type);
    if (x && o) {
        if (previous && outlet_is(previous)) {
            x->next = previous->next;
            previous->next = x;
        } else {
            x->next = (outlet *)o->outlets;
            o->outlets = x;
        }
    }
    return x;
}

KIV_EXPORT void outlet_free(outlet *x)
{
    if (!outlet_is(x))
        return;
    while (x->connections)
        outlet_rm(x, x->connections->receiver);
    // Sends of this thread still walking the outlet stop at once.
    for (send_walk *w = t_send.walks; w; w = w->up)
        if (w->x == x) {
            w->x = nullptr;
            w->next = nullptr;
        }
    object *owner = x->owner;
    if (owner && !record_unlink((outlet **)&owner->outlets, x))
        bug("outlet: %s: didn't find it", object_classname(owner)->name);
}

void record_freelines(object *owner, void *record)
{
    classes_enforce();
    object *patcher = nullptr, *box = nullptr;
    if (is_object(owner) && object_obex_lookup(owner, S.patcher, &patcher) == 0 && patcher &&
        object_obex_lookup(owner, S.box, &box) == 0 && box)
        object_method_imp(patcher, S.freelines, box, nullptr, record, nullptr, nullptr, nullptr,
                          nullptr, nullptr);
}

KIV_EXPORT void outlet_delete(outlet *x)
{
    if (!outlet_is(x))
        return;
    record_freelines(x->owner, x);
    object_free(x);
}

// ---- Connections ----

KIV_EXPORT long outlet_add(outlet *x, void *receiver)
{
    critical_enter(0);
    if (!outlet_is(x)) {
        bug("chainapply");
        critical_exit(0);
        return 1;
    }
    if (outlet_docheck(x, (object *)receiver, true)) {
        critical_exit(0);
        return 1;
    }
    outlet_doadd(x, (object *)receiver);
    critical_exit(0);
    return 0;
}

KIV_EXPORT long outlet_canadd(outlet *x, void *receiver)
{
    if (!outlet_is(x)) {
        bug("chainapply");
        return 0;
    }
    return outlet_docheck(x, (object *)receiver, false) == 0 ? 1 : 0;
}

KIV_EXPORT void outlet_rm(outlet *x, void *receiver)
{
    critical_enter(0);
    if (!outlet_is(x))
        bug("chainapply");
    else
        outlet_dorm(x, (object *)receiver);
    critical_exit(0);
}

// ---- Sending ----

static void *outlet_bang_walk(outlet *x);

KIV_EXPORT void *outlet_bang(outlet *x)
{
    if (KIV_LIKELY(x && x->cache[0] && x->type == S.bang))
        return send_cached(
            x, [](object *r, void *fn) { as_fn<bang_fn>(reinterpret_cast<method>(fn))(r); },
            [](outlet *o) { return outlet_bang_walk(o); });
    if (KIV_LIKELY(x && x->cache[0] && !x->type) &&
        cached_entry_valid((object *)x->cache[0], (messlist *)x->cache[1], S.bang))
        return send_cached(
            x, [](object *r, void *e) { as_fn<bang_fn>(((messlist *)e)->function)(r); },
            [](outlet *o) { return outlet_bang_walk(o); });
    return outlet_bang_walk(x);
}

__attribute__((noinline)) static void *outlet_bang_walk(outlet *x)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    if (x->type == S.bang) {
        cache_fill(x);
        return send_walk_all(x, recorded(S.bang, 0, nullptr), [](dll *c) {
            if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH)) {
                atom a;
                atom_setsym(&a, S.bang);
                monitor_notify(c, S.bang, 1, &a);
            }
            as_fn<bang_fn>(c->method_fn)(c->receiver);
        });
    }
    return send_walk_all(x, recorded(S.bang, 0, nullptr), [x](dll *c) {
        messlist *entry = untyped_entry(c, S.bang);
        if (KIV_UNLIKELY(!entry || entry->selector != S.bang)) {
            nomess(c->receiver, S.bang);
            return;
        }
        cache_fill_untyped(x, c, entry);
        if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH)) {
            atom a;
            atom_setsym(&a, S.bang);
            monitor_notify(c, S.bang, 1, &a);
        }
        as_fn<bang_fn>(entry->function)(c->receiver);
    });
}

static void *outlet_int_walk(outlet *x, int64_t n);

KIV_EXPORT void *outlet_int(outlet *x, int64_t n)
{
    if (KIV_LIKELY(x && x->cache[0] && x->type == S.int_))
        return send_cached(
            x, [n](object *r, void *fn) { as_fn<int_fn>(reinterpret_cast<method>(fn))(r, n); },
            [n](outlet *o) { return outlet_int_walk(o, n); });
    if (KIV_LIKELY(x && x->cache[0] && !x->type) &&
        cached_entry_valid((object *)x->cache[0], (messlist *)x->cache[1], S.int_))
        return send_cached(
            x, [n](object *r, void *e) { as_fn<int_fn>(((messlist *)e)->function)(r, n); },
            [n](outlet *o) { return outlet_int_walk(o, n); });
    return outlet_int_walk(x, n);
}

__attribute__((noinline)) static void *outlet_int_walk(outlet *x, int64_t n)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    if (x->type == S.int_) {
        cache_fill(x);
        return send_walk_all(x, recorded_int(n), [n](dll *c) {
            if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH)) {
                atom a;
                atom_setlong(&a, n);
                monitor_notify(c, S.int_, 1, &a);
            }
            as_fn<int_fn>(c->method_fn)(c->receiver, n);
        });
    }
    return send_walk_all(x, recorded_int(n), [x, n](dll *c) {
        messlist *entry = untyped_entry(c, S.int_);
        if (KIV_UNLIKELY(!entry || entry->selector != S.int_)) {
            nomess(c->receiver, S.int_);
            return;
        }
        cache_fill_untyped(x, c, entry);
        if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH)) {
            atom a;
            atom_setlong(&a, n);
            monitor_notify(c, S.int_, 1, &a);
        }
        as_fn<int_fn>(entry->function)(c->receiver, n);
    });
}

static void *outlet_float_walk(outlet *x, double f);

KIV_EXPORT void *outlet_float(outlet *x, double f)
{
    if (KIV_LIKELY(x && x->cache[0] && x->type == S.float_))
        return send_cached(
            x, [f](object *r, void *fn) { as_fn<float_fn>(reinterpret_cast<method>(fn))(r, f); },
            [f](outlet *o) { return outlet_float_walk(o, f); });
    if (KIV_LIKELY(x && x->cache[0] && !x->type) &&
        cached_entry_valid((object *)x->cache[0], (messlist *)x->cache[1], S.float_))
        return send_cached(
            x, [f](object *r, void *e) { as_fn<float_fn>(((messlist *)e)->function)(r, f); },
            [f](outlet *o) { return outlet_float_walk(o, f); });
    return outlet_float_walk(x, f);
}

__attribute__((noinline)) static void *outlet_float_walk(outlet *x, double f)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    if (x->type == S.float_) {
        cache_fill(x);
        return send_walk_all(x, recorded_float(f), [f](dll *c) {
            if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH)) {
                atom a;
                atom_setfloat(&a, f);
                monitor_notify(c, S.float_, 1, &a);
            }
            as_fn<float_fn>(c->method_fn)(c->receiver, f);
        });
    }
    return send_walk_all(x, recorded_float(f), [x, f](dll *c) {
        messlist *entry = untyped_entry(c, S.float_);
        if (KIV_UNLIKELY(!entry || entry->selector != S.float_)) {
            nomess(c->receiver, S.float_);
            return;
        }
        cache_fill_untyped(x, c, entry);
        if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH)) {
            atom a;
            atom_setfloat(&a, f);
            monitor_notify(c, S.float_, 1, &a);
        }
        as_fn<float_fn>(entry->function)(c->receiver, f);
    });
}

// The receivers always get "list", whatever the selector.
KIV_EXPORT void *outlet_list(outlet *x, symbol *selector, long count, atom *atoms)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    return send_walk_all(x, recorded(selector ? selector : S.list, count, atoms), [count, atoms](dll *c) {
        if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH))
            monitor_notify(c, S.list, count, atoms);
        stdlist(c->receiver, S.list, count, atoms);
    });
}

static void *outlet_anything_common(outlet *x, symbol *selector, long count, atom *atoms,
                                    long exact)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    return send_walk_all(x, recorded(selector, count, atoms), [selector, count, atoms, exact](dll *c) {
        messlist *entry = typedmess_lookup(c->receiver, selector, exact);
        if (!entry)
            return;
        if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH))
            monitor_notify(c, selector, count, atoms);
        typedmess_fun(c->receiver, entry, selector, count, atoms);
    });
}

KIV_EXPORT void *outlet_anything(outlet *x, symbol *selector, long count, atom *atoms)
{
    return outlet_anything_common(x, selector, count, atoms, 0);
}

KIV_EXPORT void *outlet_anything_exact(outlet *x, symbol *selector, long count, atom *atoms)
{
    return outlet_anything_common(x, selector, count, atoms, 1);
}

KIV_EXPORT void *outlet_disint(outlet *x, int64_t n)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    bool typed = x->type == S.int_;
    return send_walk_all(x, recorded_int(n), [n, typed](dll *c) {
        if (outlet_is(c->receiver) && (((outlet *)c->receiver)->flags & OUTLET_FLAG_DISABLED))
            return;
        if (typed) {
            as_fn<int_fn>(c->method_fn)(c->receiver, n);
            return;
        }
        messlist *entry = untyped_entry(c, S.int_);
        if (!entry || entry->selector != S.int_)
            nomess(c->receiver, S.int_);
        else
            as_fn<int_fn>(entry->function)(c->receiver, n);
    });
}

KIV_EXPORT void *outlet_fixfix(outlet *x, int64_t a, int64_t b)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    bool typed = x->type == S.fixfix;
    return send_walk_all(x, [a, b](auto f) {
        atom two[2];
        atom_setlong(two + 0, a);
        atom_setlong(two + 1, b);
        return f(S.fixfix, 2, two);
    }, [a, b, typed](dll *c) {
        method fn = typed ? c->method_fn : getfn(c->receiver, S.fixfix);
        as_fn<fixfix_fn>(fn)(c->receiver, a, b);
    });
}

// One grab delivery: an inlet record stands for its owner.
static void substmess_to(outlet *x, dll *c, outlet *outlets, symbol *selector, long count,
                         atom *atoms)
{
    object *r = c->receiver;
    if (inlet_is(r)) {
        r = ((inlet *)r)->owner;
        if (!is_object(r)) {
            error("grab: can only connect to leftmost inlet");
            return;
        }
    }
    substmess(r, x, outlets, selector, count, atoms);
}

KIV_EXPORT void *outlet_substmess(outlet *x, outlet *outlets, symbol *selector, long count,
                                  atom *atoms)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    return send_walk_all(x, recorded(selector, count, atoms), [x, outlets, selector, count, atoms](dll *c) {
        substmess_to(x, c, outlets, selector, count, atoms);
    });
}

// Like outlet_substmess, but a fan-out finishes its connections even when
// an overflow is pending (no step 5.4).
KIV_EXPORT void *outlet_fanmess(outlet *x, outlet *outlets, symbol *selector, long count,
                                atom *atoms)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    auto deliver = [outlets, selector, count, atoms](dll *c) {
        if (outlet_is(c->receiver))
            outlet_substmess((outlet *)c->receiver, outlets, selector, count, atoms);
    };
    if (send_traced())
        return send_walk_traced<true>(x, selector, count, atoms, deliver);
    send_record &t = t_send;
    if (!send_may_start(x, t))
        return nullptr;
    send_scope s(x);
    for (dll *c = x->connections; c && s.walk.x; c = s.walk.next) {
        s.walk.next = c->next;
        deliver(c);
    }
    return (void *)1;
}

KIV_EXPORT void *substmess(void *object_, outlet *stop, outlet *outlets, symbol *selector,
                           long count, atom *atoms)
{
    object *ob = (object *)object_;
    if (!is_object(ob))
        return nullptr;
    saved_outlet saved[kMaxSubstituted];
    int n = 0;
    outlet *mine = (outlet *)ob->outlets;
    outlet *given = outlets;
    while (mine && given && given != stop && n < kMaxSubstituted) {
        saved[n] = {mine, mine->connections, mine->type, {mine->cache[0], mine->cache[1]}};
        mine->connections = given->connections;
        mine->type = given->type;
        mine->cache[0] = mine->cache[1] = nullptr;
        n++;
        mine = mine->next;
        given = given->next;
    }
    void *result = typedmess(ob, selector, (short)count, atoms);
    for (int i = 0; i < n; i++) {
        saved[i].x->connections = saved[i].connections;
        saved[i].x->type = saved[i].type;
        saved[i].x->cache[0] = saved[i].cache[0];
        saved[i].x->cache[1] = saved[i].cache[1];
    }
    return result;
}

// ---- Overflow ----

KIV_EXPORT object *object_top_patcher(void *x)
{
    if (!is_object(x))
        return nullptr;
    object *patcher = nullptr;
    classes_enforce();
    object_obex_lookup(x, S.patcher, &patcher);
    if (!patcher && object_classname(x) == S.jpatcher)
        patcher = (object *)x;
    if (!patcher)
        return nullptr;
    return patcher_top(patcher);
}

KIV_EXPORT object *object_top_patcher_with_fallback(void *x)
{
    if (object *top = object_top_patcher(x))
        return top;
    if (!is_object(x) || object_class(x)->tiny)
        return nullptr;
    outlet *first = (outlet *)((object *)x)->outlets;
    if (!first || !first->connections)
        return nullptr;
    return object_top_patcher(record_owner(first->connections->receiver));
}

KIV_EXPORT long object_patcher_outletsdisabled(void *x)
{
    object *top = object_top_patcher_with_fallback(x);
    return top ? patcher_outletsdisabled(top) : 0;
}

KIV_EXPORT void object_patcher_disableoutlets(void *x)
{
    object *top = object_top_patcher_with_fallback(x);
    if (!top || patcher_outletsdisabled(top))
        return;
    patcher_setoutletsdisabled(top, true);
    s_outlet_insideoverflow.fetch_add(1, std::memory_order_acq_rel);
    if (!listener_new((object *)x, top)) {
        // Without a listener nobody could ever clear the flag.
        patcher_setoutletsdisabled(top, false);
        s_outlet_insideoverflow.fetch_add(-1, std::memory_order_acq_rel);
    }
}

// Clears the pending errors as well, so that the count keeps matching the
// disabled patchers: each freed listener re-enables its patcher and takes
// its own share off the count.
KIV_EXPORT object **outlet_resume(void)
{
    g_kiv_overflow_owner = nullptr;
    std::vector<error_listener *> pending;
    {
        std::lock_guard<std::mutex> lock(g_listeners_mutex);
        pending = g_listeners;
    }
    for (error_listener *l : pending)
        object_free(l);
    return &g_kiv_overflow_owner;
}

KIV_EXPORT void outlet_insideoverflow_increment(void)
{
    s_outlet_insideoverflow.fetch_add(1, std::memory_order_acq_rel);
}

KIV_EXPORT void outlet_insideoverflow_decrement(void)
{
    s_outlet_insideoverflow.fetch_add(-1, std::memory_order_acq_rel);
}

// The send record lives in thread-local storage and holds nothing to free;
// a thread that ends in the middle of an overflow gives its share back.
KIV_EXPORT void outlet_thread_destroy(void)
{
    send_record &t = t_send;
    if (t.overflow)
        s_outlet_insideoverflow.fetch_add(-1, std::memory_order_acq_rel);
    t = send_record{kLimitUnset, 0, nullptr, false, nullptr};
}

// ---- Monitors ----

KIV_EXPORT long outlet_addmonitor(outlet *x, object *monitor, void *receiver, symbol *key,
                                  long bits)
{
    if (!outlet_is(x))
        return KIV_ERR_INVALID_PTR;
    dll *c = x->connections;
    while (c && c->receiver != receiver)
        c = c->next;
    if (!c)
        return (long)(intptr_t)monitor;
    c->monitor = bits;
    x->cache[0] = x->cache[1] = nullptr;
    object_obex_chuck(c, key);
    return object_obex_storeflags(c, key, monitor, 1);
}

KIV_EXPORT void outlet_removemonitor(outlet *x, void *receiver, symbol *key, long bits)
{
    if (!outlet_is(x))
        return;
    dll *c = x->connections;
    while (c && c->receiver != receiver)
        c = c->next;
    if (!c)
        return;
    c->monitor &= ~bits;
    x->cache[0] = x->cache[1] = nullptr;
    object_obex_chuck(c, key);
}

KIV_EXPORT void dll_notify(dll *c, symbol *key, symbol *selector, long count, atom *atoms)
{
    object *monitor = nullptr;
    if (!c || object_obex_lookup(c, key, &monitor) != 0 || !monitor)
        return;
    object_method_imp(monitor, key, selector, (void *)(intptr_t)count, atoms, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
}

// ---- Queries and helpers ----

KIV_EXPORT long outlet_count(void *x)
{
    if (!is_object(x) || object_class(x)->tiny)
        return 0;
    long n = 0;
    for (outlet *o = (outlet *)((object *)x)->outlets; o; o = o->next)
        n++;
    return n;
}

KIV_EXPORT outlet *outlet_nth(void *x, long n)
{
    if (!is_object(x) || object_class(x)->tiny || n < 0)
        return nullptr;
    outlet *o = (outlet *)((object *)x)->outlets;
    while (o && n-- > 0)
        o = o->next;
    return o;
}

KIV_EXPORT long outlet_ordinal(outlet *x)
{
    if (!outlet_is(x) || !x->owner)
        return 0;
    long n = 0;
    for (outlet *o = (outlet *)x->owner->outlets; o && o != x; o = o->next)
        n++;
    return n;
}

KIV_EXPORT long outlet_connected(outlet *x, void *receiver)
{
    if (!outlet_is(x))
        return 0;
    for (dll *c = x->connections; c; c = c->next)
        if (c->receiver == receiver || (inlet_is(c->receiver) && ((inlet *)c->receiver)->owner == receiver))
            return 1;
    return 0;
}

KIV_EXPORT void *outlet_get(outlet *x)
{
    return outlet_is(x) && x->connections ? x->connections->receiver : nullptr;
}

KIV_EXPORT void outlet_call(outlet *x, method function, void *data)
{
    if (!outlet_is(x) || !function)
        return;
    for (dll *c = x->connections; c; c = c->next)
        as_fn<void *(*)(void *, void *, void *)>(function)(data, c->receiver, nullptr);
}

KIV_EXPORT void outlet_msg(outlet *x, symbol *class_name, symbol *selector, void *a, void *b)
{
    if (!outlet_is(x))
        return;
    for (dll *c = x->connections; c; c = c->next) {
        if (!inlet_is(c->receiver))
            continue;
        object *owner = ((inlet *)c->receiver)->owner;
        if (is_object(owner) && object_classname_compare(owner, class_name))
            object_method_imp(owner, selector, a, b, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr);
    }
}

// Tells the owners upstream of a pass-through chain that a connection
// changed; the visited set stops a chain that loops back on itself.
static void outlet_notify_walk(outlet *x, std::vector<outlet *> &seen)
{
    for (outlet *o : seen)
        if (o == x)
            return;
    seen.push_back(x);
    if (x->chain) {
        for (dll *s = x->chain->sources; s; s = s->next)
            if (outlet_is(dll_source(s)))
                outlet_notify_walk(dll_source(s), seen);
        return;
    }
    if (!is_object(x->owner))
        return;
    if (method fn = zgetfn(x->owner, S.userconnect))
        as_fn<void *(*)(object *, outlet *)>(fn)(x->owner, x);
}

KIV_EXPORT void outlet_notify(outlet *x)
{
    if (!outlet_is(x))
        return;
    std::vector<outlet *> seen;
    outlet_notify_walk(x, seen);
}

KIV_EXPORT void outlet_enable(outlet *x, long on)
{
    if (!outlet_is(x))
        return;
    if (on)
        x->flags &= ~OUTLET_FLAG_DISABLED;
    else
        x->flags |= OUTLET_FLAG_DISABLED;
}

static long outlet_s2_walk(outlet *x, symbol *type, int hops)
{
    if (!outlet_is(x) || hops > 1000)
        return 0;
    if (x->type == type)
        return 1;
    if (!x->chain)
        return 0;
    for (dll *s = x->chain->sources; s; s = s->next)
        if (outlet_s2_walk(dll_source(s), type, hops + 1))
            return 1;
    return 0;
}

KIV_EXPORT long checkchain_msg(outlet *x, symbol *type) { return outlet_s2_walk(x, type, 0); }

KIV_EXPORT long outlet_s2(outlet *x, symbol *type) { return outlet_s2_walk(x, type, 0); }

KIV_EXPORT void nomess(void *x, symbol *selector)
{
    if (!is_object(x)) {
        error("bad receiver");
        return;
    }
    if (!selector) {
        error("bad message");
        return;
    }
    object_error((object *)x, "doesn't understand \"%s\"", selector->name);
}

KIV_EXPORT void outlet_printout(outlet *x)
{
    if (!outlet_is(x))
        return;
    post("outlet:");
    for (dll *c = x->connections; c; c = c->next) {
        poststring(" ");
        poststring(object_classname(c->receiver)->name);
    }
}

KIV_EXPORT void printobject(void *x)
{
    if (!is_object(x)) {
        post("corrupt object -- bad magic number");
        return;
    }
    if (object_class(x)->tiny)
        return;
    for (outlet *o = (outlet *)((object *)x)->outlets; o; o = o->next)
        post("outlet %s", o->type ? o->type->name : "(nil)");
    for (inlet *i = (inlet *)((object *)x)->inlets; i; i = i->next)
        if (inlet_is(i))
            post("inlet %s", i->type ? i->type->name : "(nil)");
}
