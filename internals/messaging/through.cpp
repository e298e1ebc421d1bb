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

#include "internals/control/ctlsupport.h"
#include "internals/control/family_hooks.h"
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
#include "kiv/preset.h"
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
    if (s == ctl::S().bang)
        outlet_bang(t->out);
    else if (s == ctl::S().int_)
        outlet_int(t->out, argc > 0 ? atom_getlong(argv) : 0);
    else if (s == ctl::S().float_)
        outlet_float(t->out, argc > 0 ? atom_getfloat(argv) : 0.0);
    else if (s == ctl::S().list)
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
            if (peer)
                x->state->peers.push_back(peer);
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
    }
    through_destroy(peer);
}

KIV_EXPORT void through_scheduler_sendit_extended(t_through *x, t_scheduler *s, object *handler,
                                                  long flags, symbol *selector, long argc,
                                                  atom *argv, method done, void *done_arg)
{
    if (!x || !selector)
        return;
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
    through_scheduler_sendit(x, s, handler, flags, ctl::S().bang, 0, nullptr);
}

KIV_EXPORT void through_scheduler_int(t_through *x, t_scheduler *s, object *handler, long flags,
                                      int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    through_scheduler_sendit(x, s, handler, flags, ctl::S().int_, 1, &a);
}

KIV_EXPORT void through_scheduler_float(t_through *x, t_scheduler *s, object *handler, long flags,
                                        double f)
{
    atom a;
    atom_setfloat(&a, f);
    through_scheduler_sendit(x, s, handler, flags, ctl::S().float_, 1, &a);
}

KIV_EXPORT void through_scheduler_list(t_through *x, t_scheduler *s, object *handler, long flags,
                                       long argc, atom *argv)
{
    through_scheduler_sendit(x, s, handler, flags, ctl::S().list, argc, argv);
}

KIV_EXPORT void through_scheduler_anything(t_through *x, t_scheduler *s, object *handler,
                                           long flags, symbol *selector, long argc, atom *argv)
{
    through_scheduler_sendit(x, s, handler, flags, selector, argc, argv);
}

// ======================= send, receive, value =======================

