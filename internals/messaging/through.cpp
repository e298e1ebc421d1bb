// Named send and receive. Every name used this way has one shared receive
// point, a "through" object bound to the name, whose outlet the receivers
// of the main thread (and of schedulers chained to the global one) are
// connected to; receivers of another scheduler connect to a peer of that
// scheduler. A send within one scheduler is synchronous and depth first;
// across unchained schedulers the message is copied once and handed to each
// such peer, whose clock dispatches it on its own scheduler.
//
// Locks: the peer list is read under a reader lock while sending and changed
// under the writer lock; a peer's pending copies are guarded by its own
// mutex, held only to append or to take the whole list; the value boxes'
// shared message by the value mutex (copied out before sending). Reference
// counts are atomic.

#include "internals/messaging/through.h"
#include "kiv/commonsyms.h"

#include "core/internal/methodtable.h"

#include "internals/control/ctlsupport.h"
#include "kiv/binbuf.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/inlet.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"
#include "kiv/through.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

// A message copy waiting for a peer's scheduler; freed by its last holder,
// which then calls the completion function.
struct msgcopy {
    symbol *selector;
    std::vector<atom> atoms;
    method done;
    void *done_arg;
    std::atomic<int> refs{1};
};

void msgcopy_release(msgcopy *m)
{
    if (m->refs.fetch_sub(1) != 1)
        return;
    method done = m->done;
    void *arg = m->done_arg;
    delete m;
    if (done)
        as_fn<void (*)(void *)>(done)(arg);
}

struct through_state {
    std::shared_mutex peer_lock;
    std::vector<t_through *>
        peers;  // not owned through the list: freed by through_rm / the main object
    // peers.size(), changed with the list under the writer lock: a send
    // that finds none delivers without taking the lock.
    std::atomic<size_t> peer_count{0};
    std::mutex pending_lock;
    std::vector<msgcopy *> pending;
    std::mutex value_lock;
    std::vector<atom> value;
    struct binding_fan *fan =
        nullptr;  // the main object's, made by its first send from the main thread
};

}  // namespace

struct t_through {
    object ob;
    outlet *out;
    symbol *name;
    std::atomic<int32_t> refs;
    t_scheduler *scheduler;  // null for the main object
    t_clock *clock;
    through_state *state;
};

