// The hash table: symbol keys to pointer-sized values in a fixed number of
// slots (the key's address modulo the odd slot count), each slot a linked
// list of entry objects made on the first store into it. Class tables,
// attribute tables, object extensions and dictionaries are built on it.
// Locking: none of its own; each slot list locks itself unless the table is
// read-only, and one thread changes a table at a time.

#include "core/values/hashtab.h"
#include "core/base/objecthooks.h"
#include "core/base/sysmem.h"
#include "core/values/atomarray.h"
#include "core/values/atom.h"
#include "core/internal/callcast.h"

#include "core/values/linklist.h"
#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdarg>
#include <cstdint>
#include <limits>

namespace {

kivclass *g_hashtab_class = nullptr;
kivclass *g_entry_class = nullptr;
symbol *g_sym_forward = nullptr;
symbol *g_sym_objfun = nullptr;

constexpr int64_t kKeepFlags = CONTAINER_FLAG_REFERENCE | CONTAINER_FLAG_DATA;
constexpr int64_t kNoMessageFlags = CONTAINER_FLAG_DATA | CONTAINER_FLAG_MEMORY;

typedef void *(*fn2)(void *, void *);

// The one place notifications leave a table: to the table's clients.
void table_notify(t_hashtab *x, symbol *message, void *data)
{
    g_object_interface.notify(x, message, data);
}

// Releases a value that leaves the table, by the table's and the entry's
// flags together: 1 or 2 keep it (whatever 4 says), 4 frees it as memory,
// otherwise an object is freed.
void value_release(object *value, int64_t flags)
{
    if (!value || (flags & kKeepFlags))
        return;
    if (flags & CONTAINER_FLAG_MEMORY)
        sysmem_freeptr(value);
    else if (atom_objectvalid(value))
        g_object_interface.free(value);
}

bool silent(t_hashtab *x, t_hashtab_entry *e)
{
    return ((x->flags | (e ? e->flags : 0)) & CONTAINER_FLAG_SILENT) != 0;
}

t_linklist **slot_of(t_hashtab *x, symbol *key)
{
    return &x->slots[(uint64_t)(uintptr_t)key % (uint64_t)x->slotcount];
}

// Tables of thousands of slots (the registry's name spaces, its pointer map)
// are made at start-up holding a handful of keys, and most never hold many
// more. Their slot arrays are untouched pages from the system, so a page
// costs nothing until a slot on it is first made, and a record before the
// slots marks the pages a slot was ever made on, so that walks pass over the
// others without reading (and faulting in) their zeros. Lookups index the
// array as in any table.
struct sparse_record {
    uint64_t touched[8];  // bit p: page p of the block has held a slot
};
static_assert(sizeof(sparse_record) == 64, "the record fills one cache line before the slots");

constexpr int64_t kPage = 4096;
constexpr int64_t kSparseMinSlots = 2047;  // 16 KB of slots: four pages and more
constexpr int64_t kSparseMaxSlots =
    ((int64_t)sizeof(sparse_record::touched) * 8 * kPage - (int64_t)sizeof(sparse_record)) /
    (int64_t)sizeof(t_linklist *);

bool is_sparse(int64_t slotcount)
{
    return slotcount >= kSparseMinSlots && slotcount <= kSparseMaxSlots;
}

size_t sparse_bytes(int64_t slotcount)
{
    return sizeof(sparse_record) + (size_t)slotcount * sizeof(t_linklist *);
}

sparse_record *sparse_of(t_hashtab *x) { return reinterpret_cast<sparse_record *>(x->slots) - 1; }

int64_t sparse_page(int64_t slot)
{
    return ((int64_t)sizeof(sparse_record) + slot * (int64_t)sizeof(t_linklist *)) / kPage;
}

t_linklist **slots_new(int64_t slotcount)
{
    if (!is_sparse(slotcount))
        return (t_linklist **)sysmem_newptrclear((size_t)slotcount * sizeof(t_linklist *));
    auto *r = static_cast<sparse_record *>(sysmem_newpages(sparse_bytes(slotcount)));
    // The record's page is written first: read first, by the lookups that
    // come before the first store, it would fault twice.
    if (r)
        __atomic_store_n(&r->touched[0], uint64_t{0}, __ATOMIC_RELAXED);
    return r ? reinterpret_cast<t_linklist **>(r + 1) : nullptr;
}

void slots_free(t_hashtab *x)
{
    if (is_sparse(x->slotcount))
        sysmem_freepages(sparse_of(x), sparse_bytes(x->slotcount));
    else
        sysmem_freeptr(x->slots);
}

// Called as a slot gets its first list, before the list is put there.
// Walks on other threads read the marks, hence the atomic words.
void slot_mark(t_hashtab *x, t_linklist **slot)
{
    if (!is_sparse(x->slotcount))
        return;
    int64_t page = sparse_page(slot - x->slots);
    __atomic_fetch_or(&sparse_of(x)->touched[page / 64], uint64_t{1} << (page % 64),
                      __ATOMIC_RELAXED);
}

// Whether a slot on the sparse table's page has ever held a list.
bool page_touched(const sparse_record *r, int64_t page)
{
    return (__atomic_load_n(&r->touched[page / 64], __ATOMIC_RELAXED) >> (page % 64)) & 1;
}

// Whether the slot may hold a list: in a sparse table, only a slot on a page
// that has held one can. A lookup that reads a slot on a page never written
// maps in the system's page of zeros, and the first store there then faults
// again to replace it: start-up looks names up before storing them.
bool slot_may_hold(t_hashtab *x, t_linklist **slot)
{
    return !is_sparse(x->slotcount) || page_touched(sparse_of(x), sparse_page(slot - x->slots));
}

// The first slot from `slot` on that may hold a list: the slot itself in an
// ordinary table; in a sparse one, the next slot on a page that has held one
// (slotcount when none is left). x->slots is not null.
int64_t slot_live_from(t_hashtab *x, int64_t slot)
{
    if (!is_sparse(x->slotcount))
        return slot;
    const sparse_record *r = sparse_of(x);
    while (slot < x->slotcount) {
        int64_t page = sparse_page(slot);
        if (page_touched(r, page))
            return slot;
        slot =
            ((page + 1) * kPage - (int64_t)sizeof(sparse_record)) / (int64_t)sizeof(t_linklist *);
    }
    return x->slotcount;
}

// The entry of the key and its index in the slot list, or null.
t_hashtab_entry *entry_find(t_hashtab *x, symbol *key, long *index = nullptr)
{
    if (!x || !x->slots)
        return nullptr;
    t_linklist **slot = slot_of(x, key);
    if (!slot_may_hold(x, slot))
        return nullptr;
    t_linklist *list = *slot;
    if (!list)
        return nullptr;
    void *found = nullptr;
    long i = linklist_findfirst_hashkey(list, &found, key);
    if (index)
        *index = i;
    return (t_hashtab_entry *)found;
}

template <typename Each> void each_slot(t_hashtab *x, Each each)
{
    if (!x || !x->slots)
        return;
    for (int64_t i = slot_live_from(x, 0); i < x->slotcount; i = slot_live_from(x, i + 1))
        if (t_linklist *list = x->slots[i])
            each(list);
}

// Frees every slot list (and with it the entries and their values). A list
// that a walk of this table is visiting is emptied instead and stays in its
// slot, so the walk ends on a valid list.
void slots_release(t_hashtab *x)
{
    for (int64_t i = slot_live_from(x, 0); i < x->slotcount; i = slot_live_from(x, i + 1)) {
        t_linklist *list = x->slots[i];
        if (!list)
            continue;
        // A lent list is its owner's to free.
        if (linklist_isiterating(list) || list->lent) {
            linklist_clear(list);
        } else {
            x->slots[i] = nullptr;
            g_object_interface.free(list);
        }
    }
}

long store(t_hashtab *x, symbol *key, object *value, long flags, bool release_old)
{
    if (!x || !x->slots)
        return -1;
    t_hashtab_entry *e = entry_find(x, key);
    if (e) {
        object *old = e->value;
        if (release_old) {
            // Storing the value already held must not release it.
            if (old != value)
                value_release(old, x->flags | e->flags);
            e->flags = flags;
        }
        e->value = value;
    } else {
        t_linklist **slot = slot_of(x, key);
        if (!slot_may_hold(x, slot) || !*slot) {
            t_linklist *list = linklist_new();
            if (!list)
                return KIV_ERR_OUT_OF_MEM;
            if (x->readonly)
                linklist_readonly(list, x->readonly);
            slot_mark(x, slot);
            *slot = list;
        }
        e = hashtab_entry_new(key, value);
        if (!e)
            return KIV_ERR_OUT_OF_MEM;
        e->owner = x;
        e->flags = flags;
        if (linklist_append(*slot, e) < 0) {
            e->value = nullptr;
            g_object_interface.free(e);
            return KIV_ERR_OUT_OF_MEM;
        }
    }
    if (!silent(x, e))
        table_notify(x, _sym_hashtab_entry_new, key);
    return 0;
}

// Removes the key's entry; with `keep`, its value is detached first.
long remove_key(t_hashtab *x, symbol *key, bool keep)
{
    if (!x)
        return -1;
    t_hashtab_entry *e = entry_find(x, key);
    if (!e)
        return -1;
    if (!silent(x, e))
        table_notify(x, _sym_hashtab_entry_free, key);
    // A client told of the removal may have changed the table.
    long index = -1;
    if (!(e = entry_find(x, key, &index)))
        return 0;
    if (keep || ((x->flags | e->flags) & kKeepFlags))
        e->value = nullptr;
    linklist_deleteindex(*slot_of(x, key), index);
    return 0;
}

struct KeyCollect {
    symbol **keys;
    long capacity;
    long written;
};

void *collect_key(t_hashtab_entry *e, KeyCollect *c)
{
    if (c->written < c->capacity)
        c->keys[c->written++] = e->key;
    return nullptr;
}

void *null_value(t_hashtab_entry *e, void *)
{
    e->value = nullptr;
    return nullptr;
}

struct ValueMatch {
    linklist_matchfn fn;
    void *arg;
};

long match_value(void *entry, void *arg)
{
    ValueMatch *m = (ValueMatch *)arg;
    return m->fn(((t_hashtab_entry *)entry)->value, m->arg);
}

void *append_value(t_hashtab_entry *e, t_linklist *list)
{
    linklist_append(list, e->value);
    return nullptr;
}

void *append_entry(t_hashtab_entry *e, t_linklist *list)
{
    linklist_append(list, e);
    return nullptr;
}

// Appends every value (or entry) in key order; the list as given when the
// table has no keys.
t_linklist *append_each(t_hashtab *x, t_linklist *list, bool values)
{
    if (hashtab_getsize(x) == 0)
        return list;
    if (!list && !(list = linklist_new()))
        return nullptr;
    hashtab_funall(
        x, values ? (method)(void (*)(void))append_value : (method)(void (*)(void))append_entry,
        list);
    return list;
}

}  // namespace

