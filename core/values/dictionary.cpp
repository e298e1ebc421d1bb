// The dictionary: symbol keys in insertion order, each holding one atom. Its
// two tables are real kernel containers that externals may read and attach
// to: the hash table `entries` (key -> entry, in one slot list) and the list
// `order` (the entries in insertion order). Entries are records with an object header of class
// "dictionary_entry" that the dictionary's store allocates in blocks, with
// the table's record of each and the nodes that hold both, and frees
// itself, so neither table frees what it holds; freeing an entry frees its
// owned value. Invariants: a key occurs once and is in both tables;
// replacing a value keeps the entry's place; an entry removed during a walk
// stays readable until the last walk ends. Locking: the store's one mutex
// locks both tables and the store unless the dictionary is read-only; a
// sequence of calls is not atomic, so one thread changes a dictionary at a
// time.

#include "core/values/dictionary.h"
#include "core/base/objecthooks.h"

#include "core/values/atom.h"
#include "core/values/atomarray.h"
#include "core/internal/callcast.h"
#include "core/values/hashtab.h"
#include "core/values/linklist.h"
#include "core/values/stringobj.h"
#include "core/base/sysmem.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/json.h"
#include "kiv/stringobj.h"
#include "kiv/strings.h"
#include "kiv/systhread.h"
#include "kiv/symbol.h"
#include "kiv/atomtext.h"
#include "kiv/binbuf.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <initializer_list>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/mman.h>

namespace {

kivclass *g_dictionary_class = nullptr;
kivclass *g_entry_class = nullptr;
// The classes of the values a walk asks ahead for, known once the
// dictionary's class is made.
kivclass *g_string_class = nullptr;
kivclass *g_atomarray_class = nullptr;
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
    static const Syms s = {_sym_atomarray, _sym_dictionary, _sym_prototype,
                           _sym_getptr,    _sym_string,     _sym_attr_offset_array,
                           _sym_nobox,     _sym_style,      _sym_onoff,
                           _sym_rgba,      _sym_nothing};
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
    t_dictionary_entry *e =
        (t_dictionary_entry *)g_object_interface.alloc(dictionary_entry_class());
    atom none = {};
    if (e)
        entry_fill(e, key, value ? value : &none, 0);
    return e;
}

void entry_release_value(t_dictionary_entry *e)
{
    if (owned_object(e->value, e->flags))
        g_object_interface.free(e->value.value.obj);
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

// What an entry needs to stand in the two tables: the hash table's record
// of it and the nodes that hold the record in its slot list and the entry
// in the order. Kept apart from the entries, so that lookups read entries
// packed as densely as they would be without the tables; made and freed
// with its entry, so a new key costs no allocation of its own.
struct TableRecord {
    t_hashtab_entry slot;       // in the entries table, value = the entry
    t_linklistelem slot_node;   // holds `slot` in its slot list
    t_linklistelem order_node;  // holds the entry in the order
};

// An entry with its table record.
struct Held {
    t_dictionary_entry *e = nullptr;
    TableRecord *t = nullptr;
};

TableRecord *record_of_order_node(t_linklistelem *n)
{
    return (TableRecord *)((char *)n - offsetof(TableRecord, order_node));
}

// An entry's memory may be reused once no list holds either node, not even
// a walk that has yet to step past it.
bool record_unused(const TableRecord *t)
{
    return linklist_held_unused(&t->slot_node) && linklist_held_unused(&t->order_node);
}

// The entry a node of the order holds; null for a node the order's walks
// skip or an item put there from outside.
t_dictionary_entry *entry_of(const t_linklistelem *n)
{
    return (n->flags & LINKLIST_NODE_HELD) ? (t_dictionary_entry *)n->object : nullptr;
}

}  // namespace

namespace {

// Entry blocks come from slabs of their own size rather than from the
// allocator one by one: a document's dictionaries are made and freed by the
// ten thousand, and the allocator's merging of each freed block with its
// neighbours cost more than the block's use, while slabs keep a document's
// entries together in memory, so walking them reads fewer pages. The
// stores come from slabs too, by the room they keep for entries of their
// own: freed by the ten thousand into the allocator, they made it merge and
// consolidate its free lists over and over. A
// slab is 64 KB aligned to its size, its header first; a class keeps the
// slabs that have room in a list and at most two empty ones, twelve over
// all classes (768 KB at most held idle: fewer and a document freed and read
// again hands slabs back and takes them anew, each time faulting their pages
// in again), and gives the other empty slabs back. Any thread; each class
// has its lock.
class ChunkPool
{
public:
    // Blocks of 4, 8, 16, 32 and 64 entries, then the stores by the room
    // they keep for entries of their own.
    static constexpr int kBlockClasses = 5;
    static constexpr int kClasses = kBlockClasses + 9;
    static constexpr size_t kSlabBytes = 64 * 1024;