namespace {

// ---- The flattened receivers of a name ----
// A send made on the main thread reaches every receiver of the name at once,
// its own and its peers' (none needs a copy there). Such a send of a bang, an
// int or a float walks one array holding, for each receiver in the order the
// outlets' walks visit them (the main object's connections newest first, then
// each peer's), what a send into the receiver's outlet would call from its
// cache words (or that outlet's own send, where they hold nothing for the
// message), instead of the connection records of each outlet. The array is
// a copy: it stands while the kernel's send generation (raised by every
// change of connections, cache words or method lists) reads what it was
// taken at. A send that sees the generation move under it (a receiver made
// or freed, a cord changed, by what a receiver did) or a pending overflow
// delivers the rest as the walks would: into each remaining receiver's
// outlet, skipping those removed meanwhile, and the later peers through
// their own outlets. Receivers added during a send do not get its message.
// Made, read and changed on the main thread only; the arrays are rebuilt
// only while no send walks them.
struct fan_target {
    object *receiver;
    method fn;
};

enum fan_kind { FAN_BANG, FAN_INT, FAN_FLOAT, FAN_KINDS };

struct binding_fan {
    struct segment {
        t_through *through;  // null once freed during a send
        size_t end;          // its receivers are the entries before end, after the previous
    };
    std::vector<outlet *> outs;  // null: removed during a send
    std::vector<segment> segments;
    std::vector<fan_target> targets[FAN_KINDS];
    uint64_t generation = 0;
    uint64_t target_generation[FAN_KINDS] = {};
    bool built = false;
    bool target_built[FAN_KINDS] = {};
    // Resolved once more at the next send: a receiver's outlet held nothing
    // for the message yet, but will once a send has gone through it.
    uint8_t retries[FAN_KINDS] = {};
    bool retry[FAN_KINDS] = {};
    bool plain = false;  // every connection is an unwatched one into an outlet
    int depth = 0;       // sends walking the arrays
    bool dead = false;   // the main object was freed during a send
};

symbol *fan_selector(fan_kind k)
{
    return k == FAN_BANG ? _sym_bang : k == FAN_INT ? _sym_int : _sym_float;
}

void fan_build(binding_fan *f, t_through *x, uint64_t generation)
{
    f->outs.clear();
    f->segments.clear();
    f->plain = true;
    auto add = [f](t_through *t) {
        for (dll *c = t->out ? t->out->connections : nullptr; c; c = c->next) {
            if (!c->forwardable)
                f->plain = false;
            f->outs.push_back((outlet *)c->receiver);
        }
        f->segments.push_back({t, f->outs.size()});
    };
    add(x);
    {
        std::shared_lock<std::shared_mutex> g(x->state->peer_lock);
        for (t_through *p : x->state->peers)
            add(p);
    }
    f->generation = generation;
    f->built = true;
    for (int k = 0; k < FAN_KINDS; ++k) {
        f->target_built[k] = false;
        f->retries[k] = 0;
    }
}

// The send into a receiver's own outlet, for the kind.
template <fan_kind K> method fan_own()
{
    return K == FAN_BANG  ? as_method(outlet_bang)
           : K == FAN_INT ? as_method(outlet_int)
                          : as_method(outlet_float);
}

// A peer's receivers, reached through its outlet, as its walk reaches them.
template <fan_kind K, typename... Value> void fan_rest(t_through *p, Value... v)
{
    if (p->out && p->out->connections)
        as_fn<void *(*)(outlet *, Value...)>(fan_own<K>())(p->out, v...);
}

void fan_resolve(binding_fan *f, fan_kind k)
{
    std::vector<fan_target> &t = f->targets[k];
    t.resize(f->outs.size());
    symbol *selector = fan_selector(k);
    method own = k == FAN_BANG  ? fan_own<FAN_BANG>()
                 : k == FAN_INT ? fan_own<FAN_INT>()
                                : fan_own<FAN_FLOAT>();
    bool unfilled = false;
    for (size_t i = 0; i < f->outs.size(); ++i) {
        outlet *o = f->outs[i];
        if (outlet_cached_target(o, selector, &t[i].receiver, &t[i].fn))
            continue;
        t[i] = {(object *)o, own};
        if (o->connections && !o->connections->next)
            unfilled = true;
    }
    f->target_generation[k] = f->generation;
    f->target_built[k] = true;
    f->retry[k] = unfilled && f->retries[k] < 2;
    if (f->retry[k])
        f->retries[k]++;
}

// The fan of the main object x as of the generation, or null while a send
// walks one that no longer stands.
binding_fan *fan_current(t_through *x, uint64_t generation)
{
    binding_fan *f = x->state->fan;
    if (!f) {
        f = new binding_fan;
        x->state->fan = f;
    }
    if (!f->built || f->generation != generation) {
        if (f->depth)
            return nullptr;
        fan_build(f, x, generation);
    }
    return f;
}

// The fan of the main object x ready for a send of the kind, or null when
// this send goes the outlets' way.
binding_fan *fan_ready(t_through *x, fan_kind k, uint64_t generation)
{
    binding_fan *f = fan_current(x, generation);
    if (!f || !f->plain)
        return nullptr;
    if (!f->target_built[k] || f->target_generation[k] != generation || f->retry[k]) {
        if (f->depth)
            return nullptr;
        fan_resolve(f, k);
    }
    return f;
}

void fan_release(binding_fan *f)
{
    if (--f->depth == 0 && f->dead)
        delete f;
}

// Whether the walk of a segment stops before its next receiver, as an
// outlet's walk stops: its outlet is gone, or an overflow is being unwound
// or has blocked its owner's outlets.
bool fan_segment_stops(const binding_fan *f, const binding_fan::segment &s)
{
    using namespace outlet_parts;
    if (f->dead || !s.through)
        return true;
    if (s_outlet_insideoverflow.load(std::memory_order_relaxed) == 0)
        return false;
    return t_send.overflow || object_patcher_outletsdisabled(s.through);
}

// A send of a bang (no value) or a value to every receiver of the main
// object x from the main thread; false, and nothing sent, when it goes the
// outlets' way (an overflow pending, tracing, the stack near its end, a
// watched connection, or the arrays changing under a running send).
// The rest of a send whose receiver before entry i changed what the arrays
// copy (or began an overflow, which raises the generation too), under the
// send's mark: the rest of that receiver's segment as its walk would deliver
// it. Answers the segment.
template <fan_kind K, typename... Value>
__attribute__((noinline)) size_t fan_careful(binding_fan *f, size_t i, Value... v)
{
    size_t seg = 0;
    while (seg < f->segments.size() && f->segments[seg].end < i)
        ++seg;
    if (seg < f->segments.size())
        for (; i < f->segments[seg].end && !fan_segment_stops(f, f->segments[seg]); ++i)
            if (outlet *o = f->outs[i])
                as_fn<void *(*)(outlet *, Value...)>(fan_own<K>())(o, v...);
    return seg;
}

// After the mark of such a send: the segments after seg have had nothing
// yet, and each goes out of its outlet.
template <fan_kind K, typename... Value>
__attribute__((noinline)) void fan_later(binding_fan *f, size_t seg, Value... v)
{
    for (++seg; seg < f->segments.size() && !f->dead; ++seg)
        if (t_through *p = f->segments[seg].through)
            fan_rest<K>(p, v...);
}

template <fan_kind K, typename... Value> bool fan_send(t_through *x, Value... v)
{
    using namespace outlet_parts;
    if (s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0)
        return false;
    const uintptr_t sp = stack_position();
    if (sp <= t_send.stack_limit)
        return false;
    const uint64_t generation = send_generation();
    binding_fan *f = fan_ready(x, K, generation);
    if (!f)
        return false;
    f->depth++;
    const fan_target *const first = f->targets[K].data();
    const fan_target *const end = first + f->targets[K].size();
    size_t seg = SIZE_MAX;
    {
        send_mark mark(sp);
        // The slow-path count read zero above; whatever raises it raises the
        // generation as well, so one word tells both after each receiver.
        for (const fan_target *t = first; t != end;) {
            as_fn<void *(*)(object *, Value...)>(t->fn)(t->receiver, v...);
            ++t;
            if (KIV_UNLIKELY(send_generation() != generation)) {
                if (t != end)
                    seg = fan_careful<K>(f, (size_t)(t - first), v...);
                break;
            }
        }
    }
    if (KIV_UNLIKELY(seg != SIZE_MAX))
        fan_later<K>(f, seg, v...);
    fan_release(f);
    return true;
}

// A receiver's outlet removed from the name, or a peer freed: a send walking
// the arrays skips it.
void fan_forget(t_through *x, void *receiver, t_through *peer)
{
    binding_fan *f = x->state ? x->state->fan : nullptr;
    if (!f || !f->depth)
        return;
    for (outlet *&o : f->outs)
        if (o == receiver)
            o = nullptr;
    if (peer)
        for (binding_fan::segment &s : f->segments)
            if (s.through == peer)
                s.through = nullptr;
}

kivclass *g_through_class;

symbol *sym(const char *s) { return gensym(s); }

t_through *as_through(object *x)
{
    return x && object_class(x) == g_through_class ? (t_through *)x : nullptr;
}

void through_pending_fire(t_through *x);

t_through *through_alloc(symbol *name, t_scheduler *s)
{
    t_through *x = (t_through *)object_alloc(g_through_class);
    if (!x)
        return nullptr;
    x->name = name;
    x->scheduler = s;
    new (&x->refs) std::atomic<int32_t>(0);
    x->state = new through_state;
    x->out = (outlet *)outlet_new(x, nullptr);
    if (s) {
        object_obex_store(x, sym("#S"), (object *)s);
        x->clock = clock_new_withscheduler(x, as_method(through_pending_fire), s);
    }
    return x;
}

void through_destroy(t_through *x)
{
    if (x->clock) {
        clock_unset(x->clock);
        clock_free(x->clock);
        x->clock = nullptr;
    }
    if (x->name && x->name->thing == (object *)x)
        x->name->thing = nullptr;
    std::vector<msgcopy *> pending;
    {
        std::lock_guard<std::mutex> g(x->state->pending_lock);
        pending.swap(x->state->pending);
    }
    for (msgcopy *m : pending)
        msgcopy_release(m);
    if (binding_fan *f = x->state->fan) {
        if (f->depth)
            f->dead = true;  // the send walking it frees it
        else
            delete f;
    }
    delete x->state;
    x->state = nullptr;
    object_free(x);
}

// The dispatch of one message out of a through object's outlet.
void through_sendit(t_through *t, symbol *s, long argc, atom *argv)
{
    if (!t->out || !t->out->connections)
        return;
    if (s == _sym_bang)
        outlet_bang(t->out);
    else if (s == _sym_int)
        outlet_int(t->out, argc > 0 ? atom_getlong(argv) : 0);
    else if (s == _sym_float)
        outlet_float(t->out, argc > 0 ? atom_getfloat(argv) : 0.0);
    else if (s == _sym_list)
        outlet_list(t->out, nullptr, argc, argv);
    else
        outlet_anything(t->out, s, argc, argv);
}

void through_pending_fire(t_through *x)
{
    std::vector<msgcopy *> pending;
    {
        std::lock_guard<std::mutex> g(x->state->pending_lock);
        pending.swap(x->state->pending);
    }
    for (msgcopy *m : pending)
        through_sendit(x, m->selector, (long)m->atoms.size(), m->atoms.data());
    for (msgcopy *m : pending)
        msgcopy_release(m);
}

bool chained(t_scheduler *s)
{
    static symbol *const attr = gensym("chaintoglobal");
    return !s || s == scheduler_getglobal() || object_attr_getlong(s, attr) != 0;
}

// ---- the through class's own messages ----
void through_m_bang(t_through *x) { through_scheduler_bang(x, scheduler_get(), nullptr, 0); }
void through_m_int(t_through *x, int64_t n)
{
    through_scheduler_int(x, scheduler_get(), nullptr, 0, n);
}
void through_m_float(t_through *x, double f)
{
    through_scheduler_float(x, scheduler_get(), nullptr, 0, f);
}
void through_m_list(t_through *x, symbol *, long argc, atom *argv)
{
    through_scheduler_list(x, scheduler_get(), nullptr, 0, argc, argv);
}
void through_m_anything(t_through *x, symbol *s, long argc, atom *argv)
{
    through_scheduler_anything(x, scheduler_get(), nullptr, 0, s, argc, argv);
}

}  // namespace

