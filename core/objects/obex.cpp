// The per-object extension: a small record of flags, reference count and the
// "#P"/"#B" values, and, made when first needed, a 3-slot hash table with the
// registration and attachment fields. Where an object keeps it is its class's
// obex_offset: a word inside the object, or the first inlet (an inlet-shaped
// container when the object has none). Owner thread only, except the refcount
// and the mirrors of two entries parameters read on every value change (both
// atomic) and the making of the record and of its rest, which any thread may
// race the owner to.

#include "core/objects/obex.h"
#include "core/objects/object.h"
#include "core/values/atom.h"
#include "core/internal/callcast.h"
#include "core/objects/globalsymbol.h"

#include "core/objects/attrdefer.h"
#include "core/objects/attrtable.h"
#include "core/objects/class.h"
#include "core/internal/methodtable.h"
#include "core/values/hashtab.h"
#include "core/values/linklist.h"
#include "core/objects/method.h"
#include "core/objects/obextester.h"
#include "core/objects/objref.h"
#include "core/objects/registry.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/stringobj.h"
#include "kiv/random.h"
#include "kiv/quickmap.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "core/internal/layerhooks.h"

#include <cstring>
#include <iterator>
#include <mutex>
#include <new>

namespace {

symbol *sym_scheduler()
{
    static symbol *s = gensym("#S");
    return s;
}

bool is_record_key(symbol *key)
{
    return key == _sym_attributes || key == _sym_pound_P || key == _sym_pound_B ||
           key == _sym_time || key == sym_scheduler();
}

// The record field a key is mirrored into; null for keys held only in the
// table. "#P" and "#B" are in the record, the others in its rest.
void **record_field(obex_record *r, obex_rare *q, symbol *key)
{
    if (key == _sym_pound_P)
        return (void **)&r->patcher;
    if (key == _sym_pound_B)
        return (void **)&r->box;
    if (!q)
        return nullptr;
    if (key == _sym_attributes)
        return (void **)&q->attributes;
    if (key == _sym_time)
        return &q->time_record;
    if (key == sym_scheduler())
        return (void **)&q->owner_scheduler;
    return nullptr;
}

// The keys of the mirrored entries, interned by obex_init before any
// extension exists.
symbol *g_key_parameter = nullptr;
symbol *g_key_parameter_hub = nullptr;

// The mirrored entries (see obex_rare): found without the table and its
// slot lock when the mirror is set.
object **mirror_of(obex_rare *q, symbol *key)
{
    if (key == g_key_parameter)
        return &q->parameter;
    if (key == g_key_parameter_hub)
        return &q->parameter_hub;
    return nullptr;
}

void mirror_set(obex_rare *q, symbol *key, object *value)
{
    if (object **mirror = mirror_of(q, key))
        std::atomic_ref<object *>(*mirror).store(value, std::memory_order_release);
}

object *mirror_get(obex_rare *q, symbol *key)
{
    object **mirror = q ? mirror_of(q, key) : nullptr;
    return mirror ? std::atomic_ref<object *>(*mirror).load(std::memory_order_acquire) : nullptr;
}

// The extension container class, made on first use.
kivclass *g_container_class = nullptr;

void obex_container_free(obex_container *x)
{
    // A container is only ever its owner's first inlet.
    if (x->owner && x->owner->inlets == x)
        x->owner->inlets = x->next;
}

obex_container *obex_container_new(object *owner)
{
    if (!g_container_class) {
        g_container_class =
            class_new("obex_container", (method)obex_container_new, as_method(obex_container_free),
                      sizeof(obex_container), nullptr, 9, 0);
        if (!g_container_class)
            return nullptr;
        g_container_class->tiny = 1;
    }
    obex_container *x = (obex_container *)object_alloc(g_container_class);
    if (x)
        x->owner = owner;
    return x;
}

// An object whose class has no extension word keeps its extension in a
// container made its first inlet. Any thread may make the container and set
// its extension while others read them (the first look at an attribute's
// own attributes, say): both are set under this lock and read acquired.
std::mutex g_container_lock;

obex_container *first_inlet(object *x)
{
    return (obex_container *)std::atomic_ref<void *>(x->inlets).load(std::memory_order_acquire);
}

void *container_extension(obex_container *inlet)
{
    return std::atomic_ref<void *>(inlet->extension).load(std::memory_order_acquire);
}

// Whether the class's instances can hold an extension: a positive offset
// must leave room for the pointer inside the instance.
bool obex_holdable_class(const kivclass *c)
{
    if (!c || c->obex_offset < 0)
        return false;
    if (c->obex_offset > 0)
        return c->obex_offset + (int64_t)sizeof(void *) <= c->instance_size;
    return !c->tiny;
}

// What the extension slot of an object whose class can hold one holds.
void *class_slot_get(object *x, const kivclass *c)
{
    if (c->obex_offset > 0)
        return std::atomic_ref<void *>(*(void **)((char *)x + c->obex_offset))
            .load(std::memory_order_acquire);
    obex_container *inlet = first_inlet(x);
    return inlet ? container_extension(inlet) : nullptr;
}

// The extension of a live object as its class places it.
void *obex_slot_get(object *x)
{
    kivclass *c = object_class_inline(x);
    return obex_holdable_class(c) ? class_slot_get(x, c) : nullptr;
}

// A record is kept in the slot with its lowest address bit set, which tells
// it from a table handed in without reading either (another thread may be
// changing the record's count).
void *slot_value(obex_record *r) { return (void *)((uintptr_t)r | 1); }

// A slot value that is a record, not a table handed in.
obex_record *as_record(void *extension)
{
    return ((uintptr_t)extension & 1) ? (obex_record *)((uintptr_t)extension - 1) : nullptr;
}

bool obex_holdable(object *x) { return obex_holdable_class(object_class_inline(x)); }

// Sets x's container-held extension; with `only_if_empty`, keeps one another
// thread set first and answers it in *existing.
long container_set(object *x, void *extension, bool only_if_empty, void **existing)
{
    std::lock_guard<std::mutex> hold(g_container_lock);
    obex_container *inlet = first_inlet(x);
    if (!inlet) {
        if (!extension)
            return 0;
        inlet = obex_container_new(x);
        if (!inlet)
            return KIV_ERR_GENERIC;
        std::atomic_ref<void *>(x->inlets).store(inlet, std::memory_order_release);
    }
    void *now = container_extension(inlet);
    if (now && extension) {
        if (only_if_empty) {
            *existing = now;
            return 0;
        }
        error("object_obex_set_sneaky: already existing outlet object %s for %s",
              as_record(now) ? "hashtab" : object_classname(now)->name, object_classname(x)->name);
        return KIV_ERR_GENERIC;
    }
    std::atomic_ref<void *>(inlet->extension).store(extension, std::memory_order_release);
    return 0;
}

}  // namespace

