// Inlet records: an object's inlets after the leftmost, which pass what
// arrives to their destination unchanged or translated into one method, keep
// the connections coming into them and may carry the owner's extension; the
// standard list handler; and proxies, which let an owner tell which inlet a
// message came through. Records are made and freed on the owner's thread;
// passing messages takes no lock (the current proxy is per thread).

#include "kiv/commonsyms.h"
#include "kiv/inlet.h"

#include "core/base/runonce.h"
#include "core/internal/methodtable.h"
#include "core/objects/mess.h"
#include "core/values/atom.h"
#include "core/objects/obex.h"
#include "core/objects/outlet.h"
#include "kiv/console.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cmath>
#include <mutex>

namespace {

using namespace connection_calls;

// Filled by make_class, so code that reads these symbols must first have gone through
// inlet_class_enforce. stdlist, stdfloat and proxy_make call it themselves because they can run
// before an inlet record exists.
struct inlet_symbols {
    symbol *bang, *int_, *float_, *list, *fixfix, *anything, *container;
};
inlet_symbols g_inlet_syms;

kivclass *g_inlet_class = nullptr;
run_once g_inlet_once;

// A container is a plain record at the head of the inlet list that carries the owner's extension
// when there is no real inlet to carry it. It is recognised by class name, and code that walks
// inlets has to leave it out.
bool is_container(const void *x)
{
    return atom_objectvalid(x) && object_classname((void *)x) == g_inlet_syms.container;
}

inlet *first_record(object *owner) { return (inlet *)owner->inlets; }

// An untyped inlet whose destination is a proxy calls the proxy's handler
// directly: every message a proxy gets is one of these, and a lookup by name
// on each would cost more than the rest of the hop.
kivclass *g_proxy_class = nullptr;
struct proxy;
void proxy_bang(proxy *p);
void proxy_int(proxy *p, int64_t n);
void proxy_float(proxy *p, double f);

// The class pointer is read from the selector slot of the entry just before the first message
// entry, so the test costs a few loads and no call. Null, a wrong magic or another class gives
// null, and the caller falls back to a lookup by name.
proxy *as_proxy(object *d)
{
    return d && d->magic == OBJECT_MAGIC && d->messages &&
                   (kivclass *)(d->messages - 1)->selector == g_proxy_class
               ? (proxy *)d
               : nullptr;
}

// Run by object_free. inlet_free itself disconnects and unlinks a record but does not give back
// its memory, which is why inlet_delete goes through object_free.
void inlet_class_free(inlet *x) { inlet_free(x); }

void make_class()
{
    g_inlet_syms.bang = _sym_bang;
    g_inlet_syms.int_ = _sym_int;
    g_inlet_syms.float_ = _sym_float;
    g_inlet_syms.list = _sym_list;
    g_inlet_syms.fixfix = gensym("fixfix");
    g_inlet_syms.anything = _sym_anything;
    g_inlet_syms.container = _sym_obex_container;
    kivclass *c =
        class_new("inlet", nullptr, as_method(inlet_class_free), sizeof(inlet), nullptr, 0);
    if (!c)
        return;
    // Marks the records as having no inlet list of their own; inlet_nth_connectable and
    // inlet_count_connectable answer for tiny objects without reading one.
    c->tiny = 1;
    class_addmethod(c, as_method(inlet_bang), "bang", 0);
    class_addmethod(c, as_method(inlet_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(inlet_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(inlet_fixfix), "fixfix", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, as_method(inlet_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(inlet_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(inlet_checkin), "checkin", ATOM_CANT, 0);
    // Set last, when all methods are in place. If class_new failed it stays null, and inlet_make
    // then returns null.
    g_inlet_class = c;
}

// A record, not yet linked; null for an owner that is not an object.
inlet *inlet_make(object *owner, object *destination, symbol *type, symbol *method_name)
{
    // A null owner is accepted: the record is made and handed back unlinked. Only an owner that is
    // given but is not an object is refused.
    if (owner && !atom_objectvalid(owner))
        return nullptr;
    kivclass *c = inlet_class_enforce();
    if (!c)
        return nullptr;
    inlet *x = (inlet *)object_alloc(c);
    if (!x)
        return nullptr;
    x->destination = destination;
    x->type = type;
    // Looked up once here, so a typed message costs no lookup when it arrives. Without a method
    // name the slot holds nullfn, and an untyped record looks the method up for each message
    // instead.
    x->method_fn = method_name ? getfn(destination, method_name) : (method)nullfn;
    x->extension = nullptr;
    x->owner = owner;
    x->sources = nullptr;
    x->flags = 0;
    return x;
}

}  // namespace

kivclass *inlet_class_enforce(void)
{
    g_inlet_once(make_class);
    return g_inlet_class;
}

// False for anything as long as the class has not been made, so the exported calls that begin with
// this test ignore null and foreign pointers.
bool inlet_is(const void *x)
{
    return atom_objectvalid(x) && g_inlet_class && object_class((void *)x) == g_inlet_class;
}

KIV_EXPORT kivclass *inlet_getclass(void) { return inlet_class_enforce(); }

// Puts the new record at the front of the owner's list, so inlets made this way are created from
// right to left: making "in2" and then "in1" leaves the list as in1, in2. The owner's extension
// rides on the head record and therefore has to move to the new one.
KIV_EXPORT inlet *c_inlet_new(void *owner, void *destination, symbol *type, symbol *method_name)
{
    object *o = (object *)owner;
    inlet *x = inlet_make(o, (object *)destination, type, method_name);
    if (!x || !o)
        return x;
    if (inlet *first = first_record(o)) {
        if (is_container(first)) {
            // The extension is taken off the container before the container is freed, so that the
            // free does not find it there.
            x->extension = first->extension;
            first->extension = nullptr;
            object_free(first);  // its free function takes it out of the list
        } else if (first->extension) {
            // An ordinary head record gives up the extension too: inlet_free releases it only from
            // the record at the head of the list.
            x->extension = first->extension;
            first->extension = nullptr;
        }
    }
    // Read afresh rather than taken from the earlier variable, since freeing a container has
    // changed the list head.
    x->next = first_record(o);
    o->inlets = x;
    return x;
}

// Puts the new record at the end, so inlets are created from left to right. The extension moves
// only when the head is a container; otherwise the head stays where it is and keeps it.
KIV_EXPORT inlet *inlet_append(void *owner, void *destination, symbol *type, symbol *method_name)
{
    object *o = (object *)owner;
    inlet *x = inlet_make(o, (object *)destination, type, method_name);
    if (!x || !o)
        return x;
    inlet *first = first_record(o);
    if (first && is_container(first)) {
        x->extension = first->extension;
        first->extension = nullptr;
        if (first->next)
            error("%s: inlet obex_container should be only inlet, but is not",
                  object_classname(o)->name);
        first->next = nullptr;
        object_free(first);
        o->inlets = nullptr;
    }
    // Walking the links rather than the records makes the empty list and the list's tail the same
    // case: the null link found is the one to fill.
    inlet **link = (inlet **)&o->inlets;
    while (*link)
        link = &(*link)->next;
    *link = x;
    return x;
}

KIV_EXPORT inlet *inlet_new(void *owner, const char *message)
{
    // The same symbol serves as type and as method name, so the message reaches the owner
    // untranslated. A null message makes an untyped inlet that passes on whatever arrives.
    symbol *s = message ? gensym(message) : nullptr;
    return c_inlet_new(owner, owner, s, s);
}

// With message "int" and translated "in1", an int arriving here calls the destination's "in1"
// method. A null message makes the inlet untyped, and the translated name then plays no part in
// passing messages.
KIV_EXPORT inlet *inlet4(void *owner, void *destination, const char *message,
                         const char *translated)
{
    return c_inlet_new(owner, destination, message ? gensym(message) : nullptr,
                       translated ? gensym(translated) : nullptr);
}

// The type and the names "in1" to "in9" (or "ft1" to "ft9") of the numbered
// inlets of one kind, made once: every box of a class with a numbered inlet
// asks for one.
struct NumberedInlets {
    symbol *type;
    symbol *names[9];
    NumberedInlets(const char *type_name, const char *prefix) : type(gensym(type_name))
    {
        for (int k = 0; k < 9; k++) {
            // Two letters, one digit and the terminator: k = 0 with prefix "in" gives "in1", k = 8
            // gives "in9". The single digit is why the numbers end at 9.
            char name[4] = {prefix[0], prefix[1], (char)('1' + k), 0};
            names[k] = gensym(name);
        }
    }
};

static inlet *numbered_inlet(void *owner, short n, const NumberedInlets &kind)
{
    // Keeps names[n - 1] inside the array: n = 1 reads names[0] and n = 9 reads names[8], while 0
    // and 10 are refused with a null result.
    if (n < 1 || n > 9) {
        error("- external object error:");
        error("inlet %ld out of range", (long)n);
        return nullptr;
    }
    return c_inlet_new(owner, owner, kind.type, kind.names[n - 1]);
}

KIV_EXPORT inlet *intin(void *owner, short n)
{
    // Built on the first call and kept; the language makes the initialisation of a local static
    // happen once even when threads race for it.
    static const NumberedInlets ints("int", "in");
    return numbered_inlet(owner, n, ints);
}

KIV_EXPORT inlet *floatin(void *owner, short n)
{
    static const NumberedInlets floats("float", "ft");
    return numbered_inlet(owner, n, floats);
}

// Also removes the connections still coming in, which would otherwise point
// at freed memory on the sending outlets.
KIV_EXPORT void inlet_free(inlet *x)
{
    if (!inlet_is(x))
        return;
    // Each pass has to remove the head record, or the loop would not end; both branches below see
    // to that.
    while (x->sources) {
        dll *s = x->sources;
        outlet *from = dll_source(s);
        // The outlet is asked to disconnect only while it still knows this connection. Otherwise
        // just the source record is dropped.
        if (outlet_is(from) && outlet_connected(from, x)) {
            outlet_rm(from, x);  // takes the source record out through inlet_notify
            // Covers the case where disconnecting did not take the source record out: it is
            // removed here so that the next pass sees a new head.
            if (x->sources == s) {
                x->sources = s->next;
                dll_free(s);
            }
        } else {
            x->sources = s->next;
            dll_free(s);
        }
    }
    if (x->extension) {
        // The extension belongs to the owner, so it is released only while the owner is still a
        // valid object and this record heads its list. inlet_delete clears the field beforehand to
        // keep the extension alive.
        object *owner = x->owner;
        if (atom_objectvalid(owner) && owner->inlets == x)
            object_obex_release(owner);
        x->extension = nullptr;
    }
    object *owner = x->owner;
    // A record made without an owner was never linked and skips this. For an owned record, absence
    // from the list is reported as an internal error.
    if (owner && !record_unlink((inlet **)&owner->inlets, x))
        bug("inlet: %s: didn't find it", object_classname(owner)->name);
}

KIV_EXPORT void inlet_delete(inlet *x)
{
    if (!inlet_is(x))
        return;
    object *owner = x->owner;
    // Done while the record is still linked and its owner known, since the free below ends both.
    record_freelines(owner, x);
    // The owner's extension moves on to the next record; without one, the
    // owner gets an extension container once this record is gone.
    void *extension = x->extension;
    // Cleared so that inlet_free, run by the object_free below, does not release an extension that
    // is about to move.
    x->extension = nullptr;
    if (extension && x->next)
        x->next->extension = extension;
    object_free(x);
    if (extension && !(atom_objectvalid(owner) && owner->inlets))
        object_obex_set(owner, extension);
}

KIV_EXPORT void inlet_to(inlet *x, void *destination)
{
    // method_fn is left as it was looked up when the record was made, so a typed record needs a
    // new destination that takes the same method. An untyped one resolves its method for each
    // message and can be pointed at any object.
    if (!inlet_is(x))
        return;
    x->destination = (object *)destination;
    // Outlets into this inlet may keep its old destination in their cache.
    for (dll *s = x->sources; s; s = s->next)
        if (outlet *o = dll_source(s))
            outlet_cache_clear(o);
}

// Gives the destination outlet a pointer back to this inlet; nothing happens when the destination
// is not an outlet.
KIV_EXPORT void inlet_chain(inlet *x)
{
    if (inlet_is(x) && outlet_is(x->destination))
        ((outlet *)x->destination)->chain = x;
}

KIV_EXPORT void inlet_exclusive(inlet *x)
{
    if (inlet_is(x))
        x->flags |= INLET_FLAG_EXCLUSIVE;
}

// Numbers inlets as connections see them. With an automatic first inlet, 0 is the object itself
// and 1 the first record; for a noinlet class, 0 is raised to 1 and so names the first record. A
// number past the end gives null.
void *inlet_nth_connectable(object *o, long n)
{
    if (!atom_objectvalid(o) || n < 0)
        return nullptr;
    // A tiny object has no inlet records: its only inlet is the object.
    if (object_class(o)->tiny)
        return n == 0 && !object_class(o)->noinlet ? o : nullptr;
    inlet *first = first_record(o);
    // A record that only carries the extension is no inlet.
    if (first && is_container(first))
        first = nullptr;
    // Without an automatic first inlet, inlet 0 is the first record.
    if (object_class(o)->noinlet)
        n++;
    else if (n == 0)
        return o;
    inlet *i = first;
    // Decrementing before the test makes 1 stay on the first record: n = 3 steps twice, to the
    // third.
    while (i && --n > 0)
        i = i->next;
    return i;
}

// Counts by the same rules as inlet_nth_connectable, so valid numbers run from 0 to the count
// minus one. Two records give 3 with an automatic first inlet and 2 without.
long inlet_count_connectable(object *o)
{
    if (!atom_objectvalid(o))
        return 0;
    kivclass *c = object_class(o);
    if (c->tiny)
        return c->noinlet ? 0 : 1;
    inlet *first = first_record(o);
    if (first && is_container(first))
        first = nullptr;
    long n = 0;
    for (inlet *i = first; i; i = i->next)
        n++;
    return n + (c->noinlet ? 0 : 1);
}

// The exported pair answers as externals were told: an inlet list that holds
// only the extension container has no inlets at all.
KIV_EXPORT void *inlet_nth(void *x, long n)
{
    // With just a container in the list even inlet 0 is null here, while inlet_nth_connectable
    // would return the object for a class with an automatic first inlet.
    object *o = (object *)x;
    if (atom_objectvalid(o) && !object_class(o)->tiny && is_container(first_record(o)))
        return nullptr;
    return inlet_nth_connectable(o, n);
}

KIV_EXPORT long inlet_count(void *x)
{
    // Matches inlet_nth: a container at the head gives 0 here, where inlet_count_connectable gives
    // 1 for a class with an automatic first inlet.
    object *o = (object *)x;
    if (atom_objectvalid(o) && !object_class(o)->tiny && is_container(first_record(o)))
        return 0;
    return inlet_count_connectable(o);
}

KIV_EXPORT long inlet_ordinal(inlet *x)
{
    if (!inlet_is(x) || !atom_objectvalid(x->owner))
        return 0;
    // Counts the records before x, so the first record is 0 even where inlet_nth numbers it 1. A
    // record not in its owner's list gets the length of the list.
    long n = 0;
    for (inlet *i = first_record(x->owner); i && i != x; i = i->next)
        n++;
    return n;
}

KIV_EXPORT void inlet_print(inlet *x)
{
    if (!inlet_is(x))
        return;
    post("inlet:");
    for (dll *s = x->sources; s; s = s->next) {
        poststring(" ");
        poststring(object_classname(dll_source(s))->name);
    }
}

// Does two jobs, chosen by the last argument: a connection adds a source record for the outlet,
// null removes the one already kept for it. inlet_free relies on the removal being triggered by
// outlet_rm.
KIV_EXPORT void inlet_notify(inlet *x, outlet *source, dll *connection)
{
    if (!inlet_is(x))
        return;
    if (connection) {
        if (!outlet_is(source)) {
            error("inlet: can only be connected to outlets");
            return;
        }
        for (dll *s = x->sources; s; s = s->next)
            if (dll_source(s) == source) {
                bug("inlet_notify: already in table");
                break;
            }
        dll *s = dll_new();
        if (!s)
            return;
        // A source record reuses the connection type: its receiver field holds the outlet's
        // connection record, and its source is the outlet.
        s->receiver = (object *)connection;
        dll_setsource(s, source);
        s->next = x->sources;
        if (s->next)
            s->next->prev = s;
        x->sources = s;
        return;
    }
    // The first record naming the outlet is the one removed. An outlet that is not found is
    // reported, along with the list of sources that are known.
    dll *s = x->sources;
    while (s && dll_source(s) != source)
        s = s->next;
    if (!s) {
        bug("disconnect: not in inlet");
        inlet_print(x);
        return;
    }
    // The list's head pointer lives in the inlet rather than in a record, so it is moved on here
    // before the record goes.
    if (x->sources == s)
        x->sources = s->next;
    dll_free(s);
}

// ---- The messages of inlet records ----

KIV_EXPORT void inlet_bang(inlet *x)
{
    // The pattern of the message handlers: a matching type calls the method stored at creation, no
    // type resolves against the destination as it is now, and any other type is an error reported
    // on the owner.
    if (x->type == g_inlet_syms.bang)
        as_fn<bang_fn>(x->method_fn)(x->destination);
    else if (!x->type) {
        if (proxy *p = as_proxy(x->destination))
            proxy_bang(p);
        else if (x->destination)
            as_fn<bang_fn>(getfn(x->destination, g_inlet_syms.bang))(x->destination);
    } else
        object_error(x->owner, "inlet: bang: wrong message %s", x->type->name);
}

// Finds the function and receiver that a bang, int or float would end up with, so a caller can
// call them directly. When it returns false, receiver and fn are untouched and the message has to
// go through the inlet's own handler.
bool inlet_resolve(inlet *x, symbol *type, object **receiver, method *fn)
{
    if (!type ||
        (type != g_inlet_syms.bang && type != g_inlet_syms.int_ && type != g_inlet_syms.float_))
        return false;
    if (!x->destination)
        return false;
    if (x->type) {
        // An exact match is required: an int for a float inlet needs the conversion done in
        // inlet_int, which a direct call would miss.
        if (x->type != type || !x->method_fn)
            return false;
        *receiver = x->destination;
        *fn = x->method_fn;
        return true;
    }
    // The receiver is the proxy rather than its owner, so the proxy's handler still runs and marks
    // which inlet is being served. Other untyped destinations are left to a lookup for each
    // message.
    proxy *p = as_proxy(x->destination);
    if (!p)
        return false;
    *receiver = (object *)p;
    *fn = type == g_inlet_syms.bang   ? as_method(proxy_bang)
          : type == g_inlet_syms.int_ ? as_method(proxy_int)
                                      : as_method(proxy_float);
    return true;
}

KIV_EXPORT void inlet_int(inlet *x, int64_t n)
{
    if (!x->type) {
        if (proxy *p = as_proxy(x->destination))
            proxy_int(p, n);
        else
            as_fn<int_fn>(getfn(x->destination, g_inlet_syms.int_))(x->destination, n);
    } else if (x->type == g_inlet_syms.int_)
        as_fn<int_fn>(x->method_fn)(x->destination, n);
    else if (x->type == g_inlet_syms.float_)
        as_fn<float_fn>(x->method_fn)(x->destination, (double)n);
    else
        object_error(x->owner, "inlet: int: wrong message or type %s", x->type->name);
}

// A float for an int inlet is cut toward zero, so 2.7 becomes 2 and -2.7 becomes -2.
KIV_EXPORT void inlet_float(inlet *x, double f)
{
    if (x->type == g_inlet_syms.float_)
        as_fn<float_fn>(x->method_fn)(x->destination, f);
    else if (x->type == g_inlet_syms.int_)
        as_fn<int_fn>(x->method_fn)(x->destination, (int64_t)std::trunc(f));
    else if (proxy *p = !x->type ? as_proxy(x->destination) : nullptr)
        proxy_float(p, f);
    else if (!x->type)
        as_fn<float_fn>(getfn(x->destination, g_inlet_syms.float_))(x->destination, f);
    else
        object_error(x->owner, "inlet: float: wrong message or type %s", x->type->name);
}

KIV_EXPORT void inlet_fixfix(inlet *x, int64_t a, int64_t b)
{
    if (x->type == g_inlet_syms.fixfix)
        as_fn<fixfix_fn>(x->method_fn)(x->destination, a, b);
    else if (!x->type)
        as_fn<fixfix_fn>(getfn(x->destination, g_inlet_syms.fixfix))(x->destination, a, b);
    else
        object_error(x->owner, "inlet: fixfix: wrong message or type %s", x->type->name);
}

// The incoming selector is ignored; the destination receives "list" whichever name the message
// came with.
KIV_EXPORT void inlet_list(inlet *x, symbol *, long count, atom *atoms)
{
    if (x->type == g_inlet_syms.list)
        as_fn<gimme_fn>(x->method_fn)(x->destination, g_inlet_syms.list, count, atoms);
    else if (!x->type)
        typedmess(x->destination, g_inlet_syms.list, (short)count, atoms);
    else
        object_error(x->owner, "inlet: list: wrong message or type");
}

KIV_EXPORT void inlet_anything(inlet *x, symbol *selector, long count, atom *atoms)
{
    if (x->type && x->type == selector)
        as_fn<gimme_fn>(x->method_fn)(x->destination, selector, count, atoms);
    else if (!x->type)
        typedmess(x->destination, selector, (short)count, atoms);
    else
        object_error(x->owner, "inlet: wrong message or type");
}

// Returns 0 when the inlet accepts the type and 1 when it does not. An untyped inlet accepts
// everything, int and float stand in for each other, and a list is accepted where a number is.
KIV_EXPORT long inlet_checkin(inlet *x, symbol *type)
{
    if (!inlet_is(x))
        return 1;
    if (!x->type || x->type == type)
        return 0;
    if ((x->type == g_inlet_syms.int_ && type == g_inlet_syms.float_) ||
        (x->type == g_inlet_syms.float_ && type == g_inlet_syms.int_))
        return 0;
    if (type == g_inlet_syms.list &&
        (x->type == g_inlet_syms.int_ || x->type == g_inlet_syms.float_))
        return 0;
    return 1;
}

// ---- Standard handlers ----

KIV_EXPORT void stdlist(void *object_, symbol *selector, long count, atom *atoms)
{
    object *x = (object *)object_;
    if (count <= 0 || !atoms || !atom_objectvalid(x))
        return;
    inlet_class_enforce();
    kivclass *c = object_class(x);
    // A tiny object has no inlet records to spread the list over, so its own list method gets the
    // whole of it.
    if (c->tiny) {
        as_fn<gimme_fn>(getfn(x, g_inlet_syms.list))(x, selector, count, atoms);
        return;
    }
    // An object with its own list method gets the list whole; spreading it over the inlets is the
    // fallback.
    if (method fn = zgetfn(x, g_inlet_syms.list)) {
        as_fn<gimme_fn>(fn)(x, selector, count, atoms);
        return;
    }
    inlet *i = first_record(x);
    if (i && is_container(i))
        i = nullptr;
    // Atom k goes to the k-th record, counted from 1. With two records, 10 20 30 sends 20 to the
    // first and 30 to the second. Surplus atoms are dropped, surplus inlets get nothing, and an
    // atom that is not a number still uses up its inlet.
    for (long k = 1; k < count && i; k++, i = i->next) {
        if (atoms[k].type == ATOM_FLOAT)
            inlet_float(i, atoms[k].value.real);
        else if (atoms[k].type == ATOM_LONG)
            inlet_int(i, atoms[k].value.integer);
    }
    // The first atom goes to the object itself and goes last, so the values for the other inlets
    // have arrived by the time the leftmost one acts.
    if (atoms[0].type == ATOM_FLOAT)
        as_fn<float_fn>(getfn(x, g_inlet_syms.float_))(x, atoms[0].value.real);
    else if (atoms[0].type == ATOM_LONG)
        as_fn<int_fn>(getfn(x, g_inlet_syms.int_))(x, atoms[0].value.integer);
}

KIV_EXPORT void stdfloat(void *x, double f)
{
    if (!atom_objectvalid(x))
        return;
    inlet_class_enforce();
    // Lets a class with just an int method take floats, cut toward zero: -1.9 arrives as -1.
    as_fn<int_fn>(getfn((object *)x, g_inlet_syms.int_))((object *)x, (int64_t)std::trunc(f));
}

// ---- Proxies ----

namespace {

// Begins with the message table and the magic, the two fields as_proxy reads through an object
// pointer, so these must stay first. The class is tiny, and the record has no inlet list.
struct proxy {
    messlist *messages;
    int64_t magic;
    // A word supplied by the owner, or null. It holds this proxy's number while one of its calls
    // runs and its earlier value again afterwards.
    long *inlet_number_word;
    object *owner;
    long number;
    // The owner's methods, found when the proxy is made; null where the owner has none, which each
    // handler checks.
    method int_fn_, bang_fn_, float_fn_, list_fn_;
    symbol *mapped;
    // The record that feeds this proxy, or null. proxy_delete deletes it together with the proxy.
    inlet *in;
    proxy_int_store int_store;  // null: ints go to the owner's "int" in a proxy's call
};

std::once_flag g_proxy_once;

// The proxy being served on this thread and its inlet number.
thread_local proxy *t_proxy KIV_TLS_IE = nullptr;
thread_local long t_proxy_number KIV_TLS_IE = 0;

// Marks the proxy's call for the owner and this thread, and puts back the
// outer values when the call returns (nested proxy calls restore in turn).
class proxy_call
{
public:
    // With an owner word of 0, a call through proxy 2 sets it to 2; if that leads to a call
    // through proxy 1 it becomes 1, then 2 again as the inner call ends, and finally 0.
    explicit proxy_call(proxy *served)
        : p(served), saved_proxy(t_proxy), saved_number(t_proxy_number)
    {
        if (p->inlet_number_word) {
            saved_word = *p->inlet_number_word;
            *p->inlet_number_word = p->number;
        }
        t_proxy = p;
        t_proxy_number = p->number;
    }
    // Restoring in the destructor covers every way out of a handler. It reads the proxy again, so
    // the proxy has to outlive the call it is serving.
    ~proxy_call()
    {
        t_proxy = saved_proxy;
        t_proxy_number = saved_number;
        if (p->inlet_number_word)
            *p->inlet_number_word = saved_word;
    }
    // A copy would restore the saved values a second time, at the wrong moment.
    proxy_call(const proxy_call &) = delete;
    proxy_call &operator=(const proxy_call &) = delete;

private:
    proxy *p;
    proxy *saved_proxy;
    long saved_number;
    long saved_word = 0;
};

void proxy_missing(proxy *p, symbol *s)
{
    error("%s doesn't understand \"%s\"", object_classname(p->owner)->name, s->name);
}

void proxy_bang(proxy *p)
{
    // Made before the owner is called, so the owner's method can ask proxy_getinlet or read its
    // word to learn which inlet was used.
    proxy_call call(p);
    if (p->bang_fn_)
        as_fn<bang_fn>(p->bang_fn_)(p->owner);
    else
        proxy_missing(p, g_inlet_syms.bang);
}

// Apart, so that an int kept by a store sets up no frame for the call.
__attribute__((noinline)) void proxy_int_call(proxy *p, int64_t n)
{
    proxy_call call(p);
    if (p->int_fn_)
        as_fn<int_fn>(p->int_fn_)(p->owner, n);
    else
        proxy_missing(p, g_inlet_syms.int_);
}

// A store receives the inlet number as an argument, and no proxy_call is made for it: during a
// store, proxy_getinlet and the owner's word do not show this inlet.
void proxy_int(proxy *p, int64_t n)
{
    if (p->int_store)
        p->int_store(p->owner, p->number, n);
    else
        proxy_int_call(p, n);
}

void proxy_float(proxy *p, double f)
{
    proxy_call call(p);
    if (p->float_fn_)
        as_fn<float_fn>(p->float_fn_)(p->owner, f);
    else
        proxy_missing(p, g_inlet_syms.float_);
}

// An owner without a list method is not an error here, unlike in the number handlers: the list
// goes through typedmess to the owner.
void proxy_list(proxy *p, symbol *s, long count, atom *atoms)
{
    proxy_call call(p);
    if (p->list_fn_)
        as_fn<gimme_fn>(p->list_fn_)(p->owner, s, count, atoms);
    else
        typedmess(p->owner, g_inlet_syms.list, (short)count, atoms);
}

void proxy_anything(proxy *p, symbol *s, long count, atom *atoms)
{
    proxy_call call(p);
    // A mapped method gets the original selector as its first argument, ahead of the count and
    // atoms, so it can still tell which message arrived.
    if (p->mapped)
        object_method_imp(p->owner, p->mapped, s, (void *)(intptr_t)count, atoms, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
    else
        typedmess(p->owner, s, (short)count, atoms);
}

void proxy_make_class()
{
    kivclass *c = class_new("proxy", nullptr, nullptr, sizeof(proxy), nullptr, 0);
    if (!c)
        return;
    c->tiny = 1;
    class_addmethod(c, as_method(proxy_bang), "bang", 0);
    class_addmethod(c, as_method(proxy_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(proxy_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(proxy_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(proxy_anything), "anything", ATOM_GIMME, 0);
    g_proxy_class = c;
}

// The full test, for pointers handed in by callers; as_proxy is the short one used on the message
// path.
bool is_proxy(const void *x)
{
    return atom_objectvalid(x) && g_proxy_class && object_class((void *)x) == g_proxy_class;
}

}  // namespace

namespace {

// A proxy for the owner with no inlet yet; the owner's methods are looked
// up now, once.
proxy *proxy_make(void *owner, long inlet_number, long *inlet_number_word)
{
    object *o = (object *)owner;
    if (!atom_objectvalid(o))
        return nullptr;
    // Needed before the lookups below, which use the symbols that making the inlet class fills in.
    inlet_class_enforce();
    std::call_once(g_proxy_once, proxy_make_class);
    if (!g_proxy_class)
        return nullptr;
    proxy *p = (proxy *)object_alloc(g_proxy_class);
    if (!p)
        return nullptr;
    p->inlet_number_word = inlet_number_word;
    p->owner = o;
    p->number = inlet_number;
    p->int_fn_ = zgetfn(o, g_inlet_syms.int_);
    p->bang_fn_ = zgetfn(o, g_inlet_syms.bang);
    p->float_fn_ = zgetfn(o, g_inlet_syms.float_);
    p->list_fn_ = zgetfn(o, g_inlet_syms.list);
    // Starts the word at 0, the value the owner then reads for messages that come to it directly
    // instead of through a proxy.
    if (inlet_number_word)
        *inlet_number_word = 0;
    return p;
}

}  // namespace

// A null store puts the proxy back to calling the owner's int method. The result is false when x
// is not a proxy.
bool proxy_setintstore(void *x, proxy_int_store store)
{
    if (!is_proxy(x))
        return false;
    ((proxy *)x)->int_store = store;
    return true;
}

KIV_EXPORT void *proxy_new(void *owner, long inlet_number, long *inlet_number_word)
{
    proxy *p = proxy_make(owner, inlet_number, inlet_number_word);
    // The inlet is untyped and has the proxy as its destination, which is the case the inlet
    // handlers shortcut. It goes to the front of the list, so proxies made this way are created
    // from the highest number down.
    if (p)
        p->in = c_inlet_new(owner, p, nullptr, nullptr);
    return p;
}

KIV_EXPORT void *proxy_append(void *owner, long inlet_number, long *inlet_number_word)
{
    proxy *p = proxy_make(owner, inlet_number, inlet_number_word);
    // Goes to the end of the list, so proxies made this way are created in rising order.
    if (p)
        p->in = inlet_append(owner, p, nullptr, nullptr);
    return p;
}

KIV_EXPORT void *proxy_new_forinlet(void *owner, long inlet_number, long *inlet_number_word,
                                    inlet *in)
{
    proxy *p = proxy_make(owner, inlet_number, inlet_number_word);
    // Takes over an existing inlet instead of making one. With a null inlet the proxy is returned
    // unattached, and proxy_setinletptr can attach it later.
    if (p && in) {
        inlet_to(in, p);
        p->in = in;
    }
    return p;
}

// Moves the proxy to another inlet and returns the one it had. Null detaches it, and passing the
// inlet it already has leaves that inlet pointing at the proxy.
KIV_EXPORT inlet *proxy_setinletptr(void *x, inlet *in)
{
    if (!is_proxy(x))
        return nullptr;
    proxy *p = (proxy *)x;
    inlet *previous = p->in;
    // The inlet given up goes back to its owner.
    if (previous && previous != in)
        inlet_to(previous, p->owner);
    if (in)
        inlet_to(in, p);
    p->in = in;
    return previous;
}

KIV_EXPORT long proxy_getinlet(object *owner)
{
    proxy *p = t_proxy;
    // No proxy is being served on this thread, so the message came to the object directly and the
    // answer is inlet 0.
    if (!p)
        return 0;
    // The proxy's own inlet belongs to its owner.
    if (p->owner == owner)
        return t_proxy_number;
    if (!atom_objectvalid(owner) || object_class(owner)->tiny)
        return 0;
    // The proxy may belong to another object and still be fed by one of this object's inlets; the
    // number then applies to this object as well.
    for (inlet *i = first_record(owner); i; i = i->next)
        if (i->destination == (object *)p)
            return t_proxy_number;
    return 0;
}

KIV_EXPORT inlet *proxy_getinletptr(void *x) { return is_proxy(x) ? ((proxy *)x)->in : nullptr; }

KIV_EXPORT void proxy_delete(void *x)
{
    if (!is_proxy(x))
        return;
    proxy *p = (proxy *)x;
    // The inlet goes first, since its destination is the proxy and a message arriving after the
    // free would reach freed memory.
    if (p->in)
        inlet_delete(p->in);
    object_free(p);
}