// ======================= the through API =======================

KIV_EXPORT t_through *through_new(symbol *name)
{
    if (!name)
        return nullptr;
    if (name->thing) {
        t_through *t = as_through(name->thing);
        if (!t) {
            error("%s: already exists", name->name);
            return nullptr;
        }
        t->refs.fetch_add(1);
        return t;
    }
    t_through *t = through_alloc(name, nullptr);
    if (!t)
        return nullptr;
    name->thing = (object *)t;
    t->refs.fetch_add(1);
    return t;
}

KIV_EXPORT void through_detach(t_through *x)
{
    if (!x || x->refs.fetch_sub(1) != 1)
        return;
    std::vector<t_through *> peers;
    {
        std::unique_lock<std::shared_mutex> g(x->state->peer_lock);
        peers.swap(x->state->peers);
        x->state->peer_count.store(0, std::memory_order_release);
    }
    for (t_through *p : peers)
        through_destroy(p);
    through_destroy(x);
}

KIV_EXPORT t_through *through_findpeer(t_through *x, t_scheduler *s)
{
    if (!x || !s)
        return nullptr;
    std::shared_lock<std::shared_mutex> g(x->state->peer_lock);
    for (t_through *p : x->state->peers)
        if (p->scheduler == s)
            return p;
    return nullptr;
}