obex_record *obex_record_of(void *x)
{
    return atom_objectvalid(x) ? as_record(obex_slot_get((object *)x)) : nullptr;
}

bool obex_record_implied(void *x)
{
    kivclass *c = object_class_inline(x);
    return c && c->obex_offset > 0 && obex_holdable_class(c);
}

obex_record *obex_record_enforce(void *x)
{
    if (!atom_objectvalid(x) || !obex_holdable((object *)x))
        return nullptr;
    object *ob = (object *)x;
    if (void *extension = obex_slot_get(ob))
        return as_record(extension);
    auto *r = new (std::nothrow) obex_record{};
    if (!r)
        return nullptr;
    r->refcount.store(1, std::memory_order_relaxed);
    kivclass *c = object_class_inline(ob);
    if (c->obex_offset > 0) {
        // Another thread (a retain) may make the record at the same time:
        // one of the two is kept.
        void *expected = nullptr;
        if (!std::atomic_ref<void *>(*(void **)((char *)ob + c->obex_offset))
                 .compare_exchange_strong(expected, slot_value(r), std::memory_order_acq_rel)) {
            delete r;
            return as_record(expected);
        }
        return r;
    }
    // The same race for a record kept in the container.
    void *existing = nullptr;
    if (container_set(ob, slot_value(r), true, &existing) != 0 || existing) {
        delete r;
        return existing ? as_record(existing) : nullptr;
    }
    return r;
}