    void *take(int c, size_t bytes)
    {
        Class &k = classes_[c];
        std::lock_guard<std::mutex> lock(k.mutex);
        Slab *s = k.room;
        if (!s) {
            s = (Slab *)slab_take();
            if (!s)
                return nullptr;
            *s = Slab{};
            s->fresh = (char *)s + kHeaderBytes;
            POOL_POISON(s->fresh, kSlabBytes - kHeaderBytes);
            link(k, s);
            k.empty++;
            empty_total_++;
        }
        void *p;
        if (s->free) {
            p = s->free;
            POOL_UNPOISON(p, sizeof(Free));
            s->free = s->free->next;
        } else {
            p = s->fresh;
            s->fresh += bytes;
        }
        POOL_UNPOISON(p, bytes);
        if (s->used++ == 0) {
            k.empty--;
            empty_total_--;
        }
        if (!s->free && s->fresh + bytes > (char *)s + kSlabBytes)
            unlink(k, s);
        return p;
    }
    void give(void *p, int c, size_t bytes)
    {
        Class &k = classes_[c];
        auto *s = (Slab *)((uintptr_t)p & ~(uintptr_t)(kSlabBytes - 1));
        std::lock_guard<std::mutex> lock(k.mutex);
        bool was_full = !s->free && s->fresh + bytes > (char *)s + kSlabBytes;
        auto *f = (Free *)p;
        f->next = s->free;
        s->free = f;
        // A chunk given back reads as freed memory until it is handed out.
        POOL_POISON(p, bytes);
        if (was_full)
            link(k, s);
        if (--s->used == 0) {
            k.empty++;
            if (++empty_total_ > kEmptyTotal || k.empty > kEmptyKept) {
                unlink(k, s);
                k.empty--;
                empty_total_--;
                slab_give(s);
            }
        }
    }

private:
    // Slabs are carved in order from regions of kRegionSlabs, one mapping
    // each, where a slab of its own was a mapping of its own and a start
    // makes one for each of half a dozen classes. A slab given back has its
    // pages returned to the system and is kept for the next class that needs
    // one; the regions are kept for the process's life. Under regions_mutex_,
    // which a class's lock may be held around.
    static constexpr size_t kRegionSlabs = 16;
    void *slab_take()
    {
        std::lock_guard<std::mutex> hold(regions_mutex_);
        if (!spare_.empty()) {
            void *s = spare_.back();
            spare_.pop_back();
            return s;
        }
        if (region_next_ == region_end_) {
            // The lists have their room before the region is made: every
            // slab carved so far may come back as a spare.
            regions_.reserve(regions_.size() + 1);
            spare_.reserve(kRegionSlabs * (regions_.size() + 1));
            auto *region = (char *)aligned_alloc(kSlabBytes, kSlabBytes * kRegionSlabs);
            if (!region)
                return nullptr;
            regions_.push_back(region);
            region_next_ = region;
            region_end_ = region + kSlabBytes * kRegionSlabs;
        }
        void *s = region_next_;
        region_next_ += kSlabBytes;
        return s;
    }
    void slab_give(void *s)
    {
        POOL_UNPOISON(s, kSlabBytes);
        madvise(s, kSlabBytes, MADV_DONTNEED);
        std::lock_guard<std::mutex> hold(regions_mutex_);
        spare_.push_back(s);  // room was made with its region
    }

    std::mutex regions_mutex_;
    std::vector<char *> regions_;
    std::vector<void *> spare_;
    char *region_next_ = nullptr;
    char *region_end_ = nullptr;

    struct Free {
        Free *next;
    };
    struct Slab {
        Slab *prev, *next;  // among the class's slabs with room
        Free *free;         // chunks given back
        char *fresh;        // start of the never-used rest
        size_t used;        // chunks handed out
        bool listed;
    };

public:
    static constexpr size_t kHeaderBytes = (sizeof(Slab) + 15) & ~(size_t)15;

private:
    struct Class {
        std::mutex mutex;
        Slab *room = nullptr;  // slabs with room
        size_t empty = 0;      // slabs with no chunk handed out
    };
    // Empty slabs kept for reuse: a few a class, fewer over all classes.
    static constexpr size_t kEmptyKept = 2;
    static constexpr size_t kEmptyTotal = 12;
    std::atomic<size_t> empty_total_{0};

    static void link(Class &k, Slab *s)
    {
        s->prev = nullptr;
        s->next = k.room;
        if (k.room)
            k.room->prev = s;
        k.room = s;
        s->listed = true;
    }
    static void unlink(Class &k, Slab *s)
    {
        if (!s->listed)
            return;
        (s->prev ? s->prev->next : k.room) = s->next;
        if (s->next)
            s->next->prev = s->prev;
        s->listed = false;
    }

    Class classes_[kClasses];
};

// Never destroyed: dictionaries are still freed while statics are torn down.
ChunkPool &chunk_pool()
{
    static ChunkPool &pool = *new ChunkPool;
    return pool;
}

// A block of entries after the store's own: its link to the next block, then
// its entries, then their records.
struct EntryBlock {
    EntryBlock *next;
    size_t size;  // entries; keeps the entries 16-byte aligned

    t_dictionary_entry *entries() { return (t_dictionary_entry *)(this + 1); }
    TableRecord *records() { return (TableRecord *)(entries() + size); }
    static constexpr size_t bytes(size_t size)
    {
        return sizeof(EntryBlock) + size * (sizeof(t_dictionary_entry) + sizeof(TableRecord));
    }
    // The pool's class of the sizes make() hands out: 4, 8, 16, 32, 64.
    static int size_class(size_t size) { return __builtin_ctzll(size) - 2; }