// ---- Creation and release ----

KIV_EXPORT t_hashtab *hashtab_new(long slotcount)
{
    if (!g_hashtab_class)
        hashtab_initclass();
    int64_t count = slotcount <= 0 ? HASHTAB_DEFAULT_SLOTS : slotcount;
    if (count % 2 == 0)
        count++;
    if ((uint64_t)count > std::numeric_limits<size_t>::max() / sizeof(t_linklist *))
        return nullptr;
    t_hashtab *x = (t_hashtab *)g_object_interface.alloc(g_hashtab_class);
    if (!x)
        return nullptr;
    x->slotcount = count;
    x->readonly = 0;
    x->flags = 0;
    x->extension_record = nullptr;
    x->slots = slots_new(count);
    if (!x->slots) {
        g_object_interface.free(x);
        return nullptr;
    }
    return x;
}

KIV_EXPORT void hashtab_free(t_hashtab *x)
{
    if (!x)
        return;
    if (x->slots) {
        slots_release(x);
        slots_free(x);
        x->slots = nullptr;
    }
    if (!silent(x, nullptr))
        table_notify(x, _sym_hashtab_free, nullptr);
}

KIV_EXPORT long hashtab_clear(t_hashtab *x)
{
    if (!x || !x->slots)
        return -1;
    slots_release(x);
    if (!silent(x, nullptr))
        table_notify(x, _sym_hashtab_free, nullptr);
    return -1;
}

