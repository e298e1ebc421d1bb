// Kernel-internal parts of the connection layer: the connection record (shared
// with the inlet layer, whose source records are of the same class), the
// record tests, and the fix-up that keeps running sends valid when a
// connection or an outlet goes away under them. The exported layer is
// include/kiv/outlet.h.

#pragma once

#include "kiv/object.h"
#include "core/internal/callcast.h"
#include "kiv/outlet.h"
#include "core/base/systhread.h"  // KIV_TLS_IE
#include "core/objects/class.h"

// A connection record: an object of class "dll" with a full header, so that
// it can carry an extension (monitors are kept there). The fields after
// `monitor` are this port's: the receiver's method entry for the last kind
// of message looked up through an untyped walk (bang, int or float by name,
// or the "list" entry a list goes to; null: it has none), reused while the
// kernel's method epoch stays the same (a method added to a class may answer
// where none did). One lookup per record keeps it at 88 bytes; a cord
// carrying kinds in turn looks each up again.
struct dll {
    object header;
    dll *next;         // made earlier
    dll *prev;         // made later
    object *receiver;  // an object, or an inlet record
    method method_fn;  // typed outlets: the receiver's function for the type
    long monitor;      // DLL_MONITOR_...
    messlist *cached_entry;
    uint32_t cached_epoch;
    uint8_t cached_kind;  // 0 until a lookup is kept; then its kind, plus 1
    bool to_outlet;       // the receiver is an outlet record (set once, when made)
    bool forwardable;     // to_outlet and no monitor: see dll_setmonitor
};
static_assert(offsetof(dll, next) == 32, "dll.next follows the header");
static_assert(offsetof(dll, receiver) == 48, "dll.receiver");
static_assert(offsetof(dll, method_fn) == 56, "dll.method");
static_assert(offsetof(dll, monitor) == 64, "dll.monitor");
static_assert(sizeof(dll) == 88, "a connection fits a 96-byte heap block");

#define KIV_LIKELY(x) __builtin_expect(!!(x), 1)
#define KIV_UNLIKELY(x) __builtin_expect(!!(x), 0)

// The shapes receivers' methods are called with on the send path.
namespace connection_calls {
typedef void *(*bang_fn)(object *);
typedef void *(*int_fn)(object *, int64_t);
typedef void *(*float_fn)(object *, double);
typedef void *(*fixfix_fn)(object *, int64_t, int64_t);
typedef void *(*gimme_fn)(object *, symbol *, long, atom *);
}  // namespace connection_calls

// Every change of a connection's monitor bits goes through here, so that
// `forwardable` stays to_outlet with no monitor.
inline void dll_setmonitor(dll *c, long bits)
{
    c->monitor = bits;
    c->forwardable = c->to_outlet && !bits;
}

// Copies x's cache words into the copy its owner keeps (outlet_direct.h),
// or empties the copy when they do not hold the typed receiver; called
// after every change of the words of an outlet whose `direct` is set.
void outlet_direct_sync(outlet *x);

// Empties an outlet's cache words and their tag: every change of its
// connections (or of what a send through them must see) does.
inline void outlet_cache_clear(outlet *x)
{
    send_generation_raise();
    x->cache_epoch = 0;
    x->cache[0] = x->cache[1] = nullptr;
    if (KIV_UNLIKELY(x->direct != 0))
        outlet_direct_sync(x);
}

// What a send of the kind (bang, int or float) into x would call from its
// cache words now, as a walk into it finds it: true, with the receiver and
// method in *receiver and *fn, when they hold it; false when the send would
// go through the outlet's own way.
bool outlet_cached_target(const outlet *x, symbol *kind, object **receiver, method *fn);

// Source records of inlets keep the source outlet in `method_fn`.
inline outlet *dll_source(const dll *s) { return reinterpret_cast<outlet *>(s->method_fn); }
inline void dll_setsource(dll *s, outlet *o) { s->method_fn = reinterpret_cast<method>(o); }

// A connection record, cleared; null when it cannot be made.
dll *dll_new(void);
// Unlinks the record from its neighbours (not from the head of its list) and
// frees it.
void dll_free(dll *x);

// Takes x out of a list of inlet or outlet records linked through `next`;
// false when the list does not hold it.
template <typename Record> bool record_unlink(Record **head, Record *x)
{
    Record **link = head;
    while (*link && *link != x)
        link = &(*link)->next;
    if (!*link)
        return false;
    *link = x->next;
    return true;
}

// Asks the patcher the owner stands in (its "#P" and "#B") to drop the patch
// cords that start or end at the inlet or outlet record.
void record_freelines(object *owner, void *record);

bool outlet_is(const void *x);
bool inlet_is(const void *x);
// What a typed outlet's send of `type` (bang, int or float) into the inlet
// record x comes to: the receiver and function the inlet hands it to, in
// *receiver and *fn; false, and nothing written, when the inlet converts the
// message, refuses it or looks it up per send. What it answers stands until
// the inlet's destination changes (inlet_to clears its sources' caches).
bool inlet_resolve(inlet *x, symbol *type, object **receiver, method *fn);
// Makes the inlet class; the inlet layer defines it.
kivclass *inlet_class_enforce(void);

// The inlets a patch cord can reach: the leftmost (unless the class has
// `noinlet`) and every inlet record, an extension container counting as
// none. The exported inlet_count and inlet_nth answer 0 and null for an
// object whose inlet list holds only that container; boxes count this way.
long inlet_count_connectable(object *x);
void *inlet_nth_connectable(object *x, long n);