KIV_EXPORT void through_add(t_through *x, t_scheduler *s, void *receiver)
{
    if (!x)
        return;
    if (!s) {
        outlet_add(x->out, receiver);
        return;
    }
    t_through *peer = nullptr;
    {
        std::unique_lock<std::shared_mutex> g(x->state->peer_lock);
        for (t_through *p : x->state->peers)
            if (p->scheduler == s)
                peer = p;
        if (!peer) {
            peer = through_alloc(x->name, s);
            if (peer) {
                x->state->peers.push_back(peer);
                x->state->peer_count.store(x->state->peers.size(), std::memory_order_release);
            }
        }
    }
    if (!peer) {
        error("through_add: peer is NULL!");
        return;
    }
    peer->refs.fetch_add(1);
    outlet_add(peer->out, receiver);
}

KIV_EXPORT void through_rm(t_through *x, t_scheduler *s, void *receiver)
{
    if (!x)
        return;
    if (!s) {
        outlet_rm(x->out, receiver);
        fan_forget(x, receiver, nullptr);
        return;
    }
    t_through *peer = through_findpeer(x, s);
    if (!peer)
        return;
    outlet_rm(peer->out, receiver);
    fan_forget(x, receiver, nullptr);
    if (peer->refs.fetch_sub(1) != 1)
        return;
    fan_forget(x, nullptr, peer);
    {
        std::unique_lock<std::shared_mutex> g(x->state->peer_lock);
        auto &v = x->state->peers;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (*it == peer) {
                v.erase(it);
                break;
            }
        x->state->peer_count.store(v.size(), std::memory_order_release);
    }
    through_destroy(peer);
}

