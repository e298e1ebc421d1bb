// Adding a table of messages to a class, and the plain method tables of
// classes (see methodtable.h). Tables are found by class through one map
// that only the main thread changes: readers on other threads never take a
// lock, so an index or map that grows is retired, never freed, and an entry
// is published by writing its key last.

#include "core/objects/methodtable.h"

#include <atomic>
#include <new>

void class_addmethods(kivclass *c, std::span<const class_methodentry> rows)
{
    for (const class_methodentry &row : rows)
        class_addmethod(c, row.fn, row.name, row.type, 0);
}

namespace {

struct class_slot {
    std::atomic<const kivclass *> key;
    std::atomic<class_methods *> table;
};

struct class_map {
    uint32_t mask;
    uint32_t used;  // keys and tombstones
    class_slot slots[1];
};

// Marks a slot whose class was freed; probes pass over it.
const kivclass *const kForgotten = reinterpret_cast<const kivclass *>(uintptr_t{1});

std::atomic<class_map *> g_class_map{nullptr};
// Outgrown maps and indexes, which a reader on another thread may still be
// probing. Never destroyed, like the classes themselves.
std::vector<void *> &g_retired = *new std::vector<void *>;

uint32_t class_hash(const kivclass *c)
{
    return (uint32_t)(((uintptr_t)c * UINT64_C(0x9E3779B97F4A7C15)) >> 40);
}

class_map *class_map_new(uint32_t capacity)
{
    size_t bytes = sizeof(class_map) + (capacity - 1) * sizeof(class_slot);
    void *block = ::operator new(bytes, std::nothrow);
    if (!block)
        return nullptr;
    class_map *m = static_cast<class_map *>(block);
    m->mask = capacity - 1;
    m->used = 0;
    for (uint32_t i = 0; i < capacity; i++) {
        new (&m->slots[i].key) std::atomic<const kivclass *>(nullptr);
        new (&m->slots[i].table) std::atomic<class_methods *>(nullptr);
    }
    return m;
}

void class_map_put(class_map *m, const kivclass *c, class_methods *t)
{
    uint32_t i = class_hash(c) & m->mask;
    while (m->slots[i].key.load(std::memory_order_relaxed))
        i = (i + 1) & m->mask;
    m->slots[i].table.store(t, std::memory_order_relaxed);
    m->slots[i].key.store(c, std::memory_order_release);
    m->used++;
}

// Room for one more key, growing (and rehashing without tombstones) when
// more than half the slots are taken.
class_map *class_map_room()
{
    class_map *m = g_class_map.load(std::memory_order_relaxed);
    if (m && (m->used + 1) * 2 <= m->mask + 1)
        return m;
    uint32_t capacity = m ? (m->mask + 1) * 2 : 256;
    class_map *grown = class_map_new(capacity);
    if (!grown)
        return nullptr;
    if (m) {
        for (uint32_t i = 0; i <= m->mask; i++) {
            const kivclass *k = m->slots[i].key.load(std::memory_order_relaxed);
            if (k && k != kForgotten)
                class_map_put(grown, k, m->slots[i].table.load(std::memory_order_relaxed));
        }
        g_retired.push_back(m);
    }
    g_class_map.store(grown, std::memory_order_release);
    return grown;
}

class_slot *class_map_slot(const kivclass *c)
{
    class_map *m = g_class_map.load(std::memory_order_acquire);
    if (!m || !c)
        return nullptr;
    for (uint32_t i = class_hash(c) & m->mask;; i = (i + 1) & m->mask) {
        const kivclass *k = m->slots[i].key.load(std::memory_order_acquire);
        if (k == c)
            return &m->slots[i];
        if (!k)
            return nullptr;
    }
}

void class_map_remove(const kivclass *c)
{
    if (class_slot *s = class_map_slot(c)) {
        s->table.store(nullptr, std::memory_order_relaxed);
        s->key.store(kForgotten, std::memory_order_release);
    }
}

bool index_put(method_slot *slots, uint32_t mask, method_record *r)
{
    symbol *selector = r->entry.selector;
    uint32_t i = (uint32_t)(((uintptr_t)selector * UINT64_C(0x9E3779B97F4A7C15)) >> 40) & mask;
    while (slots[i].selector) {
        if (slots[i].selector == selector)
            return false;
        i = (i + 1) & mask;
    }
    slots[i].record = r;
    std::atomic_ref<symbol *>(slots[i].selector).store(selector, std::memory_order_release);
    return true;
}

// Room for one more record in the index; false when memory is short.
bool index_room(class_methods *t)
{
    uint32_t capacity = t->slots ? t->mask + 1 : 0;
    if (t->slots && (t->used + 1) * 4 <= capacity * 3)
        return true;
    uint32_t grown = capacity ? capacity * 2 : 16;
    auto *slots = new (std::nothrow) method_slot[grown]();
    if (!slots)
        return false;
    for (method_record &r : t->records)
        index_put(slots, grown - 1, &r);
    method_slot *old = t->slots;
    std::atomic_ref<method_slot *>(t->slots).store(slots, std::memory_order_release);
    std::atomic_ref<uint32_t>(t->mask).store(grown - 1, std::memory_order_release);
    // A registered class may be looked up on another thread meanwhile.
    if (old && t->registered)
        g_retired.push_back(old);
    else
        delete[] old;
    return true;
}

}  // namespace

class_methods *methodtable_of(const kivclass *c)
{
    class_slot *s = class_map_slot(c);
    return s ? s->table.load(std::memory_order_relaxed) : nullptr;
}

class_methods *methodtable_enforce(kivclass *c)
{
    if (class_methods *t = methodtable_of(c))
        return t;
    class_map *m = class_map_room();
    if (!m)
        return nullptr;
    auto *t = new (std::nothrow) class_methods;
    if (!t)
        return nullptr;
    t->sharers.push_back(c);
    class_map_put(m, c, t);
    return t;
}

void methodtable_share(kivclass *original, kivclass *copy)
{
    class_methods *t = methodtable_of(original);
    class_map *m = t ? class_map_room() : nullptr;
    if (!m)
        return;
    t->sharers.push_back(copy);
    class_map_put(m, copy, t);
}

class_methods *methodtable_forget(kivclass *c)
{
    class_methods *t = methodtable_of(c);
    if (!t)
        return nullptr;
    class_map_remove(c);
    std::erase(t->sharers, c);
    if (c->flags & CLASS_FLAG_ALIAS)
        return nullptr;
    // The copies lose the table with their original.
    for (kivclass *copy : t->sharers)
        class_map_remove(copy);
    t->sharers.clear();
    return t;
}

method_record *methodtable_add(class_methods *t, const messlist &entry)
{
    if (!index_room(t))
        return nullptr;
    t->records.push_back({entry, nullptr, nullptr});
    method_record *r = &t->records.back();
    index_put(t->slots, t->mask, r);
    t->used++;
    return r;
}

void methodtable_clear(class_methods *t)
{
    method_slot *old = t->slots;
    std::atomic_ref<uint32_t>(t->mask).store(0, std::memory_order_release);
    std::atomic_ref<method_slot *>(t->slots).store(nullptr, std::memory_order_release);
    delete[] old;
    t->used = 0;
    t->records.clear();
}
