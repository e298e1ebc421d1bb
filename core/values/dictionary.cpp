// The dictionary: symbol keys in insertion order, each holding one atom. Its
// two tables are real kernel containers that externals may read: the hash
// table `entries` (key -> entry; it starts with one slot and the dictionary
// widens it as it grows) and the list `order` (the entries in insertion
// order). Entries are records with an object header of class
// "dictionary_entry" that the dictionary's store allocates in blocks and
// frees itself, so neither table frees what it holds; freeing an entry frees
// its owned value. Invariants: a key occurs once and is in both tables;
// replacing a value keeps the entry's place; an entry removed during a walk
// stays readable until the last walk ends. Locking: each table locks itself
// unless the dictionary is read-only, and the store's mutex guards its
// blocks; a sequence of calls is not atomic, so one thread changes a
// dictionary at a time.

#include "core/values/dictionary.h"

#include "core/values/atom.h"
#include "core/values/atomarray.h"
#include "core/objects/callcast.h"
#include "core/values/hashtab.h"
#include "core/values/stringobj.h"
#include "core/base/sysmem.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/json.h"
#include "kiv/method.h"
#include "kiv/mess.h"
#include "kiv/obex.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "kiv/strings.h"
#include "kiv/systhread.h"
#include "kiv/symbol.h"
#include "kiv/atomtext.h"
#include "kiv/binbuf.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

kivclass *g_dictionary_class = nullptr;
kivclass *g_entry_class = nullptr;
std::atomic<long> g_instances{0};

constexpr uint64_t kNotOwned = CONTAINER_FLAG_REFERENCE | CONTAINER_FLAG_DATA;
constexpr size_t kPathNameMax = 2048;
constexpr size_t kErrorTextMax = 2048;

struct Syms {
    symbol *atomarray, *dictionary, *prototype, *getptr, *string, *attr_offset_array, *nobox,
        *style, *onoff, *rgba, *empty;
};

const Syms &syms()
{
    static const Syms s = {gensym("atomarray"), gensym("dictionary"),
                           gensym("prototype"), gensym("getptr"),
                           gensym("string"),    gensym("attr_offset_array"),
                           gensym("nobox"),     gensym("style"),
                           gensym("onoff"),     gensym("rgba"),
                           gensym("")};
    return s;
}

bool owned_object(const atom &value, uint64_t flags)
{
    return value.type == ATOM_OBJ && !(flags & kNotOwned) && atom_objectvalid(value.value.obj);
}

void entry_fill(t_dictionary_entry *e, symbol *key, const atom *value, uint64_t flags)
{
    e->ob.messages = &dictionary_entry_class()->message_list[1];
    e->ob.magic = OBJECT_MAGIC;
    e->ob.inlets = nullptr;
    e->ob.outlets = nullptr;
    e->key = key;
    e->value = *value;
    e->flags = flags;
}

// The class's constructor, for an entry made by name (the object layer owns
// that one); a dictionary's own entries come from its store.
t_dictionary_entry *entry_new(symbol *key, const atom *value)
{
    t_dictionary_entry *e = (t_dictionary_entry *)object_alloc(dictionary_entry_class());
    atom none = {};
    if (e)
        entry_fill(e, key, value ? value : &none, 0);
    return e;
}

void entry_release_value(t_dictionary_entry *e)
{
    if (owned_object(e->value, e->flags))
        object_free(e->value.value.obj);
    e->value.type = ATOM_NONE;
    e->value.value.integer = 0;
}

// The class's free method, for an entry freed by name: only its value.
void entry_free(t_dictionary_entry *e)
{
    if (e)
        entry_release_value(e);
}

}  // namespace

namespace {

// An entry and the hash table's record of it, made and freed together.
struct EntryRecord {
    t_dictionary_entry entry;  // first: an entry is its record
    t_hashtab_entry slot;      // in the entries table, value = &entry
};

EntryRecord *record_of(t_dictionary_entry *e) { return (EntryRecord *)e; }

}  // namespace

// Entries, with their hash-table records, are allocated by the store, not
// by the object layer, in blocks that grow with the dictionary: a document
// holds hundreds of thousands of entries and they are never registered,
// retained or attached. A disposed entry goes onto the free list for the
// next new key. The first few entries live in the store itself: most
// dictionaries of a document are small, and each allocation saved is one
// less to make and free. Because the store frees the entries and their
// records, neither table frees what it holds.
struct dictionary_store {
    EntryRecord first[4];
    std::vector<EntryRecord *> blocks;  // the ones allocated after first
    EntryRecord *newest = nullptr;
    size_t block_used = 0;                      // entries handed out from the newest block
    size_t block_size = 0;                      // entries in the newest block
    t_dictionary_entry *spare = nullptr;        // free list, linked through value
    std::vector<t_dictionary_entry *> retired;  // removed while the order was walked
    size_t count = 0;                           // entries in both tables
    std::mutex mutex;                           // the blocks, spare, retired and count

    t_dictionary_entry *make(symbol *key, const atom *value, uint64_t flags)
    {
        t_dictionary_entry *e = spare;
        if (e) {
            spare = (t_dictionary_entry *)e->value.value.obj;
        } else {
            EntryRecord *r;
            if (block_used == block_size) {
                // 4, 8, 16, 32, then 64 at a time: small dictionaries stay small.
                size_t size = block_size ? (block_size < 64 ? block_size * 2 : 64) : 4;
                EntryRecord *block = first;
                if (block_size) {
                    block = (EntryRecord *)malloc(size * sizeof(EntryRecord));
                    if (!block)
                        return nullptr;
                    try {
                        blocks.push_back(block);
                    } catch (...) {
                        free(block);
                        return nullptr;
                    }
                }
                newest = block;
                block_size = size;
                block_used = 0;
            }
            r = newest + block_used++;
            e = &r->entry;
        }
        entry_fill(e, key, value, flags);
        t_hashtab_entry *slot = &record_of(e)->slot;
        slot->ob.messages = &hashtab_entry_class()->message_list[1];
        slot->ob.magic = OBJECT_MAGIC;
        slot->ob.inlets = nullptr;
        slot->ob.outlets = nullptr;
        slot->key = key;
        slot->value = &e->ob;
        // The table never frees the entry: the store does.
        slot->flags = CONTAINER_FLAG_REFERENCE;
        slot->owner = nullptr;
        return e;
    }
    // The entry's value has been released.
    void dispose(t_dictionary_entry *e)
    {
        record_of(e)->slot.ob.magic = 0;
        record_of(e)->slot.key = nullptr;
        e->ob.magic = 0;
        e->key = nullptr;
        e->value.type = ATOM_NONE;
        e->value.value.obj = (object *)spare;
        spare = e;
    }
    ~dictionary_store()
    {
        for (EntryRecord *block : blocks)
            free(block);
    }
};