obex_rare *obex_rare_enforce(obex_record *r)
{
    if (!r)
        return nullptr;
    std::atomic_ref<obex_rare *> slot(r->rare);
    if (obex_rare *q = slot.load(std::memory_order_acquire))
        return q;
    if (!hashtab_class())
        hashtab_initclass();
    auto *q = new (std::nothrow) obex_rare{};
    if (!q)
        return nullptr;
    object_embed(&q->table.ob, hashtab_class());
    q->table.slotcount = 3;
    q->table.slots = q->slots;
    q->table.extension_record = r;
    obex_rare *expected = nullptr;
    if (!slot.compare_exchange_strong(expected, q, std::memory_order_acq_rel)) {
        object_free_embedded(&q->table.ob);
        delete q;
        return expected;
    }
    return q;
}

namespace {

// The object's keyed table: a table handed in, or the one of its record's
// rest, made when missing. Null when the object has no extension and
// `make` is false, or when it can hold none.
_hashtab *extension_table(void *x, bool make)
{
    if (!atom_objectvalid(x))
        return nullptr;
    void *extension = obex_slot_get((object *)x);
    if (extension && !as_record(extension))
        return (_hashtab *)extension;
    obex_record *r = as_record(extension);
    if (!r && make)
        r = obex_record_enforce(x);
    if (!r)
        return nullptr;
    obex_rare *q = make ? obex_rare_enforce(r) : obex_rare_of(r);
    return q ? &q->table : nullptr;
}

// The extension table under `key` of the object's extension, or null.
_hashtab *obex_subtable(void *x, symbol *key)
{
    object *table = nullptr;
    if (object_obex_lookup(x, key, &table) != 0)
        return nullptr;
    return (_hashtab *)table;
}

// Sets a flag of an existing record; an object showing a fresh record gets
// a real one when a flag is raised.
void record_setbit(void *x, uint64_t bit, long on)
{
    obex_record *r = obex_record_of(x);
    if (!r && on && obex_record_implied(x))
        r = obex_record_enforce(x);
    if (r)
        r->flags = on ? (r->flags | bit) : (r->flags & ~bit);
}

long record_setbit_enforced(void *x, uint64_t bit, long on)
{
    obex_record *r = obex_record_of(x);
    if (!r && !on && obex_record_implied(x))
        return 0;
    if (!r)
        r = obex_record_enforce(x);
    if (!r)
        return KIV_ERR_GENERIC;
    r->flags = on ? (r->flags | bit) : (r->flags & ~bit);
    return 0;
}

}  // namespace

KIV_EXPORT void *object_obex_get(void *x)
{
    // An object that has, or shows, a record shows its table.
    bool make = atom_objectvalid(x) && (obex_record_of(x) || obex_record_implied(x));
    return extension_table(x, make);
}

KIV_EXPORT long object_obex_set(void *x, void *extension)
{
    if (!atom_objectvalid(x))
        return KIV_ERR_GENERIC;
    object *ob = (object *)x;
    kivclass *c = object_class_inline(ob);
    if (!obex_holdable(ob))
        return KIV_ERR_GENERIC;
    if (c->obex_offset > 0) {
        std::atomic_ref<void *>(*(void **)((char *)ob + c->obex_offset))
            .store(extension, std::memory_order_release);
        return 0;
    }
    return container_set(ob, extension, false, nullptr);
}

KIV_EXPORT void *object_obex_enforce(void *x) { return extension_table(x, true); }

