// The row store of one data-view section: row references in display order,
// with the position of a row and the row at a position both found in
// constant time. Every entry carries its own position, so a change renumbers
// only from the first slot it touched; bulk deletes mark first and compact in
// one pass. The store's own non-recursive mutex is held by every change
// (moves included) and by sort; lookups read without it.

#include "jpatcherlib/dataview/jdataview_internal.h"

#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"

#include <algorithm>

namespace {

kivclass *g_indexmap_class = nullptr;

// The array starts with this many slots and then grows geometrically: growing
// by a fixed step would copy the whole array once per step, quadratic in the
// rows of a large section.
constexpr size_t kGrowStep = 100;

struct Locked {
    t_indexmap *x;
    explicit Locked(t_indexmap *m) : x(m) { systhread_mutex_lock(x->lock); }
    ~Locked() { systhread_mutex_unlock(x->lock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

void renumber_from(t_indexmap *x, long from)
{
    auto &e = *x->entries;
    for (long i = from; i < x->count; i++)
        e[(size_t)i]->index = i;
}

void alloc_store(t_indexmap *x)
{
    x->lookup = new std::unordered_map<void *, _indexmap_entry>();
    x->lookup->reserve(1021);
    x->entries = new std::vector<_indexmap_entry *>();
    x->entries->reserve(kGrowStep);
    x->count = 0;
}

void dealloc_store(t_indexmap *x)
{
    delete x->entries;
    delete x->lookup;
    x->entries = nullptr;
    x->lookup = nullptr;
    x->count = 0;
}

// Removes the entry at position p (below count) from the array; the caller
// holds the lock and then erases the entry from the table.
void remove_at(t_indexmap *x, long p)
{
    auto &e = *x->entries;
    e.erase(e.begin() + p);
    x->count--;
    renumber_from(x, p);
}

// Keeps the unmarked entries in order and frees the marked ones.
void sweep(t_indexmap *x)
{
    auto &e = *x->entries;
    long out = 0;
    for (long i = 0; i < x->count; i++) {
        _indexmap_entry *entry = e[(size_t)i];
        if (entry->mark) {
            x->lookup->erase(entry->row);
        } else {
            entry->index = out;
            e[(size_t)out++] = entry;
        }
    }
    e.resize((size_t)out);
    x->count = out;
}

void *indexmap_classnew(void) { return indexmap_new(); }

}  // namespace

void indexmap_initclass(void)
{
    if (g_indexmap_class)
        return;
    kivclass *c = class_new("indexmap", as_method(indexmap_classnew), as_method(indexmap_free),
                            sizeof(t_indexmap), nullptr, 0);
    if (!c)
        return;
    class_register(_sym_nobox, c);
    g_indexmap_class = c;
}

t_indexmap *indexmap_new(void)
{
    indexmap_initclass();
    auto *x = (t_indexmap *)object_alloc(g_indexmap_class);
    if (!x)
        return nullptr;
    alloc_store(x);
    systhread_mutex_new(&x->lock, 0);
    return x;
}

void indexmap_free(t_indexmap *x)
{
    if (!x)
        return;
    dealloc_store(x);
    if (x->lock)
        systhread_mutex_free(x->lock);
    x->lock = nullptr;
}

void indexmap_append(t_indexmap *x, void *row)
{
    if (!x)
        return;
    Locked hold(x);
    // A reference already held keeps its one entry: appending it again would
    // leave two slots naming one entry.
    auto [at, added] = x->lookup->try_emplace(row);
    if (!added)
        return;
    _indexmap_entry *entry = &at->second;
    *entry = {x->count, row, 0};
    x->entries->push_back(entry);
    x->count++;
}

long indexmap_delete(t_indexmap *x, void *row)
{
    if (!x)
        return -1;
    Locked hold(x);
    auto found = x->lookup->find(row);
    if (found == x->lookup->end())
        return -1;
    remove_at(x, found->second.index);
    x->lookup->erase(found);
    return 0;
}

long indexmap_delete_multi(t_indexmap *x, long count, void **rows)
{
    if (!x || !rows || count <= 0)
        return 0;
    Locked hold(x);
    for (long i = 0; i < count; i++) {
        auto found = x->lookup->find(rows[i]);
        if (found != x->lookup->end())
            found->second.mark = 1;
    }
    sweep(x);
    return 0;
}

long indexmap_delete_index(t_indexmap *x, long index)
{
    if (!x)
        return -1;
    Locked hold(x);
    if (index < 0 || index >= x->count)
        return -1;
    void *row = (*x->entries)[(size_t)index]->row;
    remove_at(x, index);
    x->lookup->erase(row);
    return 0;
}

long indexmap_delete_index_multi(t_indexmap *x, long count, long *indices)
{
    if (!x || !indices || count <= 0)
        return 0;
    Locked hold(x);
    for (long i = 0; i < count; i++)
        if (indices[i] >= 0 && indices[i] < x->count)
            (*x->entries)[(size_t)indices[i]]->mark = 1;
    sweep(x);
    return 0;
}

// A new position past the last row moves the row to the end; a negative one
// to the front. The whole move runs under the lock, so another thread's
// change cannot land between the lookup and the shift.
long indexmap_move(t_indexmap *x, void *row, long newindex)
{
    if (!x)
        return -1;
    Locked hold(x);
    auto found = x->lookup->find(row);
    if (found == x->lookup->end())
        return -1;
    _indexmap_entry *entry = &found->second;
    long to = std::clamp(newindex, 0L, x->count - 1);
    long from = entry->index;
    if (from == to)
        return 0;
    auto &e = *x->entries;
    if (from < to)
        std::rotate(e.begin() + from, e.begin() + from + 1, e.begin() + to + 1);
    else
        std::rotate(e.begin() + to, e.begin() + from, e.begin() + from + 1);
    for (long i = std::min(from, to); i <= std::max(from, to); i++)
        e[(size_t)i]->index = i;
    return 0;
}

void indexmap_sort(t_indexmap *x, long (*cmp)(void *a, void *b))
{
    if (!x || !cmp)
        return;
    Locked hold(x);
    auto &e = *x->entries;
    // stable_sort wants "a strictly before b"; cmp answers "a before or with
    // b", so a pair cmp calls equal (both ways nonzero) stays in order.
    std::stable_sort(e.begin(), e.end(), [cmp](_indexmap_entry *a, _indexmap_entry *b) {
        return cmp(a->row, b->row) && !cmp(b->row, a->row);
    });
    renumber_from(x, 0);
}

void indexmap_clear(t_indexmap *x)
{
    if (!x)
        return;
    Locked hold(x);
    dealloc_store(x);
    alloc_store(x);
}

long indexmap_indexfromdata(t_indexmap *x, void *row, long *index)
{
    if (!x)
        return -1;
    auto found = x->lookup->find(row);
    if (found == x->lookup->end())
        return -1;
    if (index)
        *index = found->second.index;
    return 0;
}

void *indexmap_datafromindex(t_indexmap *x, long index)
{
    if (!x || index < 0 || index >= x->count)
        return nullptr;
    return (*x->entries)[(size_t)index]->row;
}

long indexmap_getsize(t_indexmap *x) { return x ? x->count : 0; }