namespace {

// Locks the store for one step unless its dictionary is read-only (then one
// thread uses it and nothing needs guarding).
struct StoreLock {
    std::mutex *m;
    explicit StoreLock(t_dictionary *d) : m(d->order->readonly ? nullptr : &d->store->mutex)
    {
        if (m)
            m->lock();
    }
    ~StoreLock()
    {
        if (m)
            m->unlock();
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;
};

// A table that starts with one slot and, past sixteen entries, grows to two
// slots per entry whenever it holds more than two entries per slot: small
// dictionaries, the most common, make one slot list, and large ones keep
// their lookups short.
constexpr long kFirstSlots = 1;
constexpr size_t kOneSlotMax = 16;
constexpr size_t kEntriesPerSlot = 2;

bool tables_make(t_dictionary *d)
{
    d->entries = hashtab_new(kFirstSlots);
    d->order = linklist_new();
    d->store = new (std::nothrow) dictionary_store;
    if (!d->entries || !d->order || !d->store) {
        if (d->entries)
            object_free(d->entries);
        if (d->order)
            object_free(d->order);
        delete d->store;
        d->entries = nullptr;
        d->order = nullptr;
        d->store = nullptr;
        return false;
    }
    hashtab_flags(d->entries, CONTAINER_FLAG_REFERENCE);
    linklist_flags(d->order, CONTAINER_FLAG_REFERENCE);
    return true;
}

bool tables_ok(t_dictionary *d) { return d && d->entries && d->order && d->store; }

void grow_if_crowded(t_dictionary *d, size_t count)
{
    if (count > kOneSlotMax && count > kEntriesPerSlot * (size_t)d->entries->slotcount)
        hashtab_resize(d->entries, (long)((2 * count) | 1));
}

// Every entry of the order, for taking them all out of both tables.
std::vector<t_dictionary_entry *> order_entries(t_dictionary *d)
{
    std::vector<t_dictionary_entry *> all;
    all.reserve((size_t)d->order->count);
    for (t_linklistelem *n = d->order->head; n; n = n->next)
        if (n->object)
            all.push_back((t_dictionary_entry *)n->object);
    return all;
}

// Releases the values of entries already out of both tables (outside any
// lock: a value's own free may read this dictionary), then gives the
// entries back to the store, or keeps them readable while a walk of the
// order runs.
void entries_release(t_dictionary *d, const std::vector<t_dictionary_entry *> &gone)
{
    for (t_dictionary_entry *e : gone)
        entry_release_value(e);
    bool walked = linklist_isiterating(d->order) != 0;
    StoreLock lock(d);
    for (t_dictionary_entry *e : gone) {
        if (walked) {
            e->key = nullptr;
            d->store->retired.push_back(e);
        } else {
            d->store->dispose(e);
        }
    }
}

void retired_flush(t_dictionary *d)
{
    if (linklist_isiterating(d->order))
        return;
    StoreLock lock(d);
    for (t_dictionary_entry *e : d->store->retired)
        d->store->dispose(e);
    d->store->retired.clear();
}

// Empties both tables without a word to the table's clients.
void tables_empty(t_dictionary *d)
{
    std::vector<t_dictionary_entry *> gone = order_entries(d);
    int64_t flags = d->entries->flags;
    d->entries->flags = flags | CONTAINER_FLAG_SILENT;
    hashtab_clear(d->entries);
    d->entries->flags = flags;
    linklist_clear(d->order);
    {
        StoreLock lock(d);
        d->store->count = 0;
    }
    entries_release(d, gone);
}

void owner_set(t_hashtab *x)
{
    for (int64_t i = 0; i < x->slotcount; i++)
        if (t_linklist *list = x->slots[i])
            for (t_linklistelem *n = list->head; n; n = n->next)
                if (n->object)
                    ((t_hashtab_entry *)n->object)->owner = x;
}

// The two dictionaries trade their entries. Each keeps its own table object,
// so the clients attached to it stay, and the tables trade their slots.
void tables_swap(t_dictionary *a, t_dictionary *b)
{
    std::swap(a->entries->slotcount, b->entries->slotcount);
    std::swap(a->entries->slots, b->entries->slots);
    std::swap(a->entries->readonly, b->entries->readonly);
    owner_set(a->entries);
    owner_set(b->entries);
    std::swap(a->order, b->order);
    std::swap(a->store, b->store);
}

void tables_free(t_dictionary *d)
{
    // A value freed here that reads this dictionary finds the values
    // released so far as empty atoms.
    for (t_linklistelem *n = d->order->head; n; n = n->next)
        if (n->object)
            entry_release_value((t_dictionary_entry *)n->object);
    object_free(d->entries);
    object_free(d->order);
    delete d->store;
    d->entries = nullptr;
    d->order = nullptr;
    d->store = nullptr;
}

bool is_class(void *x, symbol *name) { return atom_objectvalid(x) && object_classname(x) == name; }

// The converting lookup: a string value turns into the symbol of its text.
t_dictionary_entry *lookup(t_dictionary *d, symbol *key, bool convert)
{
    t_dictionary_entry *e = dictionary_entry_find(d, key);
    if (e && convert && atomisstring(&e->value)) {
        if (e->flags & kNotOwned) {
            // A string the dictionary does not own is read, never freed.
            const char *text = atom_stringtext(e->value.value.obj);
            atom_setsym(&e->value, gensym(text ? text : ""));
        } else {
            string_atom_tosymbol(&e->value);
        }
    }
    return e;
}

// The clone rule of clone, merge, copyunique and copyentries.
long store_cloned(t_dictionary *dst, t_dictionary_entry *e, const char *who)
{
    if (e->value.type != ATOM_OBJ || (e->flags & kNotOwned))
        return dictionary_appendatom_flags(dst, e->key, &e->value, (long)e->flags);
    object *o = e->value.value.obj;
    void *clone = atom_objectvalid(o) ? object_clone(o) : nullptr;
    if (!clone)
        cpost("%s: non-clonable entity for key %s; class is %s\n", who, symbol_text(e->key),
              atom_objectvalid(o) ? symbol_text(object_classname(o)) : "<NULL>");
    atom a;
    atom_setobj(&a, clone);
    return dictionary_appendatom_flags(dst, e->key, &a, 0);
}

// Calls fn(entry) for every entry in insertion order by the list's walk
// rules: fn may change the dictionary; an entry it removes is not visited
// and stays readable until the walk ends.
template <typename Fn> void each_entry(t_dictionary *d, Fn fn)
{
    if (!tables_ok(d))
        return;
    auto visit = [](void *item, void *arg) -> void * {
        (*(Fn *)arg)((t_dictionary_entry *)item);
        return nullptr;
    };
    linklist_funall(d->order, (method)(void (*)(void))(void *(*)(void *, void *))visit, &fn);
    retired_flush(d);
}

long keys_collect(t_dictionary *d, long *count, symbol ***keys, bool ordered)
{
    if (!count || !keys)
        return KIV_ERR_GENERIC;
    *count = 0;
    *keys = nullptr;
    if (!tables_ok(d))
        return KIV_ERR_GENERIC;
    if (!ordered)
        return hashtab_getkeys(d->entries, count, keys) == 0 && (*keys || !*count)
                   ? 0
                   : KIV_ERR_GENERIC;
    t_linklist *order = d->order;
    bool locked = !order->readonly;
    if (locked)
        systhread_mutex_lock(order->mutex);
    long n = 0;
    for (t_linklistelem *node = order->head; node; node = node->next)
        if (node->object)
            n++;
    symbol **out = n ? (symbol **)sysmem_newptr((t_ptr_size)n * sizeof(symbol *)) : nullptr;
    long i = 0;
    if (out)
        for (t_linklistelem *node = order->head; node; node = node->next)
            if (node->object)
                out[i++] = ((t_dictionary_entry *)node->object)->key;
    if (locked)
        systhread_mutex_unlock(order->mutex);
    if (n && !out)
        return KIV_ERR_GENERIC;
    *count = i;
    *keys = out;
    return 0;
}

}  // namespace

void dictionary_walk(t_dictionary *d, void (*fn)(t_dictionary_entry *, void *), void *arg)
{
    if (!tables_ok(d))
        return;
    t_linklist *order = d->order;
    bool locked = !order->readonly;
    if (locked)
        systhread_mutex_lock(order->mutex);
    for (t_linklistelem *node = order->head; node; node = node->next)
        if (node->object)
            fn((t_dictionary_entry *)node->object, arg);
    if (locked)
        systhread_mutex_unlock(order->mutex);
}

// ---- Classes ----

#define D_MESSAGE(name, fn)                                                                        \
    {                                                                                              \
        name, as_method(fn)                                                                        \
    }

KIV_EXPORT void dictionary_initclass(void)
{
    if (g_dictionary_class)
        return;
    syms();
    gensym("dictionary_instances");
    gensym("getatoms");
    gensym("copyatoms");
    static const ContainerMessage entry_messages[] = {
        D_MESSAGE("getkey", dictionary_entry_getkey),
        D_MESSAGE("getvalue", dictionary_entry_getvalue),
        D_MESSAGE("getvalues", dictionary_entry_getvalues),
    };
    g_entry_class =
        container_class_make("dictionary_entry", as_method(entry_new), as_method(entry_free),
                             sizeof(t_dictionary_entry), entry_messages);
    static const ContainerMessage messages[] = {
        D_MESSAGE("appendlong", dictionary_appendlong),
        D_MESSAGE("appendfloat", dictionary_appendfloat),
        D_MESSAGE("appendsym", dictionary_appendsym),
        D_MESSAGE("appendatom", dictionary_appendatom),
        D_MESSAGE("appendattribute", dictionary_appendattribute),
        D_MESSAGE("appendatoms", dictionary_appendatoms),
        D_MESSAGE("appendatomarray", dictionary_appendatomarray),
        D_MESSAGE("appenddictionary", dictionary_appenddictionary),
        D_MESSAGE("getlong", dictionary_getlong),
        D_MESSAGE("getfloat", dictionary_getfloat),
        D_MESSAGE("getsym", dictionary_getsym),
        D_MESSAGE("getatom", dictionary_getatom),
        D_MESSAGE("getattribute", dictionary_getattribute),
        D_MESSAGE("getatoms", dictionary_getatoms),
        D_MESSAGE("copyatoms", dictionary_copyatoms),
        D_MESSAGE("getatomarray", dictionary_getatomarray),
        D_MESSAGE("getdictionary", dictionary_getdictionary),
        D_MESSAGE("get_ex", dictionary_get_ex),
        D_MESSAGE("getentrycount", dictionary_getentrycount),
        D_MESSAGE("getkeys", dictionary_getkeys),
        D_MESSAGE("getorderedkeys", dictionary_getkeys_ordered),
        D_MESSAGE("freekeys", dictionary_freekeys),
        D_MESSAGE("deleteentry", dictionary_deleteentry),
        D_MESSAGE("clear", dictionary_clear),
        D_MESSAGE("funall", dictionary_funall),
        D_MESSAGE("object_clone", dictionary_clone),
        D_MESSAGE("newcopy", dictionary_clone),
        D_MESSAGE("copyunique", dictionary_copyunique),
        D_MESSAGE("readonly", dictionary_readonly),
        D_MESSAGE("serializeblob", dictionary_serializeblob),
        D_MESSAGE("deserializeblob", dictionary_deserializeblob),
    };
    g_dictionary_class =
        container_class_make("dictionary", as_method(dictionary_new), as_method(dictionary_free),
                             sizeof(t_dictionary), messages);
}

#undef D_MESSAGE

kivclass *dictionary_class(void)
{
    if (!g_dictionary_class)
        dictionary_initclass();
    return g_dictionary_class;
}

kivclass *dictionary_entry_class(void)
{
    if (!g_entry_class)
        dictionary_initclass();
    return g_entry_class;
}

long dictionary_instances(void) { return g_instances.load(); }

t_dictionary_entry *dictionary_entry_find(t_dictionary *d, symbol *key)
{
    object *found = nullptr;
    if (!tables_ok(d) || hashtab_lookup(d->entries, key, &found) != 0)
        return nullptr;
    return (t_dictionary_entry *)found;
}

// ---- Creation, lifetime, bulk ----

KIV_EXPORT t_hashtab *dictionary_gethashtab(t_dictionary *d) { return d ? d->entries : nullptr; }

KIV_EXPORT t_dictionary *dictionary_new(void)
{
    t_dictionary *d = (t_dictionary *)object_alloc(dictionary_class());
    if (!d)
        return nullptr;
    if (!tables_make(d)) {
        object_free(d);
        return nullptr;
    }
    g_instances.fetch_add(1);
    return d;
}

KIV_EXPORT void dictionary_free(t_dictionary *d)
{
    if (!d)
        return;
    bool counted = tables_ok(d);
    if (counted)
        tables_free(d);
    if (counted)
        g_instances.fetch_sub(1);
}

// The entries go; the table its clients attach to stays, and hears nothing.
// The no-locking setting is not carried over.
KIV_EXPORT long dictionary_clear(t_dictionary *d)
{
    if (!tables_ok(d))
        return KIV_ERR_GENERIC;
    tables_empty(d);
    hashtab_readonly(d->entries, 0);
    linklist_readonly(d->order, 0);
    return 0;
}

KIV_EXPORT long dictionary_readonly(t_dictionary *d, long flag)
{
    if (!tables_ok(d))
        return KIV_ERR_GENERIC;
    hashtab_readonly(d->entries, flag);
    linklist_readonly(d->order, flag);
    return 0;
}

KIV_EXPORT t_dictionary *dictionary_clone(t_dictionary *d)
{
    if (!d)
        return nullptr;
    t_dictionary *copy = dictionary_new();
    if (copy)
        dictionary_clone_to_existing(d, copy);
    return copy;
}

KIV_EXPORT long dictionary_clone_to_existing(t_dictionary *src, t_dictionary *dst)
{
    if (!src || !dst || src == dst)
        return KIV_ERR_GENERIC;
    dictionary_clear(dst);
    return dictionary_merge_to_existing(src, dst);
}

KIV_EXPORT long dictionary_merge_to_existing(t_dictionary *src, t_dictionary *dst)
{
    if (!src || !dst || src == dst)
        return KIV_ERR_GENERIC;
    each_entry(src, [&](t_dictionary_entry *e) { store_cloned(dst, e, "dictionary_clone_cb"); });
    return 0;
}

KIV_EXPORT long dictionary_merge_to_existing_internal(t_dictionary *src, t_dictionary *dst)
{
    return dictionary_merge_to_existing(src, dst);
}

KIV_EXPORT long dictionary_copyunique(t_dictionary *dst, t_dictionary *src)
{
    if (!dst || !src || dst == src)
        return 0;
    each_entry(src, [&](t_dictionary_entry *e) {
        if (!dictionary_hasentry(dst, e->key))
            store_cloned(dst, e, "dictionary_copyunique_cb");
    });
    return 0;
}

KIV_EXPORT long dictionary_copyentries(t_dictionary *src, t_dictionary *dst, symbol **keys)
{
    if (!src || !dst || !keys || src == dst)
        return 0;
    each_entry(src, [&](t_dictionary_entry *e) {
        for (symbol **k = keys; *k; k++)
            if (*k == e->key) {
                store_cloned(dst, e, "dictionary_clone_cb");
                break;
            }
    });
    return 0;
}

KIV_EXPORT t_dictionary *dictionary_prototypefromclass(kivclass *c)
{
    if (!c)
        return nullptr;
    object *found = (object *)class_extra_lookup(c, syms().prototype);
    if (is_class(found, syms().dictionary))
        return (t_dictionary *)found;
    t_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_readonly(d, 1);
    class_extra_store(c, syms().prototype, &d->ob);
    return d;
}

KIV_EXPORT long dictionary_copyunique_defaults(t_dictionary *dst, kivclass *c)
{
    if (!dst || !c)
        return KIV_ERR_GENERIC;
    // The current patcher's "defaults" object may override the prototype.
    t_dictionary *proto = nullptr;
    bool temporary = false;
    symbol *patcher_sym = gensym("#P");
    if (atom_objectvalid(patcher_sym->thing)) {
        object *defaults = nullptr;
        if (object_obex_lookup(patcher_sym->thing, gensym("defaults"), &defaults) == 0 &&
            atom_objectvalid(defaults)) {
            void *over = object_method(defaults, gensym("createoverridenprototype"), c);
            if (is_class(over, syms().dictionary)) {
                proto = (t_dictionary *)over;
                temporary = true;
            }
        }
    }
    if (!proto)
        proto = dictionary_prototypefromclass(c);
    if (!proto)
        return KIV_ERR_GENERIC;
    // Documents are read as made with the modern interface: the legacy
    // defaults of attributes apply only to old documents, which the patcher
    // layer marks when it loads them.
    each_entry(proto, [&](t_dictionary_entry *e) {
        if (dictionary_hasentry(dst, e->key))
            return;
        if (e->value.type != ATOM_OBJ) {
            dictionary_appendatom_flags(dst, e->key, &e->value, 0);
            return;
        }
        void *clone =
            atom_objectvalid(e->value.value.obj) ? object_clone(e->value.value.obj) : nullptr;
        if (!clone)
            cpost(
                "dictionary_copyunique_defaults_cb: non-clonable entity for key %s; class is %s\n",
                symbol_text(e->key),
                atom_objectvalid(e->value.value.obj)
                    ? symbol_text(object_classname(e->value.value.obj))
                    : "<NULL>");
        atom a;
        atom_setobj(&a, clone);
        dictionary_appendatom_flags(dst, e->key, &a, 0);
    });
    if (temporary)
        object_free(proto);
    return 0;
}

// ---- Storing ----

KIV_EXPORT long dictionary_appendatom_flags(t_dictionary *d, symbol *key, const atom *value,
                                            long flags)
{
    if (!tables_ok(d) || !value)
        return KIV_ERR_GENERIC;
    t_hashtab_entry *slot_entry = nullptr;
    if (hashtab_lookupentry(d->entries, key, &slot_entry) == 0 && slot_entry) {
        auto *e = (t_dictionary_entry *)slot_entry->value;
        // Storing the object already held must not free it.
        bool same = value->type == ATOM_OBJ && e->value.type == ATOM_OBJ &&
                    value->value.obj == e->value.value.obj;
        object *freed = !same && owned_object(e->value, e->flags) ? e->value.value.obj : nullptr;
        e->value = *value;
        e->flags = (uint64_t)flags;
        // Freed once replaced: the value's own free may read this dictionary.
        if (freed)
            object_free(freed);
        if (!((d->entries->flags | slot_entry->flags) & CONTAINER_FLAG_SILENT))
            object_notify(d->entries, _sym_hashtab_entry_new, key);
        return 0;
    }
    t_dictionary_entry *e;
    size_t count;
    {
        StoreLock lock(d);
        e = d->store->make(key, value, (uint64_t)flags);
        count = e ? ++d->store->count : 0;
    }
    if (!e)
        return KIV_ERR_GENERIC;
    // In the order first, so that a client told of the new key finds all of it.
    if (linklist_append(d->order, e) < 0 ||
        hashtab_addentry(d->entries, &record_of(e)->slot) != 0) {
        linklist_chuckobject(d->order, e);
        StoreLock lock(d);
        d->store->count--;
        d->store->dispose(e);
        return KIV_ERR_GENERIC;
    }
    grow_if_crowded(d, count);
    return 0;
}

KIV_EXPORT long dictionary_appendatom(t_dictionary *d, symbol *key, const atom *value)
{
    return dictionary_appendatom_flags(d, key, value, 0);
}

KIV_EXPORT long dictionary_appendlong(t_dictionary *d, symbol *key, int64_t value)
{
    atom a;
    atom_setlong(&a, value);
    return dictionary_appendatom(d, key, &a);
}

KIV_EXPORT long dictionary_appendfloat(t_dictionary *d, symbol *key, double value)
{
    atom a;
    atom_setfloat(&a, value);
    return dictionary_appendatom(d, key, &a);
}

KIV_EXPORT long dictionary_appendsym(t_dictionary *d, symbol *key, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    return dictionary_appendatom(d, key, &a);
}

KIV_EXPORT long dictionary_appendobject_flags(t_dictionary *d, symbol *key, object *value,
                                              long flags)
{
    atom a;
    atom_setobj(&a, value);
    return dictionary_appendatom_flags(d, key, &a, flags);
}

KIV_EXPORT long dictionary_appendobject(t_dictionary *d, symbol *key, object *value)
{
    return dictionary_appendobject_flags(d, key, value, 0);
}

KIV_EXPORT long dictionary_appendatomarray(t_dictionary *d, symbol *key, object *value)
{
    if (!is_class(value, syms().atomarray))
        return KIV_ERR_GENERIC;
    return dictionary_appendobject(d, key, value);
}

KIV_EXPORT long dictionary_appenddictionary(t_dictionary *d, symbol *key, object *value)
{
    if (!is_class(value, syms().dictionary))
        return KIV_ERR_GENERIC;
    return dictionary_appendobject(d, key, value);
}

KIV_EXPORT long dictionary_appendatoms_flags(t_dictionary *d, symbol *key, long count,
                                             const atom *atoms, long flags)
{
    if (!d)
        return KIV_ERR_GENERIC;
    t_atomarray *array = atomarray_new(count, atoms);
    if (!array)
        return KIV_ERR_GENERIC;
    if (!((uint64_t)flags & kNotOwned))
        atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    long r = dictionary_appendobject(d, key, &array->ob);
    if (r != 0)
        object_free(array);
    return r;
}

KIV_EXPORT long dictionary_appendatoms(t_dictionary *d, symbol *key, long count, const atom *atoms)
{
    return dictionary_appendatoms_flags(d, key, count, atoms, 0);
}

KIV_EXPORT long dictionary_appendbinbuf(t_dictionary *d, symbol *key, void *binbuf)
{
    if (!d || !binbuf)
        return KIV_ERR_GENERIC;
    std::vector<atom> atoms;
    long ti = 0, vi = 0;
    atom a;
    while (binbuf_getatom((t_binbuf *)binbuf, &ti, &vi, &a) == 0)
        atoms.push_back(a);
    if (atoms.empty())
        return KIV_ERR_GENERIC;
    return dictionary_appendatoms(d, key, (long)atoms.size(), atoms.data());
}

KIV_EXPORT long dictionary_appendstring(t_dictionary *d, symbol *key, const char *text)
{
    if (!d)
        return KIV_ERR_GENERIC;
    t_string *s = string_new(text);
    if (!s)
        return KIV_ERR_GENERIC;
    long r = dictionary_appendobject(d, key, &s->ob);
    if (r != 0)
        object_free(s);
    return r;
}

KIV_EXPORT long dictionary_appendattribute(t_dictionary *d, symbol *key, symbol *attribute, void *x)
{
    return dictionary_appendattribute_frozen(d, key, attribute, 0, x);
}

KIV_EXPORT long dictionary_appendattribute_frozen(t_dictionary *d, symbol *key, symbol *attribute,
                                                  long frozen, void *x)
{
    (void)frozen;  // frozen values arrive with the freeze layer; the live value stands in
    if (!d || !x || !attribute)
        return KIV_ERR_GENERIC;
    long isget = 0;
    object *attr = (object *)object_attr_get(x, attribute);
    if (!attr)
        return KIV_ERR_GENERIC;
    long count = 0;
    atom *atoms = nullptr;
    long r = object_attr_getvalueof(x, attribute, &count, &atoms);
    (void)isget;
    if (r != 0 || count <= 0 || !atoms) {
        if (atoms)
            sysmem_freeptr(atoms);
        return r;
    }
    if (count == 1 && object_classname(attr) != syms().attr_offset_array) {
        r = dictionary_appendatom_flags(d, key, atoms, 1);
    } else {
        t_atomarray *array = atomarray_new(count, atoms);
        r = array ? dictionary_appendobject(d, key, &array->ob) : (long)KIV_ERR_GENERIC;
        if (r != 0 && array)
            object_free(array);
    }
    sysmem_freeptr(atoms);
    return r;
}

// ---- Reading ----

KIV_EXPORT long dictionary_hasentry(t_dictionary *d, symbol *key)
{
    return dictionary_entry_find(d, key) ? 1 : 0;
}

KIV_EXPORT long dictionary_getatom(t_dictionary *d, symbol *key, atom *out)
{
    t_dictionary_entry *e = lookup(d, key, true);
    if (!e || !out)
        return KIV_ERR_GENERIC;
    *out = e->value;
    return 0;
}

KIV_EXPORT long dictionary_getdefatom(t_dictionary *d, symbol *key, atom *out, const atom *def)
{
    long r = dictionary_getatom(d, key, out);
    if (r != 0 && out && def)
        *out = *def;
    return r;
}

KIV_EXPORT long dictionary_getlong(t_dictionary *d, symbol *key, int64_t *out)
{
    atom a;
    long r = dictionary_getatom(d, key, &a);
    if (r == 0 && out)
        *out = atom_getlong(&a);
    return r;
}

KIV_EXPORT long dictionary_getfloat(t_dictionary *d, symbol *key, double *out)
{
    atom a;
    long r = dictionary_getatom(d, key, &a);
    if (r == 0 && out)
        *out = atom_getfloat(&a);
    return r;
}

KIV_EXPORT long dictionary_getsym(t_dictionary *d, symbol *key, symbol **out)
{
    atom a;
    long r = dictionary_getatom(d, key, &a);
    if (r != 0)
        return r;
    if (a.type != ATOM_SYM) {
        if (out)
            *out = syms().empty;
        return KIV_ERR_GENERIC;
    }
    if (out)
        *out = a.value.sym;
    return 0;
}

KIV_EXPORT long dictionary_getdeflong(t_dictionary *d, symbol *key, int64_t *out, int64_t def)
{
    long r = dictionary_getlong(d, key, out);
    if (r != 0 && out)
        *out = def;
    return r;
}

KIV_EXPORT long dictionary_getdeffloat(t_dictionary *d, symbol *key, double *out, double def)
{
    long r = dictionary_getfloat(d, key, out);
    if (r != 0 && out)
        *out = def;
    return r;
}

KIV_EXPORT long dictionary_getdefsym(t_dictionary *d, symbol *key, symbol **out, symbol *def)
{
    long r = dictionary_getsym(d, key, out);
    if (r != 0 && out)
        *out = def;
    return r;
}

KIV_EXPORT long dictionary_getobject(t_dictionary *d, symbol *key, object **out)
{
    if (!out)
        return KIV_ERR_GENERIC;
    *out = nullptr;
    atom a;
    if (dictionary_getatom(d, key, &a) != 0 || a.type != ATOM_OBJ)
        return KIV_ERR_GENERIC;
    *out = a.value.obj;
    return 0;
}

KIV_EXPORT long dictionary_getdictionary(t_dictionary *d, symbol *key, object **out)
{
    long r = dictionary_getobject(d, key, out);
    return r == 0 && is_class(*out, syms().dictionary) ? 0 : KIV_ERR_GENERIC;
}

KIV_EXPORT long dictionary_getatomarray(t_dictionary *d, symbol *key, object **out)
{
    long r = dictionary_getobject(d, key, out);
    return r == 0 && is_class(*out, syms().atomarray) ? 0 : KIV_ERR_GENERIC;
}

KIV_EXPORT long dictionary_entryisdictionary(t_dictionary *d, symbol *key)
{
    t_dictionary_entry *e = lookup(d, key, true);
    return e ? atomisdictionary(&e->value) : 0;
}

KIV_EXPORT long dictionary_entryisatomarray(t_dictionary *d, symbol *key)
{
    t_dictionary_entry *e = lookup(d, key, true);
    return e ? atomisatomarray(&e->value) : 0;
}

// Looked at before any conversion: converting first would turn the string
// it asks about into a symbol and always answer 0.
KIV_EXPORT long dictionary_entryisstring(t_dictionary *d, symbol *key)
{
    t_dictionary_entry *e = lookup(d, key, false);
    return e ? atomisstring(&e->value) : 0;
}

namespace {

long entry_atoms(t_dictionary_entry *e, bool convert, long *count, atom **atoms)
{
    if (atomisatomarray(&e->value)) {
        t_atomarray *array = (t_atomarray *)e->value.value.obj;
        *count = (long)array->count;
        *atoms = array->atoms;
        if (convert)
            for (long i = 0; i < array->count; i++)
                string_atom_tosymbol(&array->atoms[i]);
    } else {
        *count = 1;
        *atoms = &e->value;
    }
    return 0;
}

}  // namespace

KIV_EXPORT long dictionary_getatoms_ext(t_dictionary *d, symbol *key, long convert, long *count,
                                        atom **atoms)
{
    if (!d || !count || !atoms)
        return KIV_ERR_GENERIC;
    t_dictionary_entry *e = lookup(d, key, convert != 0);
    if (!e)
        return KIV_ERR_GENERIC;
    return entry_atoms(e, convert != 0, count, atoms);
}

KIV_EXPORT long dictionary_getatoms(t_dictionary *d, symbol *key, long *count, atom **atoms)
{
    return dictionary_getatoms_ext(d, key, 1, count, atoms);
}

KIV_EXPORT long dictionary_getdefatoms(t_dictionary *d, symbol *key, long *count, atom **atoms,
                                       atom *def)
{
    long r = dictionary_getatoms(d, key, count, atoms);
    if (r != 0 && atoms)
        *atoms = def;
    return r;
}

// Returns an allocated copy, as its name promises: callers free what they
// get, and the stored atoms must not be what they free.
KIV_EXPORT long dictionary_copydefatoms(t_dictionary *d, symbol *key, long *count, atom **atoms,
                                        atom *def)
{
    long r = dictionary_copyatoms(d, key, count, atoms);
    if (r != 0 && atoms)
        *atoms = def;
    return r;
}

KIV_EXPORT long dictionary_copyatoms(t_dictionary *d, symbol *key, long *count, atom **atoms)
{
    long n = 0;
    atom *stored = nullptr;
    long r = dictionary_getatoms(d, key, &n, &stored);
    if (r != 0)
        return r;
    long c = 0;
    atom *copy = nullptr;
    r = copyatoms(n, stored, &c, &copy);
    if (r != 0)
        return r;
    *count = c;
    *atoms = copy;
    return 0;
}

KIV_EXPORT long dictionary_getstring(t_dictionary *d, symbol *key, const char **out)
{
    t_dictionary_entry *e = lookup(d, key, false);
    if (!e)
        return KIV_ERR_GENERIC;
    if (!out)
        return 0;
    static const char *const kDollar[] = {"$0", "$1", "$2", "$3", "$4",
                                          "$5", "$6", "$7", "$8", "$9"};
    const atom &v = e->value;
    switch (v.type) {
    case ATOM_SYM:
        *out = symbol_text(v.value.sym);
        break;
    case ATOM_SEMI:
        *out = ";";
        break;
    case ATOM_COMMA:
        *out = ",";
        break;
    case ATOM_DOLLAR:
        *out = v.value.integer >= 0 && v.value.integer <= 9 ? kDollar[v.value.integer] : "$0";
        break;
    case ATOM_DOLLSYM:
        *out = symbol_text(gensym(("$" + std::string(symbol_text(v.value.sym))).c_str()));
        break;
    default:
        if (atomisstring(&v)) {
            const char *text = atom_stringtext(v.value.obj);
            *out = text ? text : "";
        } else {
            *out = "";
        }
    }
    return 0;
}

KIV_EXPORT long dictionary_getdefstring(t_dictionary *d, symbol *key, const char **out,
                                        const char *def)
{
    long r = dictionary_getstring(d, key, out);
    if (r != 0 && out)
        *out = def;
    return r;
}

namespace {

void path_error(char *error_text, const char *format, long index, const char *name)
{
    if (!error_text)
        return;
    if (index < 0)
        snprintf_zero(error_text, kErrorTextMax, format, name);
    else
        snprintf_zero(error_text, kErrorTextMax, format, index, name);
}

// Splits "name[n]" into name and n; false when there is no index.
bool split_index(const std::string &component, std::string *name, long *index)
{
    size_t open = component.rfind('[');
    if (component.empty() || component.back() != ']' || open == std::string::npos)
        return false;
    *name = component.substr(0, open);
    *index = strtol(component.c_str() + open + 1, nullptr, 10);
    return true;
}

std::string capped(std::string s)
{
    if (s.size() >= kPathNameMax)
        s.resize(kPathNameMax - 1);
    return s;
}

}  // namespace

KIV_EXPORT long dictionary_get_ex(t_dictionary *d, symbol *key, long *count, atom **atoms,
                                  char *error_text)
{
    if (!d || !key || !count || !atoms)
        return KIV_ERR_GENERIC;
    std::string path = symbol_text(key);
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t at = path.find("::", start);
        parts.push_back(
            capped(path.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos)
            break;
        start = at + 2;
    }
    t_dictionary *current = d;
    for (size_t i = 0; i + 1 < parts.size(); i++) {
        std::string name;
        long index = 0;
        if (split_index(parts[i], &name, &index)) {
            long n = 0;
            atom *av = nullptr;
            if (dictionary_getatoms(current, gensym(name.c_str()), &n, &av) != 0 || !av) {
                path_error(error_text, "no dictionary named %s, cannot get value", -1,
                           name.c_str());
                return KIV_ERR_GENERIC;
            }
            if (index < 0 || index >= n) {
                path_error(error_text, "index %ld out of range for dictionary named %s", index,
                           name.c_str());
                return KIV_ERR_GENERIC;
            }
            // The element must be a dictionary, not merely an object.
            if (!atomisdictionary(&av[index])) {
                path_error(error_text,
                           "index %ld for dictionary named %s is not itself a dictionary", index,
                           name.c_str());
                return KIV_ERR_GENERIC;
            }
            current = (t_dictionary *)av[index].value.obj;
        } else {
            object *next = nullptr;
            if (dictionary_getdictionary(current, gensym(parts[i].c_str()), &next) != 0) {
                path_error(error_text, "no dictionary named %s, cannot get value", -1,
                           parts[i].c_str());
                return KIV_ERR_GENERIC;
            }
            current = (t_dictionary *)next;
        }
    }
    std::string last = parts.back();
    long index = -1;
    std::string name;
    if (split_index(last, &name, &index))
        last = name;
    long n = 0;
    atom *av = nullptr;
    dictionary_getatoms(current, gensym(last.c_str()), &n, &av);
    if (!n || !av) {
        if (av || n) {
            *count = n;
            *atoms = av;
        }
        return 0;
    }
    if (index < 0) {
        *count = n;
        *atoms = av;
    } else if (index >= n) {
        *count = 0;
        *atoms = nullptr;
    } else {
        *count = 1;
        *atoms = av + index;
    }
    return 0;
}

KIV_EXPORT long dictionary_getattribute(t_dictionary *d, symbol *key, symbol *attribute, void *x)
{
    if (!x)
        return KIV_ERR_GENERIC;
    t_dictionary *source =
        d ? d : (t_dictionary *)class_extra_lookup(object_class(x), syms().prototype);
    if (!source || !is_class(source, syms().dictionary))
        return KIV_ERR_GENERIC;
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(source, key, &n, &av) != 0) {
        if (!d)
            return KIV_ERR_GENERIC;
        t_dictionary *proto = (t_dictionary *)class_extra_lookup(object_class(x), syms().prototype);
        if (!proto || !is_class(proto, syms().dictionary) ||
            dictionary_getatoms(proto, key, &n, &av) != 0)
            return KIV_ERR_GENERIC;
    }
    return object_attr_setvalueof(x, attribute, n, av);
}

