// The per-object extension: a 3-slot hash table whose extension_record points
// at the object's record of flags, registration, reference count and the
// "#P"/"#B"/"#S" values. Where an object keeps it is its class's obex_offset:
// a word inside the object, or the first inlet (an inlet-shaped container
// when the object has none). Owner thread only, except the refcount (atomic).

#include "core/objects/obex.h"
#include "core/objects/object.h"
#include "core/values/atom.h"
#include "core/objects/callcast.h"
#include "core/values/globalsymbol.h"

#include "core/objects/attrdefer.h"
#include "core/objects/attrtable.h"
#include "core/objects/class.h"
#include "core/objects/classreg.h"
#include "core/values/hashtab.h"
#include "core/values/linklist.h"
#include "core/objects/method.h"
#include "core/objects/obextester.h"
#include "core/files/obfile.h"
#include "core/objects/objref.h"
#include "core/objects/registry.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/multigraph.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/stringobj.h"
#include "kiv/random.h"
#include "kiv/quickmap.h"
#include "kiv/symbol.h"
#include "kiv/xmltree.h"
#include "kiv/sysmem.h"
#include "core/base/layerhooks.h"

#include <cstring>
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
// table.
void **record_field(obex_record *r, symbol *key)
{
    if (key == _sym_attributes)
        return (void **)&r->attributes;
    if (key == _sym_pound_P)
        return (void **)&r->patcher;
    if (key == _sym_pound_B)
        return (void **)&r->box;
    if (key == _sym_time)
        return &r->time_record;
    if (key == sym_scheduler())
        return (void **)&r->owner_scheduler;
    return nullptr;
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

obex_container *first_inlet(object *x) { return (obex_container *)x->inlets; }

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

// The extension of a live object as its class places it.
void *obex_slot_get(object *x)
{
    kivclass *c = object_class(x);
    if (!obex_holdable_class(c))
        return nullptr;
    if (c->obex_offset > 0)
        return *(void **)((char *)x + c->obex_offset);
    if (!x->inlets)
        return nullptr;
    return first_inlet(x)->extension;
}

bool obex_holdable(object *x) { return obex_holdable_class(object_class(x)); }

}  // namespace

namespace {

// An extension made here is one block: the record, the table (an object
// embedded in the block) and the table's three slots. Every box, its object
// and text field, and every cord has one, so one allocation instead of three
// and no live-object entry is what a patcher of many boxes saves most on.
struct obex_block {
    obex_record record;
    _hashtab table;
    t_linklist *slots[3];
};

// The block the extension table was made in, or null for a table made
// elsewhere and handed to object_obex_set.
obex_block *block_of(_hashtab *table)
{
    auto *r = (obex_record *)table->extension_record;
    if (!r)
        return nullptr;
    auto *b = (obex_block *)((char *)r - offsetof(obex_block, record));
    return &b->table == table ? b : nullptr;
}

}  // namespace

void *obex_make(object *x)
{
    if (!hashtab_class())
        hashtab_initclass();
    obex_block *b = new (std::nothrow) obex_block{};
    if (!b)
        return nullptr;
    b->record.refcount.store(1);
    _hashtab *table = &b->table;
    object_embed(&table->ob, hashtab_class());
    table->slotcount = 3;
    table->slots = b->slots;
    table->extension_record = &b->record;
    if (object_obex_set(x, table) != 0) {
        object_free_embedded(&table->ob);
        delete b;
        return nullptr;
    }
    return table;
}

namespace {

obex_record *record_of(void *x) { return obex_record_get(object_obex_get(x)); }

// The extension table under `key` of the object's extension, or null.
_hashtab *obex_subtable(void *x, symbol *key)
{
    object *table = nullptr;
    if (object_obex_lookup(x, key, &table) != 0)
        return nullptr;
    return (_hashtab *)table;
}

void record_setbit(void *x, uint64_t bit, long on)
{
    if (obex_record *r = record_of(x))
        r->flags = on ? (r->flags | bit) : (r->flags & ~bit);
}

long record_setbit_enforced(void *x, uint64_t bit, long on)
{
    obex_record *r = obex_record_get(object_obex_enforce(x));
    if (!r)
        return KIV_ERR_GENERIC;
    r->flags = on ? (r->flags | bit) : (r->flags & ~bit);
    return 0;
}

}  // namespace

obex_record *obex_record_get(void *extension)
{
    if (!atom_objectvalid(extension))
        return nullptr;
    return (obex_record *)((_hashtab *)extension)->extension_record;
}

KIV_EXPORT void *object_obex_get(void *x)
{
    if (!atom_objectvalid(x))
        return nullptr;
    return obex_slot_get((object *)x);
}

KIV_EXPORT long object_obex_set(void *x, void *extension)
{
    if (!atom_objectvalid(x))
        return KIV_ERR_GENERIC;
    object *ob = (object *)x;
    kivclass *c = object_class(ob);
    if (!obex_holdable(ob))
        return KIV_ERR_GENERIC;
    if (c->obex_offset > 0) {
        *(void **)((char *)ob + c->obex_offset) = extension;
        return 0;
    }
    if (!ob->inlets) {
        if (!extension)
            return 0;
        obex_container *container = obex_container_new(ob);
        if (!container)
            return KIV_ERR_GENERIC;
        ob->inlets = container;
    }
    obex_container *inlet = first_inlet(ob);
    if (inlet->extension && extension) {
        error("object_obex_set_sneaky: already existing outlet object %s for %s",
              object_classname(inlet->extension)->name, object_classname(ob)->name);
        return KIV_ERR_GENERIC;
    }
    inlet->extension = extension;
    return 0;
}

