// Kernel-internal parts of the per-object extension and of the object layer's
// start-up: the extension record, the inlet-shaped container that carries an
// extension for objects without inlets, the release of an extension, and the
// initialised flag. The exported layer is include/kiv/obex.h.

#pragma once

#include "kiv/obex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct _hashtab;

// The record an extension table points at (its extension_record field).
// Registration fields and attachments change inside the global critical
// region; refcount changes atomically; the rest belongs to the owner thread.
// Every object with an extension has one (boxes, their objects and text
// fields, cords), so it is kept to what it holds: the flags share a word
// with the count.
struct obex_record {
    uint32_t flags;  // OBEX_FLAG_...
    std::atomic<int32_t> refcount;
    symbol *name_space;       // where the object is registered, or null
    symbol *name;             // the name it is registered under
    method notify_method;     // 0 not looked up, (method)-1 none
    _hashtab *attributes;     // also the table entry "attributes"
    object *patcher;          // "#P", held only here
    object *box;              // "#B", held only here
    void *time_record;        // also the table entry "time"
    object *owner_scheduler;  // "#S", held only here
    int64_t attached_count;
    void *attached;  // the one observed object, or a list of them
};
static_assert(sizeof(obex_record) == 88, "one record per object with an extension");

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

// The record of an extension table, or null.
obex_record *obex_record_get(void *extension);

// Makes an extension for the object (a 3-slot table and a fresh record with
// refcount 1) and stores it, without looking at what the slot held; null
// when it cannot be made or held.
void *obex_make(object *x);

// Releases the object's extension (detaches, frees the record and the table,
// stores null). Part of the object's release.
void object_obex_release(object *x);

// The registration tables (name space of registered objects, and objects by
// pointer), made by obex_init.
_hashtab *obex_reg_namespace(void);
_hashtab *obex_reg_pointermap(void);

// Whether obex_init has begun: objects allocated before get no extension.
bool obex_initialized(void);