KIV_EXPORT long dictionary_applyattributes(t_dictionary *d, void *x, symbol *attribute)
{
    if (!d || !x || !attribute)
        return KIV_ERR_GENERIC;
    // Gradient-capable fill attributes belong to styles; without them no
    // attribute is a fill, so only the equal key and the shape test apply.
    long fill = 0;
    long nkeys = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &nkeys, &keys) != 0)
        return KIV_ERR_GENERIC;
    const char *attr_name = symbol_text(attribute);
    size_t attr_len = strlen(attr_name);
    for (long i = 0; i < nkeys; i++) {
        long n = 0;
        atom *av = nullptr;
        if (keys[i] == attribute) {
            dictionary_getatoms(d, keys[i], &n, &av);
            long r = object_attr_setvalueof(x, attribute, n, av);
            dictionary_freekeys(d, nkeys, keys);
            return r;
        }
        if (fill && !strncmp(symbol_text(keys[i]), attr_name, attr_len) &&
            dictionary_getatoms(d, keys[i], &n, &av) == 0 && n)
            object_attr_setvalueof(x, keys[i], n, av);
    }
    long style_n = 0;
    atom *style_av = nullptr;
    symbol *style = nullptr;
    if (object_attr_attr_getvalueof(x, attribute, syms().style, &style_n, &style_av) == 0 &&
        style_n > 0 && style_av[0].type == ATOM_SYM)
        style = style_av[0].value.sym;
    if (style_av)
        sysmem_freeptr(style_av);
    long cur_n = 0;
    atom *cur = nullptr;
    object_attr_getvalueof(x, attribute, &cur_n, &cur);
    long result = KIV_ERR_GENERIC;
    for (long i = 0; i < nkeys; i++) {
        long n = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &n, &av) != 0 || n != cur_n)
            continue;
        bool accepted;
        if (n == 1 && style == syms().onoff) {
            accepted = av[0].type == ATOM_LONG && av[0].value.integer < 2;
        } else if (n == 4 && style == syms().rgba) {
            accepted = av[0].type == ATOM_FLOAT;
            for (long k = 0; k < 4 && accepted; k++)
                accepted = atom_getfloat(&av[k]) <= 1.0;
        } else {
            accepted = true;
            for (long k = 0; k < n && accepted; k++) {
                auto numeric = [](long t) { return t == ATOM_LONG || t == ATOM_FLOAT; };
                accepted =
                    av[k].type == cur[k].type || (numeric(av[k].type) && numeric(cur[k].type));
            }
        }
        if (accepted) {
            result = object_attr_setvalueof(x, attribute, n, av);
            break;
        }
    }
    if (cur)
        sysmem_freeptr(cur);
    dictionary_freekeys(d, nkeys, keys);
    return result;
}