    static EntryBlock *make(size_t size)
    {
        auto *b = (EntryBlock *)chunk_pool().take(size_class(size), bytes(size));
        if (b)
            b->size = size;
        return b;
    }
    void release() { chunk_pool().give(this, size_class(size), bytes(size)); }
};

}  // namespace

// Entries, with their hash-table records and nodes, are allocated by the
// store, not by the object layer, in blocks that grow with the dictionary: a
// document holds hundreds of thousands of entries and they are never
// registered, retained or attached. A disposed entry goes onto the free list
// for the next new key. The first entries, the order list and the entries
// table's first slot list live in the store itself: most dictionaries of a
// document are small, and each allocation saved is one less to make and
// free. The room for entries of its own is chosen when the store is made: a
// dictionary read from text gets room for the members it was read with, one
// made by hand room for two. The store's one mutex locks both tables' lists, so
// a dictionary call takes one lock, and the dictionary's own lookups go
// through a key index of the store rather than the table's slot lists.
struct dictionary_store {
    // The records the tables' own callers read come first; then what a
    // lookup or a walk reads, in lines prefetch() asks for at once, next to
    // the store's own entries.
    std::recursive_mutex mutex;  // the lists' lock too; a value freed under it may call back
    t_hashtab table;             // the dictionary's `entries`
    t_linklist first_slot;       // the table's one slot
    t_linklist *first_slots[1] = {&first_slot};  // the table's slot array
    std::vector<Held> retired;                   // out of both tables, not yet reusable
    t_linklist order;                            // the dictionary's `order`
    size_t count = 0;                            // entries in both tables
    uint32_t block_used = 0;                     // entries handed out from the newest block
    uint32_t block_size = 0;                     // entries in the newest block
    uint32_t block_count = 0;                    // blocks from the pool
    uint32_t inline_size = 0;             // entries of the store's own block, which follows it
    bool reused = false;                  // an entry was made from the free list
    t_dictionary_entry *spare = nullptr;  // free list, linked through value, record in flags
    // The blocks from the pool, oldest first; the newest block is the last
    // one, or the store's own while there is none.
    EntryBlock *blocks = nullptr;
    EntryBlock *last_block = nullptr;
    std::vector<Held> index;  // empty while the store is small
    // Then the store's own block: inline_size entries, then their records.

    static constexpr size_t kLinearMax = 8;
    // The room a store keeps for entries of its own, one pool class each;
    // more entries come in blocks from the pool.
    static constexpr size_t kInlineSizes[] = {0, 1, 2, 3, 4, 6, 8, 12, 16};
    static constexpr size_t kInlineClasses = sizeof kInlineSizes / sizeof kInlineSizes[0];

    t_dictionary_entry *first() const { return (t_dictionary_entry *)(this + 1); }
    TableRecord *first_records() const { return (TableRecord *)(first() + inline_size); }

    static constexpr size_t bytes(size_t inline_size)
    {
        return sizeof(dictionary_store) +
               inline_size * (sizeof(t_dictionary_entry) + sizeof(TableRecord));
    }
    static size_t inline_class(size_t size)
    {
        size_t c = 0;
        while (c + 1 < kInlineClasses && kInlineSizes[c] < size)
            c++;
        return c;
    }

    // A store with room for at least `size` entries of its own (at most the
    // largest class), or null. Stores come from the pool like the blocks: a
    // document makes and frees them by the ten thousand.
    static dictionary_store *make_sized(size_t size)
    {
        size_t c = inline_class(size);
        void *p = chunk_pool().take(ChunkPool::kBlockClasses + (int)c, bytes(kInlineSizes[c]));
        if (!p)
            return nullptr;
        auto *st = new (p) dictionary_store;
        st->inline_size = (uint32_t)kInlineSizes[c];
        return st;
    }
    static void destroy(dictionary_store *st)
    {
        size_t c = inline_class(st->inline_size);
        // The lock's life ends with the store's. The library's destructor
        // leaves a statically initialised mutex as it is, so without this
        // the next store made in this chunk would inherit the lock as far as
        // the thread checker is concerned, and with it the lock order of an
        // unrelated dictionary (a parent's in one document, a child's in the
        // next).
        pthread_mutex_destroy(st->mutex.native_handle());
        st->~dictionary_store();
        chunk_pool().give(st, ChunkPool::kBlockClasses + (int)c, bytes(kInlineSizes[c]));
    }