KIV_EXPORT long hashtab_chuck(t_hashtab *x)
{
    if (!x)
        return -1;
    hashtab_funall(x, (method)(void (*)(void))null_value, nullptr);
    if (!silent(x, nullptr))
        table_notify(x, _sym_hashtab_free, nullptr);
    g_object_interface.free(x);
    return -1;
}

KIV_EXPORT void hashtab_readonly(t_hashtab *x, long readonly)
{
    if (!x)
        return;
    x->readonly = readonly;
    each_slot(x, [&](t_linklist *list) { linklist_readonly(list, readonly); });
}

KIV_EXPORT void hashtab_flags(t_hashtab *x, long flags)
{
    if (x)
        x->flags = flags;
}

KIV_EXPORT long hashtab_getflags(t_hashtab *x) { return x ? (long)x->flags : 0; }

// ---- Storing ----

KIV_EXPORT long hashtab_storeflags(t_hashtab *x, symbol *key, object *value, long flags)
{
    return store(x, key, value, flags, true);
}

KIV_EXPORT long hashtab_store(t_hashtab *x, symbol *key, object *value)
{
    return store(x, key, value, 0, true);
}

KIV_EXPORT long hashtab_storelong(t_hashtab *x, symbol *key, long value)
{
    return store(x, key, (object *)(intptr_t)value, CONTAINER_FLAG_DATA, true);
}