void object_obex_release(object *x)
{
    void *extension = obex_slot_get(x);
    if (!extension)
        return;
    // A client freed while attached stops observing first, so no registered
    // object keeps a pointer to it.
    registry_detach_all(x);
    if (obex_record *r = as_record(extension)) {
        if (obex_rare *q = obex_rare_of(r)) {
            _hashtab *table = &q->table;
            hashtab_chuckkey(table, _sym_dumpout);
            attrtable_drophot(x, nullptr);
            // What the table holds goes as its free method would let it go;
            // its slots are the record's, never the allocator's.
            hashtab_clear(table);
            table->slots = nullptr;
            table->extension_record = nullptr;
            object_free_embedded(&table->ob);
            delete q;
        }
        object_obex_set(x, nullptr);
        delete r;
        return;
    }
    if (!atom_objectvalid(extension)) {
        cpost("object_obex_free: %lx: bad obex object\n", (unsigned long)extension);
        return;
    }
    // A table handed in from elsewhere was made, and is freed, as any table.
    _hashtab *table = (_hashtab *)extension;
    hashtab_chuckkey(table, _sym_dumpout);
    hashtab_chuckkey(table, _sym_pound_P);
    hashtab_chuckkey(table, _sym_pound_B);
    object_free(table);
    object_obex_set(x, nullptr);
}

KIV_EXPORT long object_obex_storeflags(void *x, symbol *key, object *value, long flags)
{
    if (!key)
        return KIV_ERR_INVALID_PTR;
    if (!atom_objectvalid(x) || !obex_holdable((object *)x))
        return KIV_ERR_GENERIC;
    void *extension = obex_slot_get((object *)x);
    if (extension && !as_record(extension)) {
        // A table handed in has no record to hold "#P", "#B" or "#S".
        if (key != _sym_pound_P && key != _sym_pound_B && key != sym_scheduler())
            hashtab_storeflags((_hashtab *)extension, key, value, flags);
        return 0;
    }
    obex_record *r = obex_record_enforce(x);
    if (!r)
        return KIV_ERR_GENERIC;
    if (key == _sym_attributes)
        attrtable_drophot(x, nullptr);  // its table is replaced
    obex_rare *q = nullptr;
    if (key != _sym_pound_P && key != _sym_pound_B) {
        q = obex_rare_enforce(r);
        if (!q)
            return KIV_ERR_GENERIC;
        if (key != sym_scheduler())
            hashtab_storeflags(&q->table, key, value, flags);
        mirror_set(q, key, value);
    }
    if (void **field = record_field(r, q, key))
        *field = value;
    return 0;
}

KIV_EXPORT long object_obex_store(void *x, symbol *key, object *value)
{
    return object_obex_storeflags(x, key, value, 0);
}

KIV_EXPORT long object_obex_storelong(void *x, symbol *key, long value)
{
    return object_obex_storeflags(x, key, (object *)(intptr_t)value, 2);
}

KIV_EXPORT long object_obex_storesym(void *x, symbol *key, symbol *value)
{
    return object_obex_storeflags(x, key, (object *)value, 2);
}

KIV_EXPORT long object_obex_lookup(void *x, symbol *key, object **value)
{
    if (!value)
        return KIV_ERR_GENERIC;
    *value = nullptr;
    if (key == _sym_attributes)
        attrdefer_make(x);
    kivclass *c = key ? object_class_inline(x) : nullptr;
    if (!obex_holdable_class(c))
        return KIV_ERR_GENERIC;
    void *extension = class_slot_get((object *)x, c);
    obex_record *r = as_record(extension);
    // Only a class with an extension word of its own shows a record it has
    // not made yet.
    if (!extension && c->obex_offset <= 0)
        return KIV_ERR_GENERIC;
    // The mirrored keys first: a parameter asks for them on every change.
    obex_rare *q = r ? obex_rare_of(r) : nullptr;
    if (object *mirrored = mirror_get(q, key)) {
        *value = mirrored;
        return 0;
    }
    if (is_record_key(key) && (r || !extension)) {
        // Without a record yet the object shows a fresh one: found, and null.
        void **field = r ? record_field(r, q, key) : nullptr;
        *value = field ? (object *)*field : nullptr;
        return 0;
    }
    _hashtab *table = r ? (q ? &q->table : nullptr) : (_hashtab *)extension;
    if (!table)
        return KIV_ERR_GENERIC;
    return hashtab_lookup(table, key, value) == 0 ? 0 : KIV_ERR_GENERIC;
}