KIV_EXPORT void through_scheduler_sendit_extended(t_through *x, t_scheduler *s, object *handler,
                                                  long flags, symbol *selector, long argc,
                                                  atom *argv, method done, void *done_arg)
{
    if (!x || !selector)
        return;
    // Every receiver on the main object's own outlet: the message goes out
    // of it as it is, with no copy and no lock.
    if (!handler && x->state->peer_count.load(std::memory_order_acquire) == 0) {
        through_sendit(x, selector, argc, argv);
        if (done)
            as_fn<void (*)(void *)>(done)(done_arg);
        return;
    }
    // From the main thread every receiver is reached at once: the main
    // object's outlet and then each peer's, as the fan keeps them, with no
    // lock held while the receivers run (they may make or free receives).
    if (systhread_role_main()) {
        if (binding_fan *f = fan_current(x, send_generation())) {
            symbol *name = x->name;  // x may be freed by a receiver
            f->depth++;
            for (size_t k = 0; k < f->segments.size() && !f->dead; ++k)
                if (t_through *t = f->segments[k].through)
                    through_sendit(t, selector, argc, argv);
            fan_release(f);
            if (handler)
                object_method(handler, sym("handlesend"), name, selector, (void *)argc, argv);
            if (done)
                as_fn<void (*)(void *)>(done)(done_arg);
            return;
        }
    }
    t_scheduler *sender = systhread_role_main() ? nullptr : s;
    msgcopy *copy = nullptr;
    auto offer = [&](t_through *target) {
        if (sender && target->scheduler && target->scheduler != sender &&
            !(chained(sender) && chained(target->scheduler))) {
            if (flags & 1)
                return;
            if (!copy) {
                copy = new msgcopy;
                copy->selector = selector;
                copy->atoms.assign(argv, argv + (argc > 0 ? argc : 0));
                copy->done = done;
                copy->done_arg = done_arg;
            }
            copy->refs.fetch_add(1);
            {
                std::lock_guard<std::mutex> g(target->state->pending_lock);
                target->state->pending.push_back(copy);
            }
            double ts = 0, tt = 0;
            scheduler_gettime(sender, &ts);
            scheduler_gettime(target->scheduler, &tt);
            clock_fdelay(target->clock, ts - tt > 0 ? ts - tt : 0);
            return;
        }
        through_sendit(target, selector, argc, argv);
    };
    offer(x);
    {
        std::shared_lock<std::shared_mutex> g(x->state->peer_lock);
        for (t_through *p : x->state->peers)
            offer(p);
    }
    if (handler)
        object_method(handler, sym("handlesend"), x->name, selector, (void *)argc, argv);
    if (copy)
        msgcopy_release(copy);
    else if (done)
        as_fn<void (*)(void *)>(done)(done_arg);
}

