// Kernel-internal parts of the connection layer: the connection record (shared
// with the inlet layer, whose source records are of the same class), the
// record tests, and the fix-up that keeps running sends valid when a
// connection or an outlet goes away under them. The exported layer is
// include/kiv/outlet.h; the connection record, the emptying and reading of
// an outlet's cache and the inlets a cord can reach, which the patcher
// library and the boxes use, are in core/internal/methodtable.h.

#pragma once

#include "core/internal/methodtable.h"
#include "kiv/object.h"
#include "core/internal/callcast.h"
#include "kiv/outlet.h"
#include "core/base/systhread.h"  // KIV_TLS_IE
#include "core/objects/class.h"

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