    Held make(symbol *key, const atom *value, uint64_t flags)
    {
        Held h;
        if (spare) {
            reused = true;
            h.e = spare;
            h.t = (TableRecord *)(uintptr_t)spare->flags;
            spare = (t_dictionary_entry *)spare->value.value.obj;
        } else {
            if (block_used == block_size) {
                // The store's own block, 4 and 4, then 8, 16, 32 and 64 at a
                // time: small dictionaries stay small, and a few blocks of
                // each size fill a slab of the pool.
                bool own = !block_size && !block_count && inline_size;
                uint32_t size = own               ? inline_size
                                : block_count < 2 ? 4
                                : block_size < 64 ? block_size * 2
                                                  : 64;
                if (!own) {
                    EntryBlock *b = EntryBlock::make(size);
                    if (!b)
                        return {};
                    b->next = nullptr;
                    (last_block ? last_block->next : blocks) = b;
                    last_block = b;
                    block_count++;
                }
                block_size = size;
                block_used = 0;
            }
            if (last_block) {
                h.e = &last_block->entries()[block_used];
                h.t = &last_block->records()[block_used];
            } else {
                h.e = &first()[block_used];
                h.t = &first_records()[block_used];
            }
            block_used++;
            h.t->slot_node = {};
            h.t->order_node = {};
        }
        t_dictionary_entry *e = h.e;
        entry_fill(e, key, value, flags);
        t_hashtab_entry *slot = &h.t->slot;
        slot->ob.messages = &hashtab_entry_class()->message_list[1];
        slot->ob.magic = OBJECT_MAGIC;
        slot->ob.inlets = nullptr;
        slot->ob.outlets = nullptr;
        slot->key = key;
        slot->value = &e->ob;
        // The table never frees the entry: the store does.
        slot->flags = CONTAINER_FLAG_REFERENCE;
        slot->owner = nullptr;
        return h;
    }
    // The entry's value has been released and no list holds its nodes.
    void dispose(Held h)
    {
        h.t->slot.ob.magic = 0;
        h.t->slot.key = nullptr;
        t_dictionary_entry *e = h.e;
        e->ob.magic = 0;
        e->key = nullptr;
        e->value.type = ATOM_NONE;
        e->value.value.obj = (object *)spare;
        e->flags = (uint64_t)(uintptr_t)h.t;
        spare = e;
    }

    static size_t slot_of(symbol *key, size_t mask)
    {
        uintptr_t h = (uintptr_t)key;
        h ^= h >> 17;
        h *= 0x9E3779B97F4A7C15ull;
        return (size_t)(h >> 20) & mask;
    }
    // An entry just taken out (gone) is left out: its block still reads as
    // live until it is released.
    void index_rebuild(const t_dictionary_entry *gone = nullptr)
    {
        index.clear();
        if (count <= kLinearMax)
            return;
        size_t size = 16;
        while (size < count * 2)
            size *= 2;
        index.assign(size, Held{});
        each_live([&](Held h) {
            if (h.e != gone)
                index_insert(h);
            return false;
        });
    }
    // Calls fn(entry) for the entries in both tables, in the order of the
    // blocks, until fn answers true; that entry, or none. The blocks, not the
    // tables, say which entries exist: a call from outside that takes an
    // entry out of a table does not take it out of the dictionary.
    // A walk that reads the values (ahead: kAheadWalk, or kAheadFree when it
    // frees them) asks ahead for them, and for what they point to.
    static constexpr int kAheadNone = 0, kAheadWalk = 1, kAheadFree = 2;
    template <typename Fn> Held each_live(Fn fn, int ahead = kAheadNone) const
    {
        const bool values = ahead != kAheadNone;
        auto scan = [&](t_dictionary_entry *entries, TableRecord *records, size_t used) -> Held {
            // The first two are asked for here, the others two entries ahead.
            if (values)
                for (size_t i = 0; i < used && i < 2; i++)
                    if (entries[i].value.type == ATOM_OBJ)
                        __builtin_prefetch(entries[i].value.value.obj);
            for (size_t i = 0; i < used; i++) {
                t_dictionary_entry *e = &entries[i];
                // A walk reads each object value where it lies, away from the
                // entries: the next one is asked for while this one is used,
                // and a dictionary's store while the entry before it is.
                if (i + 2 < used && values && entries[i + 2].value.type == ATOM_OBJ)
                    __builtin_prefetch(entries[i + 2].value.value.obj);
                if (i + 1 < used && entries[i + 1].value.type == ATOM_OBJ) {
                    if (values && owned_object(entries[i + 1].value, entries[i + 1].flags))
                        prefetch_of(entries[i + 1].value.value.obj, ahead == kAheadFree);
                    else
                        __builtin_prefetch(entries[i + 1].value.value.obj);
                }
                if (e->ob.magic == OBJECT_MAGIC && e->key && fn(Held{e, &records[i]}))
                    return {e, &records[i]};
            }
            return {};
        };
        return each_block(scan);
    }
    // Calls scan(entries, records, used) for the store's own block and then
    // each block from the pool, oldest first, until one answers an entry.
    template <typename Scan> Held each_block(Scan scan) const
    {
        if (!block_size)
            return {};
        Held found = inline_size ? scan(first(), first_records(), blocks ? inline_size : block_used)
                                 : Held{};
        for (EntryBlock *b = blocks; !found.e && b; b = b->next)
            found = scan(b->entries(), b->records(), b == last_block ? block_used : b->size);
        return found;
    }
    void index_insert(Held h)
    {
        size_t mask = index.size() - 1;
        size_t i = slot_of(h.e->key, mask);
        while (index[i].e)
            i = (i + 1) & mask;
        index[i] = h;
    }
    Held find(symbol *key) const
    {
        if (index.empty()) {
            // A lookup reads only the keys: none of the walk's reads ahead.
            if (!key)
                return {};
            return each_block(
                [key](t_dictionary_entry *entries, TableRecord *records, size_t used) -> Held {
                    for (size_t i = 0; i < used; i++)
                        if (entries[i].key == key && entries[i].ob.magic == OBJECT_MAGIC)
                            return {&entries[i], &records[i]};
                    return {};
                });
        }
        size_t mask = index.size() - 1;
        for (size_t i = slot_of(key, mask); index[i].e; i = (i + 1) & mask)
            if (index[i].e->key == key)
                return index[i];
        return {};
    }