KIV_EXPORT long hashtab_storesym(t_hashtab *x, symbol *key, symbol *value)
{
    return store(x, key, (object *)value, CONTAINER_FLAG_DATA, true);
}

KIV_EXPORT long hashtab_store_safe(t_hashtab *x, symbol *key, object *value)
{
    return store(x, key, value, 0, false);
}

// ---- Looking up ----

KIV_EXPORT long hashtab_lookupentry(t_hashtab *x, symbol *key, t_hashtab_entry **out)
{
    if (!out)
        return -1;
    *out = entry_find(x, key);
    return *out ? 0 : -1;
}

KIV_EXPORT long hashtab_lookup(t_hashtab *x, symbol *key, object **out)
{
    if (!out)
        return -1;
    t_hashtab_entry *e = entry_find(x, key);
    *out = e ? e->value : nullptr;
    return e ? 0 : -1;
}

KIV_EXPORT long hashtab_lookupsym(t_hashtab *x, symbol *key, symbol **out)
{
    return hashtab_lookup(x, key, (object **)out);
}

KIV_EXPORT long hashtab_lookuplong(t_hashtab *x, symbol *key, long *out)
{
    if (!out)
        return -1;
    t_hashtab_entry *e = entry_find(x, key);
    *out = e ? (long)(intptr_t)e->value : 0;
    return e ? 0 : -1;
}

KIV_EXPORT long hashtab_lookupflags(t_hashtab *x, symbol *key, object **value, long *flags)
{
    if (!value || !flags)
        return -1;
    t_hashtab_entry *e = entry_find(x, key);
    *value = e ? e->value : nullptr;
    *flags = e ? (long)e->flags : 0;
    return e ? 0 : -1;
}

KIV_EXPORT long hashtab_getkeyflags(t_hashtab *x, symbol *key)
{
    t_hashtab_entry *e = entry_find(x, key);
    return e ? (long)e->flags : 0;
}

// The slot-list node keeps its own flags: every removal from the slot list
// frees the entry record, whatever the entry's flags say about its value.
KIV_EXPORT long hashtab_keyflags(t_hashtab *x, symbol *key, long flags)
{
    t_hashtab_entry *e = entry_find(x, key);
    if (!e)
        return -1;
    e->flags = flags;
    return 0;
}

// ---- Removing ----

KIV_EXPORT long hashtab_delete(t_hashtab *x, symbol *key) { return remove_key(x, key, false); }

KIV_EXPORT long hashtab_chuckkey(t_hashtab *x, symbol *key) { return remove_key(x, key, true); }

// ---- Counting and listing ----

KIV_EXPORT long hashtab_getsize(t_hashtab *x)
{
    long size = 0;
    each_slot(x, [&](t_linklist *list) { size += linklist_getsize(list); });
    return size;
}

KIV_EXPORT long hashtab_getkeys(t_hashtab *x, long *count, symbol ***keys)
{
    if (!count || !keys)
        return KIV_ERR_INVALID_PTR;
    bool callers = *count && *keys;
    long size = hashtab_getsize(x);
    if (size == 0) {
        *count = 0;
        *keys = nullptr;
        return 0;
    }
    KeyCollect c{callers ? *keys : nullptr, callers ? *count : size, 0};
    if (!callers) {
        c.keys = (symbol **)sysmem_newptr((size_t)size * sizeof(symbol *));
        if (!c.keys) {
            *count = 0;
            *keys = nullptr;
            return KIV_ERR_OUT_OF_MEM;
        }
    }
    hashtab_funall(x, (method)(void (*)(void))collect_key, &c);
    *count = c.written;
    *keys = c.keys;
    return 0;
}

