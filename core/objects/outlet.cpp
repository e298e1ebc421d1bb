// Outlets and connections: the outlet and connection records, making and
// freeing outlets, the connection check and the small queries. Used by every
// object with outlets and by the inlet layer. outlet_add and outlet_rm hold
// the global critical region (the stand-in for the owner's scheduler region).

#include "core/objects/outlet_send.h"

#include "kiv/commonsyms.h"

#include <unordered_map>

using namespace outlet_parts;

namespace outlet_parts {

// Null until make_classes has run, and still null if class_new fails. In both cases outlet_is
// answers false for every object and outlet_make returns null.
kivclass *g_outlet_class = nullptr;
kivclass *g_dll_class = nullptr;
std::once_flag g_classes_once;

// The owner an inlet or outlet record stands for; the object itself else.
object *record_owner(object *x)
{
    // Only one step is taken: the record's owner is returned as it stands, which is null for an
    // outlet made without an owner.
    if (outlet_is(x))
        return ((outlet *)x)->owner;
    if (inlet_is(x))
        return ((inlet *)x)->owner;
    return x;
}

}  // namespace outlet_parts

namespace {

// ---- The class records ----

void outlet_class_free(outlet *x) { outlet_free(x); }

// Joins the two neighbours to each other but knows no list head, so outlet_dorm has to move
// x->connections on first when the record is the newest one.
void dll_class_free(dll *x)
{
    if (x->next)
        x->next->prev = x->prev;
    if (x->prev)
        x->prev->next = x->next;
    x->next = x->prev = nullptr;
}

// Runs under g_classes_once. Nothing called from here may reach classes_enforce again, since
// call_once would then wait for itself.
void make_classes()
{
    g_send_syms.bang = _sym_bang;
    g_send_syms.int_ = _sym_int;
    g_send_syms.float_ = _sym_float;
    g_send_syms.list = _sym_list;
    g_send_syms.anything = _sym_anything;
    g_send_syms.fixfix = gensym("fixfix");
    g_send_syms.checkin = gensym("checkin");
    g_send_syms.monitor = _sym_monitor;
    g_send_syms.patcher = _sym_pound_P;
    g_send_syms.box = _sym_pound_B;
    g_send_syms.jpatcher = _sym_jpatcher;
    g_send_syms.freelines = gensym("freelinesconnectedto");
    g_send_syms.userconnect = gensym("userconnect");
    g_send_syms.errordismissed = gensym("errordismissed");
    g_send_syms.nobox = _sym_nobox;

    g_outlet_class =
        class_new("outlet", nullptr, as_method(outlet_class_free), sizeof(outlet), nullptr, 0);
    if (g_outlet_class) {
        // outlet_count, outlet_nth and printobject test this mark before they read an object's
        // list of outlets, so an outlet record handed to them yields 0, null or no output.
        g_outlet_class->tiny = 1;
        // An outlet can itself be a receiver. With these methods the lookups in outlet_docheck and
        // outlet_doadd find a function for it, and a message sent into it goes out through its own
        // connections.
        class_addmethod(g_outlet_class, as_method(outlet_bang), "bang", 0);
        class_addmethod(g_outlet_class, as_method(outlet_int), "int", ATOM_LONG, 0);
        class_addmethod(g_outlet_class, as_method(outlet_float), "float", ATOM_FLOAT, 0);
        class_addmethod(g_outlet_class, as_method(outlet_list), "list", ATOM_GIMME, 0);
        class_addmethod(g_outlet_class, as_method(outlet_anything), "anything", ATOM_GIMME, 0);
    }
    g_dll_class = class_new("dll", nullptr, as_method(dll_class_free), sizeof(dll), nullptr, 0);
    inlet_class_enforce();
}

// ---- Making and breaking connections ----

// The walks of this thread about to visit c go on to its successor.
void walks_skip(dll *c)
{
    // The list runs from the innermost send outwards through up. If a receiver removes B while a
    // walk has B as its next stop and C follows B, the walk goes on to C. This must happen before
    // dll_free, which sets the record's next to null.
    for (send_walk *w = t_send.walks; w; w = w->up)
        if (w->next == c)
            w->next = c->next;
}

// Outlets with many connections keep how many connections they have to each
// receiver, so that the duplicate check of making N cords from one outlet
// (a send fanning out to hundreds of receives, say) is linear in N, not
// quadratic. Kept in step by outlet_doadd, outlet_dorm and outlet_free; the
// global critical region guards it, as it guards the lists themselves.
constexpr long kIndexFrom = 16;
using receiver_counts = std::unordered_map<const void *, long>;
// An outlet has an entry only once has_connection_to has counted kIndexFrom connections; the entry
// then stays until outlet_free, even if the list becomes short again.
std::unordered_map<const outlet *, receiver_counts> g_receiver_index;

// Null means the outlet is not indexed and its list has to be walked. The pointer stays good while
// other outlets are added to the map, because unordered_map does not move its elements, but not
// past the erase in outlet_free.
receiver_counts *receiver_index(const outlet *x)
{
    if (g_receiver_index.empty())
        return nullptr;
    auto it = g_receiver_index.find(x);
    return it == g_receiver_index.end() ? nullptr : &it->second;
}

// Counts are kept rather than a plain set because one receiver can be connected twice: outlet_add
// only warns about a duplicate.
void receiver_index_build(outlet *x)
{
    receiver_counts &counts = g_receiver_index[x];
    for (dll *c = x->connections; c; c = c->next)
        ++counts[c->receiver];
}

// Expects the global critical region to be held, as it may add to the index.
bool has_connection_to(outlet *x, void *receiver)
{
    if (receiver_counts *counts = receiver_index(x))
        return counts->count(receiver) != 0;
    // The walk that finds nothing has counted the whole list, so it knows whether indexing pays.
    // With 16 connections and a new receiver n ends at 16 and the index is built; with 15 it is
    // not. The connection about to be made is not in it yet: outlet_doadd adds it.
    long n = 0;
    for (dll *c = x->connections; c; c = c->next, ++n)
        if (c->receiver == receiver)
            return true;
    if (n >= kIndexFrom)
        receiver_index_build(x);
    return false;
}

void receiver_index_add(outlet *x, const void *receiver)
{
    if (receiver_counts *counts = receiver_index(x))
        ++(*counts)[receiver];
}

// A count that reaches 0 is erased, because has_connection_to takes the mere presence of the key
// as a connection. With two connections to one receiver, the first removal leaves 1 and the key
// stays.
void receiver_index_remove(outlet *x, const void *receiver)
{
    receiver_counts *counts = receiver_index(x);
    if (!counts)
        return;
    auto it = counts->find(receiver);
    if (it != counts->end() && --it->second == 0)
        counts->erase(it);
}

// Names the object an inlet or outlet record belongs to, so that the error shows the owner's class
// and not that of the record.
const char *receiver_classname(object *receiver)
{
    return object_classname(record_owner(receiver))->name;
}

// 0 accepts, 1 refuses.
long outlet_docheck(outlet *x, object *receiver, bool reports)
{
    if (!receiver)
        return 1;
    // A duplicate is refused only in the silent check of outlet_canadd. With reports set it draws
    // a warning and the tests below decide, so outlet_add can connect the same receiver again.
    if (has_connection_to(x, receiver)) {
        if (!reports)
            return 1;
        object_warn(receiver, "outlet_add: already in table");
    }
    // An untyped outlet looks its method up at each send, so there is nothing to match here.
    if (!x->type)
        return 0;
    // A receiver with its own checkin method decides alone: 0 accepts, and any other answer
    // refuses without trying the tests below. egetfn answers nullfn, not null, for a missing
    // method, hence the comparison.
    method checkin = egetfn(receiver, g_send_syms.checkin);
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
    if (egetfn(receiver, x->type) != (method)nullfn ||
        egetfn(receiver, g_send_syms.anything) != (method)nullfn)
        return 0;
    // Number and list outlets also fit a receiver that has only int or only float: a float outlet
    // is accepted by a receiver whose one number method is int. A bang outlet gets no such
    // allowance.
    if ((x->type == g_send_syms.list || x->type == g_send_syms.float_ ||
         x->type == g_send_syms.int_) &&
        (zgetfn(receiver, g_send_syms.int_) || zgetfn(receiver, g_send_syms.float_)))
        return 0;
    return 1;
}

// Expects outlet_docheck to have accepted the receiver and the critical region to be held since
// then.
void outlet_doadd(outlet *x, object *receiver)
{
    dll *c = dll_new();
    if (!c)
        return;
    c->receiver = receiver;
    // to_outlet has to be set before dll_setmonitor, which works out forwardable from it.
    c->to_outlet = outlet_is(receiver);
    dll_setmonitor(c, 0);
    // A typed outlet has its method looked up once, here, and its sends call it without another
    // lookup. For an untyped outlet it stays null and is not called.
    c->method_fn = x->type ? egetfn(receiver, x->type) : nullptr;
    // The new record goes in at the head, which is why sends visit the newest connection first.
    // With A connected and then B, B receives first.
    c->next = x->connections;
    if (c->next)
        c->next->prev = c;
    x->connections = c;
    outlet_cache_clear(x);
    receiver_index_add(x, receiver);
    if (inlet_is(receiver))
        inlet_notify((inlet *)receiver, x, c);
}

// Removes one connection, the newest to this receiver; a duplicate needs a second call.
void outlet_dorm(outlet *x, object *receiver)
{
    // The cached receiver and method may be those of the connection about to go, so they are
    // emptied before the record is touched.
    outlet_cache_clear(x);
    dll *c = x->connections;
    while (c && c->receiver != receiver)
        c = c->next;
    if (!c) {
        bug("outlet_rm: wasn't in table");
        return;
    }
    // The inlet is told while the connection still exists; the null record is what distinguishes a
    // removal from the call in outlet_doadd.
    if (inlet_is(receiver))
        inlet_notify((inlet *)receiver, x, nullptr);
    // The walks and the list head both read c->next, so they move on before dll_free clears it.
    walks_skip(c);
    if (x->connections == c)
        x->connections = c->next;
    dll_free(c);
    receiver_index_remove(x, receiver);
    // A direct copy tells an outlet left with no connections apart.
    if (!x->connections)
        outlet_cache_clear(x);
}
}  // namespace