    // Asks at once for the lines of the store a walk reads (its fields and
    // first entries), which would otherwise arrive one after another; when
    // the dictionary is being freed, for the tables' records before them too,
    // which freeing reads as well.
    void prefetch(bool freeing = false) const
    {
        const char *p = freeing ? (const char *)this : (const char *)&order;
        const char *end = (const char *)(first() + std::min(inline_size, 2u));
        for (; p < end; p += 64)
            __builtin_prefetch(p);
    }
    // What a walk reads next of the value: a dictionary's store, a string's
    // text, an atom array's atoms. Each lies apart from the object that
    // points to it, so asking for it here saves a wait of its own.
    static void prefetch_of(object *value, bool freeing = false)
    {
        kivclass *c = g_object_interface.class_of(value);
        if (c == g_dictionary_class) {
            if (const dictionary_store *st = ((t_dictionary *)value)->store)
                st->prefetch(freeing);
        } else if (c == g_string_class) {
            __builtin_prefetch(((t_string *)value)->text);
        } else if (c == g_atomarray_class) {
            __builtin_prefetch(((t_atomarray *)value)->atoms);
        }
    }

    ~dictionary_store()
    {
        table.ob.magic = 0;
        order.ob.magic = 0;
        first_slot.ob.magic = 0;
        for (EntryBlock *b = blocks, *next; b; b = next) {
            next = b->next;
            b->release();
        }
    }
};

static_assert(EntryBlock::bytes(64) * 4 + ChunkPool::kHeaderBytes <= ChunkPool::kSlabBytes,
              "blocks per slab");
static_assert(dictionary_store::bytes(16) * 8 + ChunkPool::kHeaderBytes <= ChunkPool::kSlabBytes,
              "stores per slab");

namespace {

void store_prefetch(const dictionary_store *st, bool freeing = false) { st->prefetch(freeing); }

// One stage of dictionary_prefetch_ahead for the value.
void prefetch_stage(object *value, int stage, bool freeing)
{
    if (stage == 0) {
        __builtin_prefetch(value);
        return;
    }
    if (!atom_objectvalid(value))
        return;
    if (stage == 1) {
        dictionary_store::prefetch_of(value, freeing);
        return;
    }
    if (g_object_interface.class_of(value) != g_dictionary_class || !((t_dictionary *)value)->store)
        return;
    // The first entry is read without the store's lock, like the values a
    // walk asks ahead for: one thread changes a dictionary at a time, and
    // what is read here only chooses what to ask for.
    const dictionary_store *st = ((t_dictionary *)value)->store;
    Held first = st->each_live([](Held) { return true; });
    if (!first.e || first.e->value.type != ATOM_OBJ ||
        !owned_object(first.e->value, first.e->flags))
        return;
    if (stage == 2)
        __builtin_prefetch(first.e->value.value.obj);
    else
        dictionary_store::prefetch_of(first.e->value.value.obj, freeing);
}

}  // namespace

void dictionary_prefetch_ahead(const atom *atoms, int64_t count, int64_t i, bool freeing)
{
    for (int stage = 0; stage < 4; stage++) {
        int64_t j = i + 4 - stage;
        if (j < count && atoms[j].type == ATOM_OBJ)
            prefetch_stage(atoms[j].value.obj, stage, freeing);
    }
}

