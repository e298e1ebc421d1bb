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
        return;
    }
    t_through *peer = through_findpeer(x, s);
    if (!peer)
        return;
    outlet_rm(peer->out, receiver);
    if (peer->refs.fetch_sub(1) != 1)
        return;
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
    t_scheduler *sender = systhread_ismainthread() ? nullptr : s;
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