KIV_EXPORT t_linklist *hashtab_tolinklist(t_hashtab *x, t_linklist *list)
{
    return append_each(x, list, true);
}

KIV_EXPORT t_linklist *hashtab_entriestolinklist(t_hashtab *x, t_linklist *list)
{
    return append_each(x, list, false);
}

KIV_EXPORT void hashtab_print(t_hashtab *x)
{
    if (!x || !x->slots)
        return;
    long total = 0, used = 0, largest = 0;
    for (int64_t i = slot_live_from(x, 0); i < x->slotcount; i = slot_live_from(x, i + 1)) {
        t_linklist *list = x->slots[i];
        if (!list)
            continue;
        long n = linklist_getsize(list);
        post("slot[%ld] contains %ld entries", (long)i, n);
        total += n;
        used++;
        if (n > largest)
            largest = n;
    }
    post("total size is %ld entries", total);
    post("using %ld out of %ld slots", used, (long)x->slotcount);
    post("average entries per non-empty slot is %f",
         used ? (double)total / (double)used : std::numeric_limits<double>::quiet_NaN());
    post("maximum entries in a slot is %ld", largest);
}

// ---- Walks ----

KIV_EXPORT long hashtab_funall(t_hashtab *x, method fn, void *arg)
{
    if (!x || !x->slots)
        return 0;
    // Read each slot afresh: a callback may clear or fill the table.
    for (int64_t i = 0; x->slots && (i = slot_live_from(x, i)) < x->slotcount; i++)
        if (t_linklist *list = x->slots[i])
            linklist_funall(list, fn, arg);
    return 0;
}

KIV_EXPORT long hashtab_funall_sorted(t_hashtab *x, method fn, void *arg,
                                      linklist_comparefn compare)
{
    t_linklist *list = hashtab_entriestolinklist(x, nullptr);
    if (!list)
        return 0;
    linklist_sort(list, compare);
    linklist_funall(list, fn, arg);
    linklist_chuck(list);
    return 0;
}