KIV_EXPORT symbol *dictionary_entry_getkey(t_dictionary_entry *entry)
{
    return entry ? entry->key : nullptr;
}

KIV_EXPORT void dictionary_entry_getvalue(t_dictionary_entry *entry, atom *out)
{
    if (entry && out)
        *out = entry->value;
}

KIV_EXPORT void dictionary_entry_getvalues(t_dictionary_entry *entry, long *count, atom **atoms)
{
    if (entry && count && atoms)
        entry_atoms(entry, true, count, atoms);
}

// ---- Keys and walks ----

KIV_EXPORT long dictionary_getentrycount(t_dictionary *d)
{
    if (!tables_ok(d))
        return 0;
    StoreLock lock(d);
    return (long)d->store->count;
}

KIV_EXPORT long dictionary_getkeys(t_dictionary *d, long *count, symbol ***keys)
{
    return keys_collect(d, count, keys, false);
}

KIV_EXPORT long dictionary_getkeys_ordered(t_dictionary *d, long *count, symbol ***keys)
{
    return keys_collect(d, count, keys, true);
}

KIV_EXPORT void dictionary_freekeys(t_dictionary *, long, symbol **keys)
{
    if (keys)
        sysmem_freeptr(keys);
}

KIV_EXPORT void dictionary_funall(t_dictionary *d, dictionary_funallfn fn, void *arg)
{
    if (fn)
        each_entry(d, [&](t_dictionary_entry *e) { fn(e, arg); });
}