namespace {

// Locks the store, and with it both tables, for one step unless the
// dictionary is read-only (then one thread uses it and nothing needs
// guarding).
struct StoreLock {
    std::recursive_mutex *m;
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

// The entries table keeps one slot list, so that it never reallocates its
// slots under a reader that calls hashtab_ functions on another thread; the
// dictionary's own lookups go through the store's index instead.
bool tables_make(t_dictionary *d, size_t inline_size)
{
    d->entries = nullptr;
    d->order = nullptr;
    d->store = nullptr;
    if (!hashtab_class())
        hashtab_initclass();
    auto *st = dictionary_store::make_sized(inline_size);
    if (!st)
        return false;
    // Made here rather than by hashtab_new: the table, its slot array and
    // its one slot list are the store's.
    t_hashtab *table = &st->table;
    g_object_interface.embed(&table->ob, hashtab_class());
    linklist_lend(&st->order, &st->mutex, 0, CONTAINER_FLAG_REFERENCE);
    linklist_lend(&st->first_slot, &st->mutex, 0, 0);
    table->slotcount = 1;
    table->slots = st->first_slots;
    table->readonly = 0;
    table->flags = CONTAINER_FLAG_REFERENCE;
    table->extension_record = nullptr;
    d->entries = table;
    d->order = &st->order;
    d->store = st;
    return true;
}

bool tables_ok(t_dictionary *d) { return d && d->entries && d->order && d->store; }

// The table's rule, without its division while the table has one slot.
t_linklist *slot_list_of(t_hashtab *x, symbol *key)
{
    if (x->slotcount == 1)
        return x->slots[0];
    return x->slots[(uint64_t)(uintptr_t)key % (uint64_t)x->slotcount];
}

// Puts a new entry into both tables. Locked.
bool entry_add(t_dictionary *d, Held h)
{
    dictionary_store *st = d->store;
    t_dictionary_entry *e = h.e;
    TableRecord *r = h.t;
    t_linklist *slot = slot_list_of(d->entries, e->key);
    if (!slot)
        return false;
    r->slot.owner = d->entries;
    linklist_append_held(&st->order, &r->order_node, e);
    linklist_append_held(slot, &r->slot_node, &r->slot);
    st->count++;
    try {
        if (!st->index.empty() && st->count * 2 <= st->index.size())
            st->index_insert(h);
        else if (st->count > dictionary_store::kLinearMax)
            st->index_rebuild();
    } catch (...) {
        linklist_release_held(&st->order, &r->order_node);
        linklist_release_held(slot, &r->slot_node);
        st->count--;
        st->index.clear();
        try {
            st->index_rebuild();
        } catch (...) {
            // Left empty, the index is rebuilt by the next change.
            st->index.clear();
        }
        return false;
    }
    return true;
}

// Takes an entry out of both tables; its record stays until released. Locked.
void entry_remove(t_dictionary *d, Held h)
{
    dictionary_store *st = d->store;
    TableRecord *r = h.t;
    linklist_release_held(&st->order, &r->order_node);
    if (r->slot_node.object)
        linklist_release_held(slot_list_of(d->entries, h.e->key), &r->slot_node);
    st->count--;
}

// Releases the values of entries already out of both tables (outside any
// lock: a value's own free may read this dictionary), then gives the
// entries back to the store, or keeps them readable while a walk of the
// order runs or a list still holds one of their nodes.
void entries_release(t_dictionary *d, std::span<const Held> gone)
{
    for (Held h : gone)
        entry_release_value(h.e);
    bool walked = linklist_isiterating(d->order) != 0;
    StoreLock lock(d);
    for (Held h : gone) {
        if (walked || !record_unused(h.t)) {
            h.e->key = nullptr;
            d->store->retired.push_back(h);
        } else {
            d->store->dispose(h);
        }
    }
}

// Gives the store back the retired entries no list holds any more. Locked.
void retired_reclaim(t_dictionary *d)
{
    if (linklist_isiterating(d->order))
        return;
    std::vector<Held> &retired = d->store->retired;
    size_t kept = 0;
    for (Held h : retired) {
        if (record_unused(h.t))
            d->store->dispose(h);
        else
            retired[kept++] = h;
    }
    retired.resize(kept);
}

void retired_flush(t_dictionary *d)
{
    StoreLock lock(d);
    retired_reclaim(d);
}

// Empties both tables without a word to the table's clients.
void tables_empty(t_dictionary *d)
{
    std::vector<Held> gone;
    {
        StoreLock lock(d);
        dictionary_store *st = d->store;
        gone.reserve(st->count);
        for (t_linklistelem *n = st->order.head; n; n = n->next)
            if (t_dictionary_entry *e = entry_of(n))
                gone.push_back({e, record_of_order_node(n)});
        // And those a call from outside took out of the order.
        st->each_live([&](Held h) {
            if (!h.t->order_node.object)
                gone.push_back(h);
            return false;
        });
        for (Held h : gone)
            entry_remove(d, h);
        st->count = 0;
        st->index.clear();
    }
    entries_release(d, gone);
}

// The entries of other, which nobody else holds, move into d, which loses
// its own; d's table keeps its clients, who hear nothing of it.
void entries_take(t_dictionary *d, t_dictionary *other)
{
    dictionary_clear(d);
    int64_t flags = d->entries->flags;
    d->entries->flags = flags | CONTAINER_FLAG_SILENT;
    for (t_linklistelem *n = other->order->head; n; n = n->next)
        if (t_dictionary_entry *e = entry_of(n)) {
            // The value changes hands only when d took it.
            if (dictionary_appendatom_flags(d, e->key, &e->value, (long)e->flags) == 0)
                e->value.type = ATOM_NONE;
        }
    d->entries->flags = flags;
}

// Empties a list of the dictionary being freed. Nodes of its own entries
// need no unlinking, their memory goes with the store; the list is emptied
// as usual only when it holds something put there from outside.
void held_lists_drop(t_linklist *list)
{
    if (list->lent == 2) {
        linklist_clear(list);
        return;
    }
    list->head = list->tail = list->cache = list->walk_node = nullptr;
    list->count = 0;
}

void tables_free(t_dictionary *d)
{
    // A value freed here that reads this dictionary finds the values
    // released so far as empty atoms.
    // Until an entry is made from the free list the blocks are in insertion
    // order, and reading them is quicker than following the order.
    auto release = [](Held h) {
        entry_release_value(h.e);
        return false;
    };
    dictionary_store *st = d->store;
    store_prefetch(st, true);
    size_t released = 0;
    if (!st->reused) {
        st->each_live(release, dictionary_store::kAheadFree);
        released = st->count;
    } else {
        for (t_linklistelem *n = d->order->head; n; n = n->next)
            if (t_dictionary_entry *e = entry_of(n)) {
                entry_release_value(e);
                released++;
            }
    }
    // Entries a call from outside took out of the order.
    if (released != st->count)
        st->each_live(release);
    // The slot lists are the store's: the table, which a client may still
    // hold, keeps none of them.
    t_hashtab *x = d->entries;
    for (int64_t i = 0; i < x->slotcount; i++)
        if (t_linklist *list = x->slots[i]; list && list->lent)
            held_lists_drop(list);
    x->slots = nullptr;
    x->slotcount = 0;
    g_object_interface.free_embedded(&x->ob);
    held_lists_drop(d->order);
    dictionary_store::destroy(d->store);
    d->entries = nullptr;
    d->order = nullptr;
    d->store = nullptr;
}

bool is_class(void *x, symbol *name)
{
    return atom_objectvalid(x) && g_object_interface.classname(x) == name;
}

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
    void *clone = atom_objectvalid(o) ? g_object_interface.clone(o) : nullptr;
    if (!clone)
        cpost("%s: non-clonable entity for key %s; class is %s\n", who, symbol_text(e->key),
              atom_objectvalid(o) ? symbol_text(g_object_interface.classname(o)) : "<NULL>");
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
        // Only entries: an item put into the order from outside is passed by.
        if (atom_objectvalid(item) && g_object_interface.class_of(item) == dictionary_entry_class())
            (*(Fn *)arg)((t_dictionary_entry *)item);
        return nullptr;
    };
    linklist_funall(d->order, (method)(void (*)(void))(void *(*)(void *, void *))visit, &fn);
    retired_flush(d);
}