KIV_EXPORT void *object_obex_enforce(void *x)
{
    if (!atom_objectvalid(x) || !obex_holdable((object *)x))
        return nullptr;
    if (void *extension = object_obex_get(x))
        return extension;
    return obex_make((object *)x);
}

void object_obex_release(object *x)
{
    void *extension = object_obex_get(x);
    if (!extension)
        return;
    if (!atom_objectvalid(extension)) {
        cpost("object_obex_free: %lx: bad obex object\n", (unsigned long)extension);
        return;
    }
    _hashtab *table = (_hashtab *)extension;
    // A client freed while attached stops observing first, so no registered
    // object keeps a pointer to it.
    registry_detach_all(x);
    hashtab_chuckkey(table, _sym_dumpout);
    hashtab_chuckkey(table, _sym_pound_P);
    hashtab_chuckkey(table, _sym_pound_B);
    if (obex_block *b = block_of(table)) {
        // What the table holds goes as its free method would let it go; its
        // slots are the block's, never the allocator's.
        hashtab_clear(table);
        table->slots = nullptr;
        table->extension_record = nullptr;
        object_free_embedded(&table->ob);
        object_obex_set(x, nullptr);
        delete b;
        return;
    }
    // A table handed in from elsewhere was made, and is freed, as any table.
    object_free(table);
    object_obex_set(x, nullptr);
}

KIV_EXPORT long object_obex_storeflags(void *x, symbol *key, object *value, long flags)
{
    if (!key)
        return KIV_ERR_INVALID_PTR;
    void *extension = object_obex_enforce(x);
    if (!extension)
        return KIV_ERR_GENERIC;
    if (key != _sym_pound_P && key != _sym_pound_B && key != sym_scheduler())
        hashtab_storeflags((_hashtab *)extension, key, value, flags);
    if (obex_record *r = obex_record_get(extension))
        if (void **field = record_field(r, key))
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
    void *extension = object_obex_get(x);
    if (!extension || !key)
        return KIV_ERR_GENERIC;
    obex_record *r = obex_record_get(extension);
    if (r && is_record_key(key)) {
        *value = (object *)*record_field(r, key);
        return 0;
    }
    return hashtab_lookup((_hashtab *)extension, key, value) == 0 ? 0 : KIV_ERR_GENERIC;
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
    void *extension = object_obex_get(x);
    if (!extension)
        return KIV_ERR_GENERIC;
    return hashtab_chuckkey((_hashtab *)extension, key);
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
    if (!name || name == _sym_all)
        return hashtab_delete((_hashtab *)object_obex_get(x), table_key);
    return hashtab_delete(table, name);
}

KIV_EXPORT long object_addmethod(void *x, method function, const char *name, ...)
{
    kivclass *c = object_class(x);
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
    return obex_subtable_remove(x, _sym_attributes, name, false);
}

KIV_EXPORT long object_obex_flags_get(void *x)
{
    obex_record *r = record_of(x);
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
    if (!record_of(x))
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

    linklist_initclass();
    hashtab_initclass();

    if (!classreg_init()) {
        error("couldn't make class namespace");
        return KIV_ERR_GENERIC;
    }
    symbol *nobox = gensym("nobox");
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
    scheduler_init();
    registry_initclasses();
    gensym("subscribe_attach");
    gensym("subscribe_detach");
    objref_initclass();
    string_initclass();
    dictionary_initclass();
    obextester_initclass();
    obfile_initclass();
    quickmap_initclass();
    symobject_initclass();
    xmltree_init();
    if (g_layer_hooks.parameter_init)
        g_layer_hooks.parameter_init();
    multigraph_init();
    return 0;
}

KIV_EXPORT void obex_shutdown(void)
{
    // The reference-page cache is freed before, and the open projects after,
    // the parameter globals once those modules exist. The classes, name
    // spaces and registration tables stay until the process ends: the
    // shutdown steps after this one and the quit tasks still make, find and
    // free objects, and objects alive at exit still point at their classes.
    if (g_layer_hooks.parameter_free)
        g_layer_hooks.parameter_free();
}

namespace {

void post_sym_now(object *x, symbol *s, short, atom *) { object_post(x, "%s", s->name); }
void error_sym_now(object *x, symbol *s, short, atom *) { object_error(x, "%s", s->name); }

// The console line is written on the main thread: at once there, otherwise
// queued with the symbol (symbols live for the whole run).
void console_sym(object *x, symbol *s, void (*now)(object *, symbol *, short, atom *))
{
    if (!s)
        return;
    defer_medium(x, as_method(now), s, 0, nullptr);
}

}  // namespace

KIV_EXPORT void post_sym(object *x, symbol *s) { console_sym(x, s, post_sym_now); }

KIV_EXPORT void error_sym(object *x, symbol *s) { console_sym(x, s, error_sym_now); }