// Threads that arrive while the classes are being made wait in call_once, so on return the symbols
// in g_send_syms are filled in for each caller.
void outlet_parts::classes_enforce() { std::call_once(g_classes_once, make_classes); }

// ---- Records shared with the inlet layer ----

// Asked by every message a message box evaluates into its outlet, so the
// class is read from the record here rather than through object_class.
bool outlet_is(const void *x)
{
    if (!atom_objectvalid(x) || !g_outlet_class)
        return false;
    // The entry just before an object's message list holds its class in the selector field.
    const messlist *messages = ((const object *)x)->messages;
    return messages && (const kivclass *)messages[-1].selector == g_outlet_class;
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

// Leaves the outlet out of its owner's list; the three callers differ only in where they link it.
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

// Links the outlet in front of the others: making A and then B gives the list B, A, and
// outlet_nth(owner, 0) is B. A null owner is allowed and gives an outlet in no list, while an
// owner that is not a valid object gives null.
KIV_EXPORT outlet *c_outlet_new(void *owner, symbol *type)
{
    object *o = (object *)owner;
    if (o && !atom_objectvalid(o))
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

// Links at the end, so that A and then B stay in that order. The second parameter is not read.
KIV_EXPORT outlet *outlet_append(void *owner, symbol *, symbol *type)
{
    object *o = (object *)owner;
    if (o && !atom_objectvalid(o))
        return nullptr;
    outlet *x = outlet_make(o, type);
    if (x && o) {
        // link points at the field to be filled, so an empty list needs no case of its own.
        outlet **link = (outlet **)&o->outlets;
        while (*link)
            link = &(*link)->next;
        *link = x;
    }
    return x;
}

// Without a usable previous the outlet becomes the first. Otherwise previous has to be one of the
// same owner's outlets, as the new record is linked behind it in whichever list it stands.
KIV_EXPORT outlet *outlet_insert_after(void *owner, symbol *, symbol *type, outlet *previous)
{
    object *o = (object *)owner;
    if (o && !atom_objectvalid(o))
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

// The class's free function: it detaches the outlet from connections, index, running sends and
// owner, but does not release the record itself. outlet_delete reaches it through object_free.
KIV_EXPORT void outlet_free(outlet *x)
{
    if (!outlet_is(x))
        return;
    // The receiver passed is that of the head, where the search in outlet_dorm begins, so each
    // turn removes the head and the loop ends.
    while (x->connections)
        outlet_rm(x, x->connections->receiver);
    critical_enter(0);
    // The index is keyed by address; an entry left behind would be taken for that of a later
    // outlet made at the same place.
    g_receiver_index.erase(x);
    critical_exit(0);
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
    // The symbols used below are null until the classes have been made.
    classes_enforce();
    object *patcher = nullptr, *box = nullptr;
    // An owner without both a patcher and a box has no cords to drop, and nothing is reported.
    if (atom_objectvalid(owner) && object_obex_lookup(owner, g_send_syms.patcher, &patcher) == 0 &&
        patcher && object_obex_lookup(owner, g_send_syms.box, &box) == 0 && box)
        object_method_imp(patcher, g_send_syms.freelines, box, nullptr, record, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
}

KIV_EXPORT void outlet_delete(outlet *x)
{
    if (!outlet_is(x))
        return;
    // The cords go first, while the record they are matched against still exists.
    record_freelines(x->owner, x);
    object_free(x);
}

// ---- Connections ----

KIV_EXPORT long outlet_add(outlet *x, void *receiver)
{
    // One region covers the check and the insertion, so no other thread that takes it can change
    // the list or the index in between. The result is 0 for success and 1 for refusal.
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

// Answers the other way round from outlet_add: 1 means the connection would be accepted. It is
// also stricter, since an existing connection to the receiver gives 0.
KIV_EXPORT long outlet_canadd(outlet *x, void *receiver)
{
    if (!outlet_is(x)) {
        bug("chainapply");
        return 0;
    }
    // The check reads the connections and may index them.
    critical_enter(0);
    long accepted = outlet_docheck(x, (object *)receiver, false) == 0 ? 1 : 0;
    critical_exit(0);
    return accepted;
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

// ---- Queries and helpers ----

KIV_EXPORT long outlet_count(void *x)
{
    if (!atom_objectvalid(x) || object_class(x)->tiny)
        return 0;
    long n = 0;
    for (outlet *o = (outlet *)((object *)x)->outlets; o; o = o->next)
        n++;
    return n;
}

// Counts from 0 in list order; a negative n, or one past the last outlet, gives null.
KIV_EXPORT outlet *outlet_nth(void *x, long n)
{
    if (!atom_objectvalid(x) || object_class(x)->tiny || n < 0)
        return nullptr;
    outlet *o = (outlet *)((object *)x)->outlets;
    while (o && n-- > 0)
        o = o->next;
    return o;
}

// The inverse of outlet_nth: the third outlet in the list gives 2. An invalid or ownerless outlet
// gives 0, the same answer as the first one.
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
    // Matches either the record connected to or the object behind an inlet, so callers can ask
    // with a box or with its inlet.
    for (dll *c = x->connections; c; c = c->next)
        if (c->receiver == receiver ||
            (inlet_is(c->receiver) && ((inlet *)c->receiver)->owner == receiver))
            return 1;
    return 0;
}

// The head of the list is the newest connection.
KIV_EXPORT void *outlet_get(outlet *x)
{
    return outlet_is(x) && x->connections ? x->connections->receiver : nullptr;
}

// The function gets data first, then the receiver, then null.
KIV_EXPORT void outlet_call(outlet *x, method function, void *data)
{
    if (!outlet_is(x) || !function)
        return;
    for (dll *c = x->connections; c; c = c->next)
        as_fn<void *(*)(void *, void *, void *)>(function)(data, c->receiver, nullptr);
}

// Reaches only owners of inlets whose class name matches; connections made directly to an object
// or to an outlet are passed over.
KIV_EXPORT void outlet_msg(outlet *x, symbol *class_name, symbol *selector, void *a, void *b)
{
    if (!outlet_is(x))
        return;
    for (dll *c = x->connections; c; c = c->next) {
        if (!inlet_is(c->receiver))
            continue;
        object *owner = ((inlet *)c->receiver)->owner;
        if (atom_objectvalid(owner) && object_classname_compare(owner, class_name))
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
    // The set is shared by all branches and not emptied on the way back, so an outlet reached
    // along two paths is told once.
    seen.push_back(x);
    // An outlet with a chain only passes messages on, so the question goes to its sources and its
    // own owner is not told.
    if (x->chain) {
        for (dll *s = x->chain->sources; s; s = s->next)
            if (outlet_is(dll_source(s)))
                outlet_notify_walk(dll_source(s), seen);
        return;
    }
    if (!atom_objectvalid(x->owner))
        return;
    if (method fn = zgetfn(x->owner, g_send_syms.userconnect))
        as_fn<void *(*)(object *, outlet *)>(fn)(x->owner, x);
}

KIV_EXPORT void outlet_notify(outlet *x)
{
    if (!outlet_is(x))
        return;
    std::vector<outlet *> seen;
    outlet_notify_walk(x, seen);
}

// The flag matters to the sender before this outlet: outlet_disint tests it on the outlet a
// connection leads into, not on the one it sends from.
KIV_EXPORT void outlet_enable(outlet *x, long on)
{
    if (!outlet_is(x))
        return;
    if (on)
        x->flags &= ~OUTLET_FLAG_DISABLED;
    else
        x->flags |= OUTLET_FLAG_DISABLED;
}

// Looks for the type on the outlet and then upstream through the sources. The hop limit, not a
// visited set, ends a chain that loops back on itself. A null type matches an untyped outlet.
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

// Reports a message that found no method. It accepts an invalid receiver or a null selector, each
// with its own error text.
KIV_EXPORT void nomess(void *x, symbol *selector)
{
    if (!atom_objectvalid(x)) {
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
    if (!atom_objectvalid(x)) {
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