long keys_collect(t_dictionary *d, long *count, symbol ***keys)
{
    if (!count || !keys)
        return KIV_ERR_GENERIC;
    *count = 0;
    *keys = nullptr;
    if (!tables_ok(d))
        return KIV_ERR_GENERIC;
    StoreLock lock(d);
    dictionary_store *st = d->store;
    long n = (long)st->count;
    if (n == 0)
        return 0;
    symbol **out = (symbol **)sysmem_newptr((t_ptr_size)n * sizeof(symbol *));
    if (!out)
        return KIV_ERR_GENERIC;
    // The dictionary's hash table has one slot, so its order is the order
    // the keys were made in: both walks read the order list. The key index
    // is the store's own shortcut for lookups and never shows.
    long i = 0;
    for (t_linklistelem *node = st->order.head; node && i < n; node = node->next)
        if (t_dictionary_entry *e = entry_of(node))
            out[i++] = e->key;
    *count = i;
    *keys = out;
    return 0;
}

}  // namespace

void dictionary_each_entry(t_dictionary *d, void (*fn)(t_dictionary_entry *, void *), void *arg)
{
    each_entry(d, [&](t_dictionary_entry *e) { fn(e, arg); });
}

void dictionary_walk(t_dictionary *d, void (*fn)(t_dictionary_entry *, void *), void *arg)
{
    if (!tables_ok(d))
        return;
    store_prefetch(d->store);
    StoreLock lock(d);
    dictionary_store *st = d->store;
    // While the blocks hold the order's entries in its order, reading them
    // is quicker than following the order's nodes.
    if (!st->reused && st->order.lent == 1 && (size_t)st->order.count == st->count &&
        !st->order.pending) {
        st->each_live(
            [&](Held h) {
                fn(h.e, arg);
                return false;
            },
            dictionary_store::kAheadWalk);
        return;
    }
    for (t_linklistelem *node = d->order->head; node; node = node->next)
        if (t_dictionary_entry *e = entry_of(node))
            fn(e, arg);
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
        {"appendattribute", g_object_interface.dictionary_appendattribute},
        D_MESSAGE("appendatoms", dictionary_appendatoms),
        D_MESSAGE("appendatomarray", dictionary_appendatomarray),
        D_MESSAGE("appenddictionary", dictionary_appenddictionary),
        D_MESSAGE("getlong", dictionary_getlong),
        D_MESSAGE("getfloat", dictionary_getfloat),
        D_MESSAGE("getsym", dictionary_getsym),
        D_MESSAGE("getatom", dictionary_getatom),
        {"getattribute", g_object_interface.dictionary_getattribute},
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
    g_string_class = string_class();
    g_atomarray_class = atomarray_class();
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
    if (!tables_ok(d))
        return nullptr;
    StoreLock lock(d);
    return d->store->find(key).e;
}

// ---- Creation, lifetime, bulk ----

KIV_EXPORT t_hashtab *dictionary_gethashtab(t_dictionary *d) { return d ? d->entries : nullptr; }

// Most dictionaries made one key at a time hold one or two.
KIV_EXPORT t_dictionary *dictionary_new(void) { return dictionary_new_sized(2); }

t_dictionary *dictionary_new_sized(size_t keys)
{
    t_dictionary *d = (t_dictionary *)g_object_interface.alloc(dictionary_class());
    if (!d)
        return nullptr;
    if (!tables_make(d, keys)) {
        g_object_interface.free(d);
        return nullptr;
    }
    g_instances.fetch_add(1);
    return d;
}