namespace {
object *mirrored_entry(void *x, object *obex_rare::*field, symbol *key)
{
    if (!x)
        return nullptr;
    kivclass *c = object_class_inline(x);
    if (obex_holdable_class(c)) {
        obex_rare *q = obex_rare_of(as_record(class_slot_get((object *)x, c)));
        if (object *found =
                q ? std::atomic_ref<object *>(q->*field).load(std::memory_order_acquire) : nullptr)
            return found;
    }
    // No mirror set: the general lookup tells a table handed in, or none.
    object *found = nullptr;
    object_obex_lookup(x, key, &found);
    return found;
}
}  // namespace

object *obex_parameter_get(void *x)
{
    return mirrored_entry(x, &obex_rare::parameter, g_key_parameter);
}

object *obex_parameter_hub_get(void *x)
{
    return mirrored_entry(x, &obex_rare::parameter_hub, g_key_parameter_hub);
}

KIV_EXPORT long object_obex_lookuplong(void *x, symbol *key, long *value)
{
    object *found = nullptr;
    long result = object_obex_lookup(x, key, &found);
    if (value)
        *value = (long)(intptr_t)found;
    return value ? result : (long)KIV_ERR_GENERIC;
}

KIV_EXPORT long object_obex_lookupsym(void *x, symbol *key, symbol **value)
{
    object *found = nullptr;
    long result = object_obex_lookup(x, key, &found);
    if (value)
        *value = (symbol *)found;
    return value ? result : (long)KIV_ERR_GENERIC;
}

KIV_EXPORT long object_obex_chuck(void *x, symbol *key)
{
    _hashtab *table = extension_table(x, false);
    if (!table)
        return KIV_ERR_GENERIC;
    obex_rare *q = obex_rare_of(obex_record_of(x));
    if (q && table == &q->table)
        mirror_set(q, key, nullptr);
    if (key == _sym_attributes)
        attrtable_drophot(x, nullptr);
    return hashtab_chuckkey(table, key);
}

KIV_EXPORT long object_obex_dumpout(void *x, symbol *selector, long count, atom *atoms)
{
    object *out = nullptr;
    if (object_obex_lookup(x, _sym_dumpout, &out) != 0 || !out)
        return KIV_ERR_GENERIC;
    outlet_anything((outlet *)out, selector, (short)count, atoms);
    return 0;
}

KIV_EXPORT long object_sticky(void *x, symbol *table_key, symbol *name, object *value)
{
    if (!x || !table_key || !name || !value)
        return KIV_ERR_INVALID_PTR;
    _hashtab *table = obex_subtable(x, table_key);
    if (!table) {
        table = hashtab_new(0);
        if (!table)
            return KIV_ERR_GENERIC;
        if (object_obex_store(x, table_key, (object *)table) != 0) {
            object_free(table);
            return KIV_ERR_GENERIC;
        }
    }
    hashtab_store(table, name, value);
    return 0;
}

KIV_EXPORT long object_sticky_clear(void *x, symbol *table_key, symbol *name)
{
    if (!x || !table_key)
        return KIV_ERR_INVALID_PTR;
    _hashtab *table = obex_subtable(x, table_key);
    if (!table)
        return KIV_ERR_GENERIC;
    if (table_key == _sym_attributes)
        attrtable_drophot(x, name == _sym_all ? nullptr : name);
    if (!name || name == _sym_all)
        return hashtab_delete(extension_table(x, false), table_key);
    return hashtab_delete(table, name);
}