namespace {

struct t_send {
    object ob;
    t_through *through;
    t_scheduler *scheduler;
    object *handler;
};
struct t_receive {
    object ob;
    t_through *through;
    t_scheduler *scheduler;
    outlet *out;
};
struct t_value {
    object ob;
    t_through *through;
    outlet *out;
};

kivclass *g_send_class, *g_receive_class, *g_receive_named_class, *g_value_class;

// The scheduler an object belongs to: its patcher's, else the one of the
// thread that makes it.
t_scheduler *object_scheduler(void *x)
{
    t_scheduler *s = scheduler_fromobject(x);
    return s != scheduler_getglobal() ? s : scheduler_get();
}

object *plug_handler(object *x)
{
    object *patcher = nullptr, *handler = nullptr;
    object_obex_lookup(x, sym("#P"), &patcher);
    if (patcher)
        object_obex_lookup(patcher, sym("##plugdevice##"), &handler);
    return handler;
}

// ---- send ----
void send_bang(t_send *x) { through_scheduler_bang(x->through, x->scheduler, x->handler, 0); }
void send_int(t_send *x, int64_t n)
{
    through_scheduler_int(x->through, x->scheduler, x->handler, 0, n);
}
void send_float(t_send *x, double f)
{
    through_scheduler_float(x->through, x->scheduler, x->handler, 0, f);
}
void send_list(t_send *x, symbol *, long argc, atom *argv)
{
    through_scheduler_list(x->through, x->scheduler, x->handler, 0, argc, argv);
}
void send_anything(t_send *x, symbol *s, long argc, atom *argv)
{
    through_scheduler_anything(x->through, x->scheduler, x->handler, 0, s, argc, argv);
}
void send_dblclick(t_send *) {}
long send_checkin(t_send *) { return 0; }
void send_assist(t_send *x, void *, long, long, char *out)
{
    if (out)
        snprintf(out, 512, "Message to Send to receive %s",
                 x->through ? x->through->name->name : "");
}
// The state of the receivers of the name, stored as the send's own
// messages: each receiver that answers "preset" describes itself into a
// buffer of the send's, and every message is kept with the send and "send"
// in place of the receiver and its class, so a recall broadcasts it to the
// name. Receivers on another, unchained scheduler are skipped. Messages of
// any length are kept whole.
void send_preset(t_send *x)
{
    const family_hooks &h = g_family_hooks;
    t_binbuf *kept = h.preset_collection ? h.preset_collection() : nullptr;
    if (!kept)
        return;
    t_binbuf *mine = (t_binbuf *)binbuf_new();
    if (!mine)
        return;
    h.preset_swapcollection(mine);
    through_scheduler_anything(x->through, scheduler_get(), nullptr, 1, sym("preset"), 0, nullptr);
    h.preset_swapcollection(kept);
    std::vector<atom> message;
    auto keep = [&] {
        if (message.size() > 2 && message.size() <= 32767) {
            atom_setobj(&message[0], x);
            atom_setsym(&message[1], sym("send"));
            binbuf_insert(kept, nullptr, (short)message.size(), message.data());
        }
        message.clear();
    };
    long ti = 0, vi = 0;
    atom a;
    while (!binbuf_getatom(mine, &ti, &vi, &a)) {
        if (atom_gettype(&a) == ATOM_SEMI)
            keep();
        else
            message.push_back(a);
    }
    keep();
    binbuf_free(mine);
}

void *send_new(symbol *name)
{
    t_send *x = (t_send *)object_alloc(g_send_class);
    if (!x)
        return nullptr;
    x->scheduler = object_scheduler(x);
    x->handler = plug_handler((object *)x);
    x->through = through_new(name ? name : ctl::S().empty);
    if (!x->through) {
        object_free(x);
        return nullptr;
    }
    return x;
}
void send_free(t_send *x)
{
    if (x->through)
        through_detach(x->through);
}

// ---- receive ----
void receive_doset(t_receive *x, symbol *, long argc, atom *argv)
{
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : ctl::S().empty;
    if (x->through && name == x->through->name)
        return;
    if (name == ctl::S().empty) {
        if (x->through) {
            through_rm(x->through, x->scheduler, x->out);
            through_detach(x->through);
            x->through = nullptr;
        }
        return;
    }
    t_through *t = through_new(name);
    if (!t)
        return;
    if (x->through) {
        through_rm(x->through, x->scheduler, x->out);
        through_detach(x->through);
    }
    x->through = t;
    through_add(t, x->scheduler, x->out);
}
void receive_set(t_receive *x, symbol *name)
{
    atom a;
    atom_setsym(&a, name ? name : ctl::S().empty);
    defer(x, as_method(receive_doset), nullptr, 1, &a);
}
void receive_dblclick(t_receive *) {}
void receive_assist(t_receive *x, void *, long kind, long, char *out)
{
    if (!out)
        return;
    const char *name = x->through ? x->through->name->name : nullptr;
    if (kind == 1)
        snprintf(out, 512, "set Changes Receive Source (currently %s)",
                 name ? name : "not assigned");
    else
        snprintf(out, 512, "Message Received from send %s", name ? name : "");
}
void *receive_new(symbol *name)
{
    bool named = name && name != ctl::S().empty;
    t_receive *x = (t_receive *)object_alloc(named ? g_receive_named_class : g_receive_class);
    if (!x)
        return nullptr;
    if (named) {
        x->through = through_new(name);
        if (!x->through) {
            object_free(x);
            return nullptr;
        }
    }
    x->out = (outlet *)outlet_new(x, nullptr);
    if (named) {
        x->scheduler = object_scheduler(x);
        if (x->scheduler == scheduler_getglobal())
            x->scheduler = nullptr;  // served by the main object's own outlet
        through_add(x->through, x->scheduler, x->out);
    }
    return x;
}
void receive_free(t_receive *x)
{
    if (!x->through)
        return;
    through_rm(x->through, x->scheduler, x->out);
    through_detach(x->through);
}

// ---- value ----
void value_store(t_value *x, symbol *head, long argc, atom *argv)
{
    through_state *st = x->through->state;
    std::lock_guard<std::mutex> g(st->value_lock);
    st->value.clear();
    if (head) {
        atom a;
        atom_setsym(&a, head);
        st->value.push_back(a);
    }
    st->value.insert(st->value.end(), argv, argv + (argc > 0 ? argc : 0));
}
void value_int(t_value *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    value_store(x, nullptr, 1, &a);
}
void value_float(t_value *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    value_store(x, nullptr, 1, &a);
}
void value_symbol(t_value *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    value_store(x, ctl::S().symbol_, 1, &a);
}
void value_list(t_value *x, symbol *, long argc, atom *argv)
{
    value_store(x, nullptr, argc, argv);
}
void value_anything(t_value *x, symbol *s, long argc, atom *argv) { value_store(x, s, argc, argv); }
void value_bang(t_value *x)
{
    std::vector<atom> v;
    {
        std::lock_guard<std::mutex> g(x->through->state->value_lock);
        v = x->through->state->value;
    }
    if (v.empty())
        return;
    if (v.size() == 1) {
        const atom *a = v.data();
        if (atom_gettype(a) == ATOM_LONG)
            outlet_int(x->out, atom_getlong(a));
        else if (atom_gettype(a) == ATOM_FLOAT)
            outlet_float(x->out, atom_getfloat(a));
        else if (atom_gettype(a) == ATOM_SYM)
            outlet_anything(x->out, atom_getsym(a), 0, nullptr);
        return;
    }
    if (atom_gettype(v.data()) == ATOM_SYM)
        outlet_anything(x->out, atom_getsym(v.data()), (long)v.size() - 1, v.data() + 1);
    else
        outlet_list(x->out, nullptr, (long)v.size(), v.data());
}
void value_dblclick(t_value *) {}
void value_assist(t_value *x, void *, long kind, long, char *out)
{
    if (!out)
        return;
    if (kind == 1)
        snprintf(out, 512, "int or float Sets Value, bang Causes Output");
    else
        snprintf(out, 512, "Value Shared by All value %s Objects", x->through->name->name);
}
void *value_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        object *box = ctl::box_being_made();
        if (box)
            object_error(box, "value: new: missing or bad arguments");
        else
            error("value: new: missing or bad arguments");
        return nullptr;
    }
    t_value *x = (t_value *)object_alloc(g_value_class);
    if (!x)
        return nullptr;
    x->through = through_new(atom_getsym(argv));
    if (!x->through) {
        object_free(x);
        return nullptr;
    }
    x->out = (outlet *)outlet_new(x, nullptr);
    if (argc > 1)
        value_list(x, nullptr, argc - 1, argv + 1);
    return x;
}
void value_free(t_value *x)
{
    if (x->through)
        through_detach(x->through);
}