t_dictionary *dictionary_new_sized_unlocked(size_t keys)
{
    t_dictionary *d = dictionary_new_sized(keys);
    // No other thread can see the dictionary yet: its flags are set as
    // dictionary_readonly sets them, without taking its lock three times.
    if (d) {
        t_hashtab *table = d->entries;
        table->readonly = 1;
        for (int64_t i = 0; i < table->slotcount; i++)
            if (t_linklist *list = table->slots[i])
                list->readonly = 1;
        d->order->readonly = 1;
    }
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

// ---- Storing ----

KIV_EXPORT long dictionary_appendatom_flags(t_dictionary *d, symbol *key, const atom *value,
                                            long flags)
{
    if (!tables_ok(d) || !value)
        return KIV_ERR_GENERIC;
    object *freed = nullptr;
    bool silent;
    {
        StoreLock lock(d);
        Held h = d->store->find(key);
        t_dictionary_entry *e = h.e;
        if (!e) {
            // Entries retired during a walk of the table's slot lists wait
            // for a later change.
            if (!d->store->spare && !d->store->retired.empty())
                retired_reclaim(d);
            h = d->store->make(key, value, (uint64_t)flags);
            e = h.e;
            if (!e)
                return KIV_ERR_GENERIC;
            if (!entry_add(d, h)) {
                e->value.type = ATOM_NONE;
                d->store->dispose(h);
                return KIV_ERR_GENERIC;
            }
        } else {
            // Storing the object already held must not free it.
            bool same = value->type == ATOM_OBJ && e->value.type == ATOM_OBJ &&
                        value->value.obj == e->value.value.obj;
            if (!same && owned_object(e->value, e->flags))
                freed = e->value.value.obj;
            e->value = *value;
            e->flags = (uint64_t)flags;
        }
        silent = ((d->entries->flags | h.t->slot.flags) & CONTAINER_FLAG_SILENT) != 0;
    }
    // Freed outside the lock: the value's own free may read this dictionary.
    if (freed)
        g_object_interface.free(freed);
    if (!silent)
        g_object_interface.notify(d->entries, _sym_hashtab_entry_new, key);
    return 0;
}

size_t dictionary_fill(t_dictionary *d, const atom *pairs, size_t count)
{
    if (!tables_ok(d) || !pairs || d->store->count)
        return 0;
    size_t stored = 0;
    {
        StoreLock lock(d);
        dictionary_store *st = d->store;
        for (; stored < count; stored++) {
            symbol *key = pairs[2 * stored].value.sym;
            // A key given twice goes the usual way, which keeps the first
            // place and the last value.
            if (!key || st->find(key).e)
                break;
            Held h = st->make(key, &pairs[2 * stored + 1], 0);
            if (!h.e)
                return stored;
            if (!entry_add(d, h)) {
                h.e->value.type = ATOM_NONE;
                st->dispose(h);
                return stored;
            }
        }
    }
    for (; stored < count; stored++)
        if (dictionary_appendatom(d, pairs[2 * stored].value.sym, &pairs[2 * stored + 1]) != 0)
            break;
    return stored;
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
        g_object_interface.free(array);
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
        g_object_interface.free(s);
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
    case ATOM_DOLLSYM: {
        // Appended rather than "$" + std::string(...), which g++ 12 at -O2
        // takes for an overlapping copy and warns about.
        std::string name("$");
        name += symbol_text(v.value.sym);
        *out = symbol_text(gensym(name.c_str()));
        break;
    }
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
    return keys_collect(d, count, keys);
}

KIV_EXPORT long dictionary_getkeys_ordered(t_dictionary *d, long *count, symbol ***keys)
{
    return keys_collect(d, count, keys);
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
    if (!tables_ok(d))
        return KIV_ERR_GENERIC;
    Held h;
    {
        StoreLock lock(d);
        h = d->store->find(key);
    }
    if (!h.e)
        return KIV_ERR_GENERIC;
    if (!((d->entries->flags | h.t->slot.flags) & CONTAINER_FLAG_SILENT))
        g_object_interface.notify(d->entries, _sym_hashtab_entry_free, key);
    // A client told of the removal may already have removed the entry.
    {
        StoreLock lock(d);
        h = d->store->find(key);
        if (!h.e)
            return 0;
        entry_remove(d, h);
        d->store->index_rebuild(h.e);
    }
    if (keep_value)
        atom_setlong(&h.e->value, 0);
    entries_release(d, {&h, 1});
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

// ---- Blobs and JSON ----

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
    g_object_interface.free(w);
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
    g_object_interface.free(r);
    if (parsed.type != ATOM_OBJ || !parsed.value.obj)
        return result;
    if (atomisdictionary(&parsed)) {
        t_dictionary *other = (t_dictionary *)parsed.value.obj;
        if (tables_ok(d) && tables_ok(other))
            entries_take(d, other);
    }
    g_object_interface.free(parsed.value.obj);
    return result;
}

KIV_EXPORT t_dictionary *dictionary_fromjson(const char *text)
{
    t_jsonreader *r = jsonreader_new();
    if (!r)
        return nullptr;
    atom parsed = {};
    long result = jsonreader_parse(r, text, &parsed);
    g_object_interface.free(r);
    if (result != 0 || parsed.type != ATOM_OBJ || !parsed.value.obj)
        return nullptr;
    if (!atomisdictionary(&parsed)) {
        g_object_interface.free(parsed.value.obj);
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
