// The send and receive boxes (with "s" and "r"): a send passes what it gets
// to its name's through object on the scheduler of its patcher; a receive is
// connected to that through object's outlet (or its scheduler's peer).
// Boxes on the main thread; sends from any scheduler thread.

#include "internals/messaging/through.h"
#include "kiv/commonsyms.h"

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
#include "kiv/symbol.h"
#include "kiv/systhread.h"
#include "kiv/through.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

symbol *sym(const char *s) { return gensym(s); }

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

kivclass *g_send_class, *g_receive_class, *g_receive_named_class;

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
    object_obex_lookup(x, _sym_pound_P, &patcher);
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
                 x->through ? through_name(x->through)->name : "");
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
    through_scheduler_anything(x->through, scheduler_get(), nullptr, 1, _sym_preset, 0, nullptr);
    h.preset_swapcollection(kept);
    std::vector<atom> message;
    auto keep = [&] {
        if (message.size() > 2 && message.size() <= 32767) {
            atom_setobj(&message[0], x);
            atom_setsym(&message[1], _sym_send);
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
    object_free(mine);
}

void *send_new(symbol *name)
{
    t_send *x = (t_send *)object_alloc(g_send_class);
    if (!x)
        return nullptr;
    x->scheduler = object_scheduler(x);
    x->handler = plug_handler((object *)x);
    x->through = through_new(name ? name : _sym_nothing);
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
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    if (x->through && name == through_name(x->through))
        return;
    if (name == _sym_nothing) {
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
    atom_setsym(&a, name ? name : _sym_nothing);
    defer(x, as_method(receive_doset), nullptr, 1, &a);
}
void receive_dblclick(t_receive *) {}
void receive_assist(t_receive *x, void *, long kind, long, char *out)
{
    if (!out)
        return;
    const char *name = x->through ? through_name(x->through)->name : nullptr;
    if (kind == 1)
        snprintf(out, 512, "set Changes Receive Source (currently %s)",
                 name ? name : "not assigned");
    else
        snprintf(out, 512, "Message Received from send %s", name ? name : "");
}
void *receive_new(symbol *name)
{
    bool named = name && name != _sym_nothing;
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

void sendreceive_initclass(void)
{
    kivclass *c = class_new("send", as_method(send_new), as_method(send_free), sizeof(t_send),
                            nullptr, ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(send_bang), "bang", 0);
    class_addmethod(c, as_method(send_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(send_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(send_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(send_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(send_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(send_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(send_checkin), "checkin", ATOM_CANT, 0);
    class_addmethod(c, as_method(send_preset), "preset", 0);
    class_register(_sym_box, c);
    class_alias(c, gensym("s"));
    g_send_class = c;

    g_receive_class = receive_class(false);
    class_register(_sym_box, g_receive_class);
    class_alias(g_receive_class, gensym("r"));
    g_receive_named_class = receive_class(true);  // the twin of named receives, which have no inlet
}
