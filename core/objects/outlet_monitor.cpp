// Monitors and the grab substitution: watchers kept in a connection's
// extension and told about each message it carries, and the sends that lend
// an object another object's outlets for one message. Runs on the sending
// thread with no lock, like the send family.

#include "core/objects/outlet_send.h"

using namespace outlet_parts;

// ---- Monitors ----

void outlet_parts::monitor_notify(dll *c, symbol *selector, long count, atom *atoms)
{
    // The symbol serves as both storage key and message name, so this reaches a monitor that was
    // stored under that same key by outlet_addmonitor.
    dll_notify(c, g_send_syms.monitor, selector, count, atoms);
}

namespace {

// Sizes the array on the stack in substmess; outlets beyond the 60th keep their own connections
// during the message.
constexpr int kMaxSubstituted = 60;

struct saved_outlet {
    outlet *x;
    dll *connections;
    symbol *type;
    void *cache[2];
    uint32_t cache_epoch;  // the tag belongs with the cache words it describes
};

}  // namespace

// One grab delivery: an inlet record stands for its owner.
static void substmess_to(outlet *x, dll *c, outlet *outlets, symbol *selector, long count,
                         atom *atoms)
{
    object *r = c->receiver;
    if (inlet_is(r)) {
        r = ((inlet *)r)->owner;
        if (!atom_objectvalid(r)) {
            error("grab: can only connect to leftmost inlet");
            return;
        }
    }
    // x is passed as the stop: its connections include the one leading to r, so lending it would
    // let r send to itself.
    substmess(r, x, outlets, selector, count, atoms);
}

KIV_EXPORT void *outlet_substmess(outlet *x, outlet *outlets, symbol *selector, long count,
                                  atom *atoms)
{
    // Only the null case is tested here; the guards and the walk itself are those of
    // send_walk_all.
    if (KIV_UNLIKELY(!x))
        return nullptr;
    return send_walk_all(x, recorded(selector, count, atoms),
                         [x, outlets, selector, count, atoms](dll *c) {
                             substmess_to(x, c, outlets, selector, count, atoms);
                         });
}

// Like outlet_substmess, but a fan-out finishes its connections even when
// an overflow is pending: it never leaves its loop early.
KIV_EXPORT void *outlet_fanmess(outlet *x, outlet *outlets, symbol *selector, long count,
                                atom *atoms)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    // Only connections into other outlets are served; each of those outlets then delivers to its
    // own receivers through outlet_substmess.
    auto deliver = [outlets, selector, count, atoms](dll *c) {
        if (outlet_is(c->receiver))
            outlet_substmess((outlet *)c->receiver, outlets, selector, count, atoms);
    };
    if (send_traced())
        return send_walk_traced<true>(x, selector, count, atoms, deliver);
    if (!send_may_start(x))
        return nullptr;
    send_scope s(x);
    for (dll *c = x->connections; c && s.walk.x; c = s.walk.next) {
        // The successor is noted before the delivery, so that walks_skip can correct it if the
        // receiver removes that connection. If the outlet itself is freed, outlet_free clears
        // walk.x and the loop ends.
        s.walk.next = c->next;
        deliver(c);
    }
    return (void *)1;
}

// Lends by swapping list heads, so no connection is copied. With three outlets of its own and two
// given before stop, the object sends its first two into the given connections and the third as
// usual.
KIV_EXPORT void *substmess(void *object_, outlet *stop, outlet *outlets, symbol *selector,
                           long count, atom *atoms)
{
    object *ob = (object *)object_;
    if (!atom_objectvalid(ob))
        return nullptr;
    saved_outlet saved[kMaxSubstituted];
    int n = 0;
    outlet *mine = (outlet *)ob->outlets;
    outlet *given = outlets;
    while (mine && given && given != stop && n < kMaxSubstituted) {
        saved[n] = {mine,
                    mine->connections,
                    mine->type,
                    {mine->cache[0], mine->cache[1]},
                    mine->cache_epoch};
        mine->connections = given->connections;
        mine->type = given->type;
        // The cache still names the object's own receiver; left filled, it would carry sends past
        // the borrowed connections.
        outlet_cache_clear(mine);
        n++;
        mine = mine->next;
        given = given->next;
    }
    void *result = typedmess(ob, selector, (short)count, atoms);
    // Connections, type and cache go back before outlet_direct_sync, which reads all three to
    // rebuild the copy in the owner.
    for (int i = 0; i < n; i++) {
        saved[i].x->connections = saved[i].connections;
        saved[i].x->type = saved[i].type;
        saved[i].x->cache[0] = saved[i].cache[0];
        saved[i].x->cache[1] = saved[i].cache[1];
        saved[i].x->cache_epoch = saved[i].cache_epoch;
        if (saved[i].x->direct)
            outlet_direct_sync(saved[i].x);
    }
    return result;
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
    // With no connection to the receiver nothing is stored, and the monitor's pointer is returned
    // as the result.
    if (!c)
        return (long)(intptr_t)monitor;
    // The bits replace those already set. While any is set the connection is not forwardable and
    // cache_fill leaves it out of the cache; emptying the cache makes sends already using it
    // notice the monitor.
    dll_setmonitor(c, bits);
    outlet_cache_clear(x);
    // Whatever the key held before is taken out first, so the new monitor replaces it.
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
    // Clears only the given bits: 3 without 1 leaves 2, and the connection stays watched. The
    // entry under the key goes in either case.
    dll_setmonitor(c, c->monitor & ~bits);
    outlet_cache_clear(x);
    object_obex_chuck(c, key);
}

// The key both finds the monitor and is the message it is sent, with selector, count and atoms as
// arguments. Without a monitor under the key it does nothing.
KIV_EXPORT void dll_notify(dll *c, symbol *key, symbol *selector, long count, atom *atoms)
{
    object *monitor = nullptr;
    if (!c || object_obex_lookup(c, key, &monitor) != 0 || !monitor)
        return;
    object_method_imp(monitor, key, selector, (void *)(intptr_t)count, atoms, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
}