namespace {

void dump_line(bool to_log, const char *format, ...) KIV_PRINTF(2, 3);

void dump_line(bool to_log, const char *format, ...)
{
    char line[kErrorTextMax + 256];
    va_list ap;
    va_start(ap, format);
    vsnprintf_zero(line, sizeof line, format, ap);
    va_end(ap);
    if (to_log)
        cpost("%s\n", line);
    else
        post("%s", line);
}

std::string value_text(const atom *a)
{
    std::string s = atom_string(a);
    if (s.size() > kErrorTextMax)
        s.resize(kErrorTextMax);
    return s;
}

void dump_entries(t_dictionary *d, bool recurse, bool to_log)
{
    each_entry(d, [&](t_dictionary_entry *e) {
        dump_line(to_log, "key: %s, type %ld, value %s", symbol_text(e->key), (long)e->value.type,
                  value_text(&e->value).c_str());
        if (!recurse)
            return;
        if (atomisdictionary(&e->value)) {
            dump_line(to_log, "--begin--");
            dump_entries((t_dictionary *)e->value.value.obj, recurse, to_log);
            dump_line(to_log, "--end--");
        } else if (atomisatomarray(&e->value)) {
            t_atomarray *array = (t_atomarray *)e->value.value.obj;
            dump_line(to_log, "-> atomarray (%ld items)", (long)array->count);
            for (long i = 0; i < array->count; i++) {
                dump_line(to_log, "%ld: %s", i, value_text(&array->atoms[i]).c_str());
                if (atomisdictionary(&array->atoms[i])) {
                    dump_line(to_log, "--begin--");
                    dump_entries((t_dictionary *)array->atoms[i].value.obj, recurse, to_log);
                    dump_line(to_log, "--end--");
                }
            }
        }
    });
}

}  // namespace