kivclass *receive_class(bool named)
{
    kivclass *c = class_new("receive", as_method(receive_new), as_method(receive_free),
                            sizeof(t_receive), nullptr, ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(receive_set), "set", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(receive_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(receive_assist), "assist", ATOM_CANT, 0);
    c->noinlet = named ? 1 : 0;
    return c;
}

}  // namespace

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
    class_register(gensym("nobox"), c);
    g_through_class = c;

    c = class_new("send", as_method(send_new), as_method(send_free), sizeof(t_send), nullptr,
                  ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(send_bang), "bang", 0);
    class_addmethod(c, as_method(send_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(send_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(send_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(send_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(send_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(send_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(send_checkin), "checkin", ATOM_CANT, 0);
    class_addmethod(c, as_method(send_preset), "preset", 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("s"));
    g_send_class = c;

    g_receive_class = receive_class(false);
    class_register(gensym("box"), g_receive_class);
    class_alias(g_receive_class, gensym("r"));
    g_receive_named_class = receive_class(true);  // the twin of named receives, which have no inlet

    c = class_new("value", as_method(value_new), as_method(value_free), sizeof(t_value), nullptr,
                  ATOM_GIMME, 0);
    class_addmethod(c, as_method(value_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(value_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(value_symbol), "symbol", ATOM_SYM, 0);
    class_addmethod(c, as_method(value_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(value_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(value_bang), "bang", 0);
    class_addmethod(c, as_method(value_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(value_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("v"));
    g_value_class = c;
}