KIV_EXPORT long object_addmethod(void *x, method function, const char *name, ...)
{
    kivclass *c = object_class_inline(x);
    if (!c)
        return KIV_ERR_INVALID_PTR;
    c->flags |= CLASS_FLAG_OBJECT_METHODS;
    messlist_changed();
    messlist entry{};
    entry.selector = gensym(name ? name : "");
    entry.function = function;
    va_list ap;
    va_start(ap, name);
    class_readtypes(entry.types, -1, ap, 7, false, nullptr);
    va_end(ap);
    object *m = method_object_new_messlist(&entry);
    if (!m)
        return 0;
    // Sticky method attributes are applied once attributes exist.
    if (object_sticky(x, _sym_methods, entry.selector, m) != 0)
        object_free(m);
    return 0;
}

namespace {

// Takes `key` out of the extension table held under `table_key`, freeing its
// value by the table's flags or (chuck) never.
long obex_subtable_remove(void *x, symbol *table_key, symbol *key, bool free_value)
{
    if (!x || !key)
        return KIV_ERR_INVALID_PTR;
    _hashtab *table = obex_subtable(x, table_key);
    if (!table)
        return KIV_ERR_GENERIC;
    if (free_value)
        hashtab_delete(table, key);
    else
        hashtab_chuckkey(table, key);
    return 0;
}

}  // namespace

KIV_EXPORT long object_deletemethod(void *x, symbol *selector)
{
    return obex_subtable_remove(x, _sym_methods, selector, true);
}

KIV_EXPORT long object_chuckmethod(void *x, symbol *selector)
{
    return obex_subtable_remove(x, _sym_methods, selector, false);
}

KIV_EXPORT long object_chuckattr(void *x, symbol *name)
{
    attrtable_drophot(x, name);
    return obex_subtable_remove(x, _sym_attributes, name, false);
}

KIV_EXPORT long object_obex_flags_get(void *x)
{
    obex_record *r = obex_record_of(x);
    return r ? (long)r->flags : 0;
}

KIV_EXPORT long object_obex_registered_get(void *x)
{
    return (object_obex_flags_get(x) & OBEX_FLAG_REGISTERED) ? 1 : 0;
}

KIV_EXPORT void object_obex_registered_set(void *x, long on)
{
    record_setbit(x, OBEX_FLAG_REGISTERED, on);
}

KIV_EXPORT void object_obex_has_clients_set(void *x, long on)
{
    record_setbit(x, OBEX_FLAG_HAS_CLIENTS, on);
}

KIV_EXPORT long object_obex_posted_get(void *x)
{
    return (object_obex_flags_get(x) & OBEX_FLAG_POSTED) ? 1 : 0;
}

KIV_EXPORT long object_obex_posted_set(void *x, long on)
{
    if (!obex_record_of(x) && !obex_record_implied(x))
        return KIV_ERR_GENERIC;
    record_setbit(x, OBEX_FLAG_POSTED, on);
    return 0;
}

KIV_EXPORT long object_obex_autostimulate_set(void *x, long on)
{
    return record_setbit_enforced(x, OBEX_FLAG_AUTOSTIMULATE, on);
}

KIV_EXPORT long object_obex_needsschedpurge_set(void *x, long on)
{
    return record_setbit_enforced(x, OBEX_FLAG_PURGE_CLOCKS, on);
}

KIV_EXPORT long object_obex_needsqueuepurge_set(void *x, long on)
{
    return record_setbit_enforced(x, OBEX_FLAG_PURGE_QELEMS, on);
}

KIV_EXPORT void object_obex_free(void *) {}

KIV_EXPORT void object_obex_quickref(void *, long *, symbol **)
{
    warn("object_obex_quickref obsolete");
}

// Start-up and shutdown of the object layer.

namespace {

bool g_obex_initialized = false;
_hashtab *g_reg_object_namespace = nullptr;
_hashtab *g_reg_object_pointermap = nullptr;

constexpr long kPointerMapSlots = 3499;

// Names this layer uses, interned once at start-up.
constexpr const char *kStartupSymbols[] = {"default", "object_clone", "methods", "stdargs",
                                           "all",     "time",         "#S"};

}  // namespace