KIV_EXPORT long dictionary_dump(t_dictionary *d, long recurse, long to_system_log)
{
    if (!d)
        return KIV_ERR_GENERIC;
    dump_entries(d, recurse != 0, to_system_log != 0);
    return 0;
}

// ---- Removing ----

namespace {

long remove_entry(t_dictionary *d, symbol *key, bool keep_value)
{
    t_dictionary_entry *e = dictionary_entry_find(d, key);
    if (!e)
        return KIV_ERR_GENERIC;
    // The table's clients hear of the removal first; one of them may already
    // have removed the entry.
    hashtab_chuckkey(d->entries, key);
    if (e->key != key || linklist_chuckobject(d->order, e) != 0)
        return 0;
    {
        StoreLock lock(d);
        d->store->count--;
    }
    if (keep_value)
        atom_setlong(&e->value, 0);
    entries_release(d, {e});
    return 0;
}

}  // namespace

KIV_EXPORT long dictionary_deleteentry(t_dictionary *d, symbol *key)
{
    return remove_entry(d, key, false);
}

KIV_EXPORT long dictionary_chuckentry(t_dictionary *d, symbol *key)
{
    return remove_entry(d, key, true);
}

// ---- Text, box and JSON helpers ----

KIV_EXPORT t_dictionary *dictionary_fromtext(const char *text)
{
    t_dictionary *d = dictionary_new();
    if (!d || !text)
        return d;
    long count = 0;
    atom *atoms = nullptr;
    atom_setparse(&count, &atoms, text);
    if (atoms) {
        attr_args_dictionary(d, (short)(count > 32767 ? 32767 : count), atoms);
        sysmem_freeptr(atoms);
    }
    return d;
}