KIV_EXPORT long hashtab_objfunall(t_hashtab *x, method fn, void *arg)
{
    each_slot(x, [&](t_linklist *list) {
        linklist_methodall_imp(list, g_sym_objfun, (void *)(void (*)(void))fn, arg, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
    });
    return 0;
}

KIV_EXPORT long hashtab_methodall_imp(t_hashtab *x, symbol *selector, void *a1, void *a2, void *a3,
                                      void *a4, void *a5, void *a6, void *a7)
{
    each_slot(x, [&](t_linklist *list) {
        linklist_methodall_imp(list, g_sym_forward, selector, a1, a2, a3, a4, a5, a6, a7);
    });
    return 0;
}

KIV_EXPORT long hashtab_methodall(t_hashtab *x, symbol *selector, ...)
{
    va_list ap;
    va_start(ap, selector);
    words8 w = read_words8(ap);
    va_end(ap);
    void *const *a = w.a;
    return hashtab_methodall_imp(x, selector, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

KIV_EXPORT long hashtab_findfirst(t_hashtab *x, void **out, linklist_matchfn fn, void *arg)
{
    if (!x || !x->slots || !out || !fn)
        return -1;
    ValueMatch m{fn, arg};
    for (int64_t i = slot_live_from(x, 0); i < x->slotcount; i = slot_live_from(x, i + 1)) {
        t_linklist *list = x->slots[i];
        if (!list)
            continue;
        *out = nullptr;
        void *found = nullptr;
        if (linklist_findfirst(list, &found, match_value, &m) >= 0) {
            *out = ((t_hashtab_entry *)found)->value;
            return 0;
        }
    }
    return -1;
}

// ---- Entries ----

KIV_EXPORT t_hashtab_entry *hashtab_entry_new(symbol *key, object *value)
{
    if (!g_entry_class)
        hashtab_initclass();
    t_hashtab_entry *e = (t_hashtab_entry *)g_object_interface.alloc(g_entry_class);
    if (!e)
        return nullptr;
    e->key = key;
    e->value = value;
    e->flags = 0;
    e->owner = nullptr;
    return e;
}

KIV_EXPORT void hashtab_entry_free(t_hashtab_entry *x)
{
    if (!x)
        return;
    value_release(x->value, x->flags | (x->owner ? x->owner->flags : 0));
    x->value = nullptr;
    x->flags = 0;
    x->owner = nullptr;
}

KIV_EXPORT void *hashtab_entry_forward(t_hashtab_entry *x, symbol *selector, void *a1, void *a2,
                                       void *a3, void *a4, void *a5, void *a6, void *a7, void *a8)
{
    (void)a8;  // the table's walks pass seven words; the last word sent on is zero
    if (!x || ((x->flags | (x->owner ? x->owner->flags : 0)) & kNoMessageFlags))
        return nullptr;
    if (!atom_objectvalid(x->value))
        return nullptr;
    return container_sendmessage(x->value, selector, a1, a2, a3, a4, a5, a6, a7, nullptr);
}

// Plain data (flag 2) is never read as an object: an integer value would be
// dereferenced to look for the magic.
KIV_EXPORT void *hashtab_entry_objfun(t_hashtab_entry *x, method fn, void *arg)
{
    if (!x || !fn || ((x->flags | (x->owner ? x->owner->flags : 0)) & CONTAINER_FLAG_DATA))
        return nullptr;
    if (!atom_objectvalid(x->value))
        return nullptr;
    return as_fn<fn2>(fn)(x->value, arg);
}

// ---- The classes ----

namespace {

// The "class_hashtab" question: any hash table answers yes.
void *answers_true(void *) { return (void *)1; }

#define TABLE_MESSAGE(name, fn)                                                                    \
    {                                                                                              \
        name, (method)(void (*)(void))fn                                                           \
    }

const ContainerMessage kTableMessages[] = {
    TABLE_MESSAGE("class_hashtab", answers_true),
    TABLE_MESSAGE("store", hashtab_store),
    TABLE_MESSAGE("lookup", hashtab_lookup),
    TABLE_MESSAGE("delete", hashtab_delete),
    TABLE_MESSAGE("clear", hashtab_clear),
    TABLE_MESSAGE("chuckkey", hashtab_chuckkey),
    TABLE_MESSAGE("chuck", hashtab_chuck),
    TABLE_MESSAGE("getsize", hashtab_getsize),
    TABLE_MESSAGE("print", hashtab_print),
    TABLE_MESSAGE("findfirst", hashtab_findfirst),
    TABLE_MESSAGE("methodall", hashtab_methodall),
    TABLE_MESSAGE("funall", hashtab_funall),
    TABLE_MESSAGE("objfunall", hashtab_objfunall),
    TABLE_MESSAGE("getkeys", hashtab_getkeys),
    TABLE_MESSAGE("readonly", hashtab_readonly),
    TABLE_MESSAGE("flags", hashtab_flags),
    TABLE_MESSAGE("getflags", hashtab_getflags),
    TABLE_MESSAGE("storeflags", hashtab_storeflags),
    TABLE_MESSAGE("lookupflags", hashtab_lookupflags),
    TABLE_MESSAGE("lookupentry", hashtab_lookupentry),
    TABLE_MESSAGE("keyflags", hashtab_keyflags),
    TABLE_MESSAGE("getkeyflags", hashtab_getkeyflags),
    TABLE_MESSAGE("tolinklist", hashtab_tolinklist),
    TABLE_MESSAGE("funall_sorted", hashtab_funall_sorted),
};

const ContainerMessage kEntryMessages[] = {
    TABLE_MESSAGE("forward", hashtab_entry_forward),
    TABLE_MESSAGE("objfun", hashtab_entry_objfun),
};

#undef TABLE_MESSAGE

}  // namespace

void hashtab_initclass(void)
{
    if (g_hashtab_class)
        return;
    g_sym_forward = _sym_forward;
    g_sym_objfun = gensym("objfun");
    // Registered in "nobox" by the object layer's start-up, which runs later.
    g_entry_class = container_class_make("hashtab_entry", (method)(void (*)(void))hashtab_entry_new,
                                         (method)(void (*)(void))hashtab_entry_free,
                                         (long)sizeof(t_hashtab_entry), kEntryMessages,
                                         kContainerNoZero | kContainerPooled);
    g_hashtab_class = container_class_make(
        "hashtab", (method)(void (*)(void))hashtab_new, (method)(void (*)(void))hashtab_free,
        (long)sizeof(t_hashtab), kTableMessages, kContainerNoZero | kContainerPooled);
}

kivclass *hashtab_class(void) { return g_hashtab_class; }

kivclass *hashtab_entry_class(void) { return g_entry_class; }
