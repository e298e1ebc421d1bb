// Kernel-internal parts of the per-object extension and of the object layer's
// start-up: the extension record, the inlet-shaped container that carries an
// extension for objects without inlets, the release of an extension, and the
// initialised flag. The exported layer is include/kiv/obex.h; the reads of
// an object's parameter, which the parameters above the kernel make on every
// change, are in core/internal/attranswer.h.

#pragma once

#include "core/internal/attranswer.h"
#include "kiv/hashtab.h"
#include "kiv/obex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// An object's extension is made on the first use that needs it (a stored
// value, a flag, a retain, a registration, an observer), so an object nothing
// asks of pays nothing. Its record is in two parts: this one, which the
// object's extension slot points at, holds what a box and its object need
// ("#P", "#B", flags, the reference count); the rest (the keyed table,
// registration, attachments) is made when first needed. Registration fields
// and attachments change inside the global critical region; refcount changes
// atomically; the rest belongs to the owner thread. The slot may instead hold
// a table handed to object_obex_set, which has no record.
struct obex_rare;
struct obex_record {
    uint32_t flags;  // OBEX_FLAG_...
    std::atomic<int32_t> refcount;
    object *patcher;       // "#P"
    object *box;           // "#B"
    method notify_method;  // 0 not looked up, (method)-1 none
    obex_rare *rare;       // null until needed
};
static_assert(sizeof(obex_record) == 40, "one small block per object with an extension");

// The keyed table and what only registered, observing or attribute-carrying
// objects hold.
struct obex_rare {
    _hashtab table;
    t_linklist *slots[3];
    symbol *name_space;       // where the object is registered, or null
    symbol *name;             // the name it is registered under
    _hashtab *attributes;     // also the table entry "attributes"
    void *time_record;        // also the table entry "time"
    object *owner_scheduler;  // "#S", held only here
    // Mirrors of the table entries "_parameter" and "_parameter_hub", which a
    // parameter looks up on every value change on any thread: written with
    // the entry on the owner thread, read atomically. Null: ask the table.
    object *parameter;
    object *parameter_hub;
    // The own attribute marked hot (attrtable_sethot), or null; see
    // attrtable.h. Written on the owner thread, read atomically.
    object *hot_attribute;
    // A client that ignores the change notices of the hot attribute, as a
    // parameter ignores its owner's "valueof" being set on every move: while
    // it is the sole client, object_notify does not call it for them. Set
    // and cleared with the hot attribute on the owner thread, read atomically.
    object *hot_quiet_client;
    int64_t attached_count;
    void *attached;  // the one observed object, or a list of them
    // The registration record while the object is registered, so that a
    // notification needs no two table lookups to find the clients. Read and
    // written only inside the global critical region, with name_space.
    void *reg_record;
    // That record's client while it has exactly one, else null: most
    // observed objects have one, and a value that changes often notifies it
    // on every change. Written inside the global region whenever the
    // record's clients or reg_record change, read atomically without it.
    object *sole_client;
};

// The extension container: shaped exactly like an inlet record, so that the
// inlet layer can take its extension over when a real first inlet arrives.
// The first inlet and the first outlet of an object also keep their `next`
// at the same offset, which the release of an object relies on.
struct obex_container {
    messlist *messages;  // two-word header
    int64_t magic;
    object *destination;
    object *owner;
    symbol *type;
    method method_fn;
    void *next;
    void *sources;
    char flags;
    void *extension;  // the owner's extension table
};
static_assert(sizeof(obex_container) == 80, "inlet-shaped record");
static_assert(offsetof(obex_container, next) == 48, "next of inlets and outlets");
static_assert(offsetof(obex_container, extension) == 72, "extension slot of the first inlet");

// The object's record, or null when it has none (yet) or its extension is a
// table handed in.
obex_record *obex_record_of(void *x);
// The object's record, made (refcount 1) when it has none; null when the
// object can hold no extension or its extension is a table handed in.
obex_record *obex_record_enforce(void *x);
// The rest of the record; null when not yet made.
inline obex_rare *obex_rare_of(const obex_record *r)
{
    return r ? __atomic_load_n(&r->rare, __ATOMIC_ACQUIRE) : nullptr;
}
// The rest of the record, made when missing; null when it cannot be had.
obex_rare *obex_rare_enforce(obex_record *r);
// Whether an object of this kind shows a fresh record while it has none: a
// class that keeps its extension in a word of its own, whose instances once
// all got one at allocation (refcount 1, "#P" and "#B" found and null).
bool obex_record_implied(void *x);

// Releases the object's extension (detaches, frees the record and the table,
// stores null). Part of the object's release.
void object_obex_release(object *x);

// The registration tables (name space of registered objects, and objects by
// pointer), made by obex_init.
_hashtab *obex_reg_namespace(void);
_hashtab *obex_reg_pointermap(void);

// Whether obex_init has begun: objects allocated before get no extension.
bool obex_initialized(void);