KIV_EXPORT t_dictionary *dictionary_fromboxtext(const char *text)
{
    if (!text)
        return nullptr;
    constexpr size_t kBoxTextMax = 4096;
    std::string composed;
    if (!strncmp(text, "newobj", 6)) {
        composed = std::string("@kivclass ") + text;
        if (composed.size() > kBoxTextMax - 1)
            composed.resize(kBoxTextMax - 1);
    } else {
        composed = "@kivclass newobj @text \"";
        for (const char *p = text; *p && composed.size() < kBoxTextMax - 2; p++) {
            if (*p == '"')
                composed += '\\';
            composed += *p;
        }
        composed += '"';
    }
    return dictionary_fromtext(composed.c_str());
}

KIV_EXPORT t_dictionary *dictionary_vsprintf(const char *format, va_list args)
{
    char text[4096];
    vsnprintf_zero(text, sizeof text, format ? format : "", args);
    return dictionary_fromtext(text);
}

KIV_EXPORT t_dictionary *dictionary_sprintf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    t_dictionary *d = dictionary_vsprintf(format, ap);
    va_end(ap);
    return d;
}

KIV_EXPORT object *newobject_fromdictionary(object *patcher, t_dictionary *d)
{
    if (!patcher || !d)
        return nullptr;
    atom arg;
    atom_setobj(&arg, d);
    atom result = {};
    if (object_method_typed(patcher, gensym("newobject"), 1, &arg, &result) != 0)
        return nullptr;
    return result.type == ATOM_OBJ ? result.value.obj : nullptr;
}

