// Adding a table of messages to a class, and the plain method tables of
// classes (see methodtable.h). Tables are found by class through one map
// that only the main thread changes: readers on other threads never take a
// lock, so an index or map that grows is retired, never freed, and an entry
// is published by writing its key last.

#include "core/internal/methodtable.h"

#include <algorithm>
#include <atomic>
#include <new>

void class_addmethods(kivclass *c, std::span<const class_methodentry> rows)
{
    class_reserve_messages(c, (long)rows.size());
    for (const class_methodentry &row : rows)
        class_addmethod(c, row.fn, row.name, row.type, 0);
}

class_map *g_class_map = nullptr;

namespace {

// The key a freed class leaves in its slot; probes pass over it and an
// insertion takes it again.
const kivclass *const kForgotten = reinterpret_cast<const kivclass *>(uintptr_t{1});

// Outgrown maps and indexes, which a reader on another thread may still be
// probing. Never destroyed, like the classes themselves.
std::vector<void *> &g_retired = *new std::vector<void *>;

class_map *class_map_new(uint32_t capacity)
{
    size_t bytes = sizeof(class_map) + (capacity - 1) * sizeof(class_map_slot);
    auto *m = static_cast<class_map *>(::operator new(bytes, std::nothrow));
    if (!m)
        return nullptr;
    m->mask = capacity - 1;
    m->used = 0;
    m->live = 0;
    for (uint32_t i = 0; i < capacity; i++)
        m->slots[i] = {nullptr, nullptr};
    return m;
}

// Stores a class that is not in the map, in a freed slot when the probe
// meets one first.
void class_map_put(class_map *m, const kivclass *c, class_methods *t)
{
    uint32_t i = methodtable_hash(c) & m->mask;
    for (;; i = (i + 1) & m->mask) {
        const kivclass *k = m->slots[i].key;
        if (!k || k == kForgotten)
            break;
    }
    if (!m->slots[i].key)
        m->used++;
    m->live++;
    __atomic_store_n(&m->slots[i].table, t, __ATOMIC_RELAXED);
    __atomic_store_n(&m->slots[i].key, c, __ATOMIC_RELEASE);
}

// Room for one more class: a map more than half taken is replaced by one
// sized for the classes it holds (freed slots left behind).
class_map *class_map_room()
{
    class_map *m = g_class_map;
    if (m && (m->used + 1) * 2 <= m->mask + 1)
        return m;
    uint32_t capacity = 256;
    while (m && (m->live + 1) * 4 > capacity)
        capacity *= 2;
    class_map *grown = class_map_new(capacity);
    if (!grown)
        return nullptr;
    if (m) {
        for (uint32_t i = 0; i <= m->mask; i++) {
            const kivclass *k = m->slots[i].key;
            if (k && k != kForgotten)
                class_map_put(grown, k, m->slots[i].table);
        }
        g_retired.push_back(m);
    }
    __atomic_store_n(&g_class_map, grown, __ATOMIC_RELEASE);
    return grown;
}

void class_map_remove(const kivclass *c)
{
    class_map *m = g_class_map;
    if (!m || !c)
        return;
    for (uint32_t i = methodtable_hash(c) & m->mask;; i = (i + 1) & m->mask) {
        const kivclass *k = m->slots[i].key;
        if (!k)
            return;
        if (k == c) {
            __atomic_store_n(&m->slots[i].table, nullptr, __ATOMIC_RELAXED);
            __atomic_store_n(&m->slots[i].key, kForgotten, __ATOMIC_RELEASE);
            m->live--;
            return;
        }
    }
}

bool index_put(method_slot *slots, uint32_t mask, method_record *r)
{
    symbol *selector = r->entry.selector;
    uint32_t i = methodtable_hash(selector) & mask;
    while (slots[i].selector) {
        if (slots[i].selector == selector)
            return false;
        i = (i + 1) & mask;
    }
    slots[i].record = r;
    __atomic_store_n(&slots[i].selector, selector, __ATOMIC_RELEASE);
    return true;
}

// Room for `more` records in the index; false when memory is short.
bool index_room(class_methods *t, uint32_t more = 1)
{
    uint32_t capacity = t->slots ? t->mask + 1 : 0;
    if (t->slots && (t->used + more) * 2 <= capacity)
        return true;
    uint32_t grown = capacity ? capacity * 2 : 16;
    while ((t->used + more) * 2 > grown)
        grown *= 2;
    auto *slots = new (std::nothrow) method_slot[grown]();
    if (!slots)
        return false;
    for (method_record &r : t->records)
        index_put(slots, grown - 1, &r);
    method_slot *old = t->slots;
    __atomic_store_n(&t->slots, slots, __ATOMIC_RELEASE);
    __atomic_store_n(&t->mask, grown - 1, __ATOMIC_RELEASE);
    // A registered class may be looked up on another thread meanwhile.
    if (old && t->registered)
        g_retired.push_back(old);
    else
        delete[] old;
    return true;
}

}  // namespace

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

void methodtable_reserve(class_methods *t, uint32_t count) { index_room(t, count); }

method_record *methodtable_add(class_methods *t, const messlist &entry)
{
    if (!index_room(t))
        return nullptr;
    if (!t->records.push_back({entry, nullptr, nullptr}))
        return nullptr;
    method_record *r = &t->records.back();
    index_put(t->slots, t->mask, r);
    t->used++;
    return r;
}

bool method_records::grow()
{
    uint32_t capacity = last_ ? std::min<uint32_t>(last_->capacity * 2, 64) : 8;
    void *raw = ::operator new(sizeof(block) + capacity * sizeof(method_record), std::nothrow);
    if (!raw)
        return false;
    block *b = new (raw) block{nullptr, capacity, 0};
    (last_ ? last_->next : first_) = b;
    last_ = b;
    return true;
}

int64_t method_records::position(const method_record *r) const
{
    int64_t before = 0;
    for (block *b = first_; b; b = b->next) {
        const method_record *items = b->items();
        if (r >= items && r < items + b->used)
            return before + (r - items);
        before += b->used;
    }
    return -1;
}

void method_records::clear()
{
    for (block *b = first_; b;) {
        block *next = b->next;
        ::operator delete(b);
        b = next;
    }
    first_ = last_ = nullptr;
}

void methodtable_clear(class_methods *t)
{
    method_slot *old = t->slots;
    __atomic_store_n(&t->mask, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&t->slots, nullptr, __ATOMIC_RELEASE);
    delete[] old;
    t->used = 0;
    t->records.clear();
}