bool obex_initialized(void) { return g_obex_initialized; }

_hashtab *obex_reg_namespace(void) { return g_reg_object_namespace; }
_hashtab *obex_reg_pointermap(void) { return g_reg_object_pointermap; }

namespace {
void obfile_deferred(void)
{
    if (g_layer_hooks.obfile_initclass)
        g_layer_hooks.obfile_initclass();
}
void xmltree_deferred(void)
{
    if (g_layer_hooks.xmltree_init)
        g_layer_hooks.xmltree_init();
}

// Kernel classes nothing uses at start-up, made by the first lookup of any of
// their names.
constexpr classreg_deferred kUnusedAtStart[] = {
    {nullptr, "obex_tester", obextester_initclass},
    {nullptr, "obex_tester_subclass", obextester_initclass},
    {nullptr, "obfile", obfile_deferred},
    {nullptr, "xmltree_document", xmltree_deferred},
    {nullptr, "xmltree_element", xmltree_deferred},
    {nullptr, "xmltree_attribute", xmltree_deferred},
    {nullptr, "xmltree_text", xmltree_deferred},
    {nullptr, "xmltree_comment", xmltree_deferred},
    {nullptr, "xmltree_cdata", xmltree_deferred},
};
}  // namespace

KIV_EXPORT long obex_init(void)
{
    if (g_obex_initialized)
        return 0;
    g_obex_initialized = true;
    rand_setseed(0);
    rerand();
    // The fixed entries are handed out by lookups from any thread later;
    // filling them here keeps their first use off those threads.
    method_nonmethod_entry();
    method_free_entry();
    attr_getdump_entry();
    attr_setvalueof_entry();
    for (const char *name : kStartupSymbols)
        gensym(name);
    g_key_parameter = gensym("_parameter");
    g_key_parameter_hub = gensym("_parameter_hub");

    linklist_initclass();
    hashtab_initclass();

    if (!classreg_init()) {
        error("couldn't make class namespace");
        return KIV_ERR_GENERIC;
    }
    symbol *nobox = _sym_nobox;
    class_register(nobox, linklist_class());
    class_register(nobox, hashtab_class());
    class_register(nobox, hashtab_entry_class());

    g_reg_object_namespace = hashtab_new(0);
    if (!g_reg_object_namespace) {
        error("couldn't make registered object namespace");
        return KIV_ERR_GENERIC;
    }
    g_reg_object_pointermap = hashtab_new(kPointerMapSlots);

    // The kernel classes in their fixed order; a class that needs another
    // comes after it (the registration records carry an attribute, so they
    // follow the attribute classes).
    method_object_initclass();
    atomarray_init();
    attr_init();
    if (g_layer_hooks.scheduler_init)
        g_layer_hooks.scheduler_init();
    registry_initclasses();
    gensym("subscribe_attach");
    gensym("subscribe_detach");
    objref_initclass();
    string_initclass();
    dictionary_initclass();
    classreg_defer(kUnusedAtStart, (long)std::size(kUnusedAtStart));
    quickmap_initclass();
    symobject_initclass();
    if (g_layer_hooks.parameter_init)
        g_layer_hooks.parameter_init();
    if (g_layer_hooks.multigraph_init)
        g_layer_hooks.multigraph_init();
    return 0;
}

KIV_EXPORT void obex_shutdown(void)
{
    // The reference-page cache is freed before the parameter globals once
    // that module exists; the projects' step comes last. The classes, name
    // spaces and registration tables stay until the process ends: the
    // shutdown steps after this one and the quit tasks still make, find and
    // free objects, and objects alive at exit still point at their classes.
    if (g_layer_hooks.parameter_free)
        g_layer_hooks.parameter_free();
    if (g_layer_hooks.project_shutdown)
        g_layer_hooks.project_shutdown();
}