KIV_EXPORT void through_scheduler_sendit(t_through *x, t_scheduler *s, object *handler, long flags,
                                         symbol *selector, long argc, atom *argv)
{
    through_scheduler_sendit_extended(x, s, handler, flags, selector, argc, argv, nullptr, nullptr);
}

KIV_EXPORT void through_scheduler_bang(t_through *x, t_scheduler *s, object *handler, long flags)
{
    if (x && !handler && systhread_role_main() && fan_send<FAN_BANG>(x))
        return;
    if (x && !handler && x->state->peer_count.load(std::memory_order_acquire) == 0) {
        if (x->out && x->out->connections)
            outlet_bang(x->out);
        return;
    }
    through_scheduler_sendit(x, s, handler, flags, _sym_bang, 0, nullptr);
}

KIV_EXPORT void through_scheduler_int(t_through *x, t_scheduler *s, object *handler, long flags,
                                      int64_t n)
{
    if (x && !handler && systhread_role_main() && fan_send<FAN_INT>(x, n))
        return;
    if (x && !handler && x->state->peer_count.load(std::memory_order_acquire) == 0) {
        if (x->out && x->out->connections)
            outlet_int(x->out, n);
        return;
    }
    atom a;
    atom_setlong(&a, n);
    through_scheduler_sendit(x, s, handler, flags, _sym_int, 1, &a);
}

KIV_EXPORT void through_scheduler_float(t_through *x, t_scheduler *s, object *handler, long flags,
                                        double f)
{
    if (x && !handler && systhread_role_main() && fan_send<FAN_FLOAT>(x, f))
        return;
    atom a;
    atom_setfloat(&a, f);
    through_scheduler_sendit(x, s, handler, flags, _sym_float, 1, &a);
}

KIV_EXPORT void through_scheduler_list(t_through *x, t_scheduler *s, object *handler, long flags,
                                       long argc, atom *argv)
{
    through_scheduler_sendit(x, s, handler, flags, _sym_list, argc, argv);
}

KIV_EXPORT void through_scheduler_anything(t_through *x, t_scheduler *s, object *handler,
                                           long flags, symbol *selector, long argc, atom *argv)
{
    through_scheduler_sendit(x, s, handler, flags, selector, argc, argv);
}

symbol *through_name(t_through *x) { return x->name; }

void through_setvalue(t_through *x, symbol *head, long argc, atom *argv)
{
    through_state *st = x->state;
    std::lock_guard<std::mutex> g(st->value_lock);
    st->value.clear();
    if (head) {
        atom a;
        atom_setsym(&a, head);
        st->value.push_back(a);
    }
    st->value.insert(st->value.end(), argv, argv + (argc > 0 ? argc : 0));
}

std::vector<atom> through_getvalue(t_through *x)
{
    std::lock_guard<std::mutex> g(x->state->value_lock);
    return x->state->value;
}

void through_initclass(void)
{
    if (g_through_class)
        return;
    kivclass *c = class_new("through", nullptr, nullptr, sizeof(t_through), nullptr, 0, 0);
    class_addmethod(c, as_method(through_m_bang), "bang", 0);
    class_addmethod(c, as_method(through_m_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(through_m_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(through_m_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(through_m_anything), "anything", ATOM_GIMME, 0);
    class_register(_sym_nobox, c);
    g_through_class = c;

    sendreceive_initclass();
    value_initclass();
}