namespace {

object *newobject_wrapped(object *patcher, t_dictionary *box)
{
    if (!box)
        return nullptr;
    t_dictionary *wrapper = dictionary_new();
    if (!wrapper) {
        object_free(box);
        return nullptr;
    }
    dictionary_appenddictionary(wrapper, gensym("box"), &box->ob);
    object *made = newobject_fromdictionary(patcher, wrapper);
    object_free(wrapper);
    return made;
}

}  // namespace

KIV_EXPORT object *newobject_fromboxtext(object *patcher, const char *text)
{
    return newobject_wrapped(patcher, dictionary_fromboxtext(text));
}

KIV_EXPORT object *newobject_sprintf(object *patcher, const char *format, ...)
{
    char text[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf_zero(text, sizeof text, format ? format : "", ap);
    va_end(ap);
    return newobject_wrapped(patcher, dictionary_fromtext(text));
}

KIV_EXPORT long dictionary_serializeblob(t_dictionary *d, t_handle *out)
{
    if (!d || !out)
        return KIV_ERR_GENERIC;
    t_jsonwriter *w = jsonwriter_new();
    if (!w)
        return KIV_ERR_GENERIC;
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    jsonwriter_detachoutput(w, 1);
    object_free(w);
    *out = h;
    return 0;
}

KIV_EXPORT long dictionary_deserializeblob(t_dictionary *d, long, const char *text)
{
    if (!d)
        return KIV_ERR_GENERIC;
    t_jsonreader *r = jsonreader_new();
    if (!r)
        return KIV_ERR_GENERIC;
    atom parsed = {};
    long result = jsonreader_parse(r, text, &parsed);
    object_free(r);
    if (parsed.type != ATOM_OBJ || !parsed.value.obj)
        return result;
    if (atomisdictionary(&parsed)) {
        t_dictionary *other = (t_dictionary *)parsed.value.obj;
        if (tables_ok(d) && tables_ok(other))
            tables_swap(d, other);
    }
    object_free(parsed.value.obj);
    return result;
}

KIV_EXPORT t_dictionary *dictionary_fromjson(const char *text)
{
    t_jsonreader *r = jsonreader_new();
    if (!r)
        return nullptr;
    atom parsed = {};
    long result = jsonreader_parse(r, text, &parsed);
    object_free(r);
    if (result != 0 || parsed.type != ATOM_OBJ || !parsed.value.obj)
        return nullptr;
    if (!atomisdictionary(&parsed)) {
        object_free(parsed.value.obj);
        return nullptr;
    }
    return (t_dictionary *)parsed.value.obj;
}

KIV_EXPORT long dictionary_replaceargs(t_dictionary *d, symbol *key, long count, atom *atoms,
                                       char prefix, long keep_missing, long *old_count,
                                       atom **old_atoms)
{
    long n = 0;
    atom *stored = nullptr;
    if (dictionary_getatoms_ext(d, key, 0, &n, &stored) != 0)
        return 0;
    bool report = old_count && old_atoms;
    atom *saved = nullptr;
    if (report) {
        long c = 0;
        copyatoms(n, stored, &c, &saved);
    }
    bool changed = false;
    for (long i = 0; i < n; i++) {
        // Without a saved copy the replaced string has no other holder.
        if (!atom_replacearg(&stored[i], count, atoms, prefix, keep_missing, saved ? 1 : 0))
            continue;
        if (!saved) {
            changed = true;
            continue;
        }
        string_atom_tosymbol(&saved[i]);
        std::string now = atomisstring(&stored[i])
                              ? std::string(atom_stringtext(stored[i].value.obj)
                                                ? atom_stringtext(stored[i].value.obj)
                                                : "")
                              : std::string(atom_string(&stored[i]));
        if (saved[i].type != ATOM_SYM || now != symbol_text(saved[i].value.sym))
            changed = true;
    }
    if (report) {
        if (!changed) {
            if (saved)
                sysmem_freeptr(saved);
            *old_count = 0;
            *old_atoms = nullptr;
        } else {
            for (long i = 0; i < n && saved; i++)
                if (atomisstring(&saved[i])) {
                    const char *t = atom_stringtext(saved[i].value.obj);
                    atom_setsym(&saved[i], gensym(t ? t : ""));
                }
            *old_count = saved ? n : 0;
            *old_atoms = saved;
        }
    }
    return changed ? 1 : 0;
}
