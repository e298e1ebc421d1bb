// The hash table: slot counts, what leaves the table freed or kept under the
// table's and the entries' flags, replacing a value with itself, typed and
// null-argument lookups, key listing into the caller's array, walks (also
// removing and clearing from their callbacks), walks of large tables,
// messages to values, the statistics lines, and tables made and freed on
// several threads at once.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/hashtab.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;

namespace {

// Values that record their release and the messages they receive.
struct Counted {
    object ob;
    long id;
};

std::vector<long> g_freed;
std::vector<long> g_poked;

void counted_free(Counted *x) { g_freed.push_back(x->id); }
void *counted_poke(Counted *x, void *a)
{
    g_poked.push_back(x->id + (long)a);
    return nullptr;
}

kivclass *counted_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("hashtab_test.counted", nullptr, as_method(counted_free),
                                sizeof(Counted), nullptr, 0);
        class_addmethod(k, as_method(counted_poke), "poke", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

Counted *counted(long id)
{
    Counted *x = (Counted *)object_alloc(counted_class());
    x->id = id;
    return x;
}

symbol *key(const char *name) { return gensym(name); }

std::vector<std::string> sorted_keys(t_hashtab *x)
{
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(x, &count, &keys);
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(keys[i]->name);
    sysmem_freeptr(keys);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(Hashtab, SlotCountIsOddAndDefaultsTo59)
{
    const long cases[][2] = {{0, 59}, {-3, 59}, {60, 61}, {61, 61}, {1, 1}, {2, 3}};
    for (const auto &c : cases) {
        t_hashtab *x = hashtab_new(c[0]);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->slotcount, c[1]) << c[0];
        EXPECT_EQ(object_classname(x), gensym("hashtab"));
        object_free(x);
    }
    EXPECT_EQ(hashtab_new(1L << 62 | 1), nullptr);  // the slot array cannot be made
}

// How a value leaves the table, by the table's flags and the entry's flags.
// Memory values the table keeps are freed by the test: a wrong free on either
// side shows up as a double free or a leak under the sanitizers.
TEST(Hashtab, OwnershipFlagsDecideWhatLeavingFrees)
{
    enum Op { Delete, ChuckKey, Clear, FreeTable, Chuck, Replace };
    struct Case {
        long table_flags;
        long entry_flags;
        Op op;
        bool frees;
    };
    const Case cases[] = {
        {0, 0, Delete, true},      {0, 0, ChuckKey, false},  {0, 0, Clear, true},
        {0, 0, FreeTable, true},   {0, 0, Chuck, false},     {0, 0, Replace, true},
        {1, 0, Delete, false},     {1, 0, Replace, false},   {0, 1, Clear, false},
        {2, 0, FreeTable, false},  {0, 2, Replace, false},   {4, 0, Delete, true},
        {4, 0, Clear, true},       {4, 0, FreeTable, true},  {4, 0, Replace, true},
        {4, 0, ChuckKey, false},   {4 | 1, 0, Clear, false}, {4, 1, FreeTable, false},
        {0, 4 | 2, Delete, false}, {0, 4, Clear, true},      {4 | 2, 0, Replace, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "table " << c.table_flags << " entry " << c.entry_flags << " op " << c.op);
        g_freed.clear();
        bool memory = (c.table_flags | c.entry_flags) & CONTAINER_FLAG_MEMORY;
        object *value = memory ? (object *)sysmem_newptr(16) : (object *)counted(7);
        t_hashtab *x = hashtab_new(0);
        hashtab_flags(x, c.table_flags);
        EXPECT_EQ(hashtab_storeflags(x, key("k"), value, c.entry_flags), 0);
        bool alive = true;
        switch (c.op) {
        case Delete:
            EXPECT_EQ(hashtab_delete(x, key("k")), 0);
            break;
        case ChuckKey:
            EXPECT_EQ(hashtab_chuckkey(x, key("k")), 0);
            break;
        case Clear:
            EXPECT_EQ(hashtab_clear(x), -1);
            break;
        case FreeTable:
            object_free(x);
            alive = false;
            break;
        case Chuck:
            EXPECT_EQ(hashtab_chuck(x), -1);
            alive = false;
            break;
        case Replace:
            hashtab_storeflags(x, key("k"), nullptr, 0);
            break;
        }
        if (alive) {
            EXPECT_EQ(hashtab_getsize(x), c.op == Replace ? 1 : 0);
            object_free(x);
        }
        if (!memory) {
            EXPECT_EQ(g_freed.size(), c.frees ? 1u : 0u);
        }
        if (!c.frees) {
            if (memory)
                sysmem_freeptr(value);
            else
                object_free(value);
        }
    }
}

// Storing the value already held keeps it; store_safe never releases; the
// entry flags given with a key hold for its later removal.
TEST(Hashtab, StoreReplaceAndRestore)
{
    g_freed.clear();
    t_hashtab *x = hashtab_new(0);
    Counted *a = counted(1);
    Counted *b = counted(2);
    hashtab_store(x, key("k"), (object *)a);
    hashtab_store(x, key("k"), (object *)a);  // the same value again: not released
    EXPECT_TRUE(g_freed.empty());
    object *out = nullptr;
    EXPECT_EQ(hashtab_lookup(x, key("k"), &out), 0);
    EXPECT_EQ(out, (object *)a);
    EXPECT_EQ(a->ob.magic, OBJECT_MAGIC);

    hashtab_store_safe(x, key("k"), (object *)b);  // a is left to the caller
    EXPECT_TRUE(g_freed.empty());
    hashtab_store(x, key("k"), (object *)a);  // b released
    EXPECT_EQ(g_freed, std::vector<long>{2});
    EXPECT_EQ(hashtab_getsize(x), 1);

    // keyflags makes the value someone else's; removal frees only the entry
    // record (a leak of it shows under the sanitizers).
    EXPECT_EQ(hashtab_keyflags(x, key("k"), CONTAINER_FLAG_REFERENCE), 0);
    EXPECT_EQ(hashtab_getkeyflags(x, key("k")), CONTAINER_FLAG_REFERENCE);
    EXPECT_EQ(hashtab_keyflags(x, key("missing"), 1), -1);
    EXPECT_EQ(hashtab_delete(x, key("k")), 0);
    EXPECT_EQ(g_freed, std::vector<long>{2});
    EXPECT_EQ(hashtab_getsize(x), 0);
    object_free(a);

    // Keys are compared by identity and kept apart across slots.
    for (long i = 0; i < 200; i++)
        hashtab_storelong(x, gensym(("n" + std::to_string(i)).c_str()), i * 3);
    EXPECT_EQ(hashtab_getsize(x), 200);
    long n = -1;
    EXPECT_EQ(hashtab_lookuplong(x, key("n123"), &n), 0);
    EXPECT_EQ(n, 369);
    EXPECT_EQ(hashtab_delete(x, key("n123")), 0);
    EXPECT_EQ(hashtab_delete(x, key("n123")), -1);
    EXPECT_EQ(hashtab_getsize(x), 199);
    object_free(x);
}

TEST(Hashtab, LookupsClearTheirOutputs)
{
    t_hashtab *x = hashtab_new(7);
    hashtab_storesym(x, key("s"), key("value"));
    symbol *s = nullptr;
    EXPECT_EQ(hashtab_lookupsym(x, key("s"), &s), 0);
    EXPECT_EQ(s, key("value"));
    EXPECT_EQ(hashtab_lookupsym(x, key("none"), &s), -1);
    EXPECT_EQ(s, nullptr);
    long n = 5;
    EXPECT_EQ(hashtab_lookuplong(x, key("none"), &n), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(hashtab_lookup(x, key("s"), nullptr), -1);
    object *v = (object *)1;
    long flags = 9;
    EXPECT_EQ(hashtab_lookupflags(x, key("s"), &v, &flags), 0);
    EXPECT_EQ(flags, CONTAINER_FLAG_DATA);
    EXPECT_EQ(hashtab_lookupflags(x, key("none"), &v, &flags), -1);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(hashtab_lookupflags(x, key("s"), nullptr, &flags), -1);
    t_hashtab_entry *e = nullptr;
    EXPECT_EQ(hashtab_lookupentry(x, key("s"), &e), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, key("s"));
    EXPECT_EQ(e->owner, x);
    EXPECT_EQ(hashtab_chuckkey(x, key("none")), -1);

    // A null table answers as a missing key.
    EXPECT_EQ(hashtab_getsize(nullptr), 0);
    EXPECT_EQ(hashtab_store(nullptr, key("s"), nullptr), -1);
    EXPECT_EQ(hashtab_lookup(nullptr, key("s"), &v), -1);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(hashtab_delete(nullptr, key("s")), -1);
    EXPECT_EQ(hashtab_clear(nullptr), -1);
    EXPECT_EQ(hashtab_getflags(nullptr), 0);
    EXPECT_EQ(hashtab_funall(nullptr, nullptr, nullptr), 0);
    object_free(x);
}

TEST(Hashtab, GetKeys)
{
    t_hashtab *x = hashtab_new(0);
    symbol *buffer[2] = {};
    long count = 2;
    symbol **keys = buffer;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0);  // empty: the caller's array is dropped
    EXPECT_EQ(count, 0);
    EXPECT_EQ(keys, nullptr);

    for (const char *k : {"a", "b", "c"})
        hashtab_storelong(x, key(k), 1);
    count = 2;
    keys = buffer;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0);  // the caller's capacity holds
    EXPECT_EQ(count, 2);
    EXPECT_EQ(keys, buffer);
    EXPECT_EQ(sorted_keys(x), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(hashtab_getkeys(x, nullptr, &keys), KIV_ERR_INVALID_PTR);

    // Clearing answers -1 and leaves a usable table.
    EXPECT_EQ(hashtab_clear(x), -1);
    EXPECT_EQ(hashtab_getsize(x), 0);
    hashtab_storelong(x, key("d"), 4);
    EXPECT_EQ(sorted_keys(x), std::vector<std::string>{"d"});
    object_free(x);
}

// Walk callbacks may delete keys, even the visited one, and clear the table.
TEST(Hashtab, ChangesFromWalkCallbacks)
{
    g_freed.clear();
    t_hashtab *x = hashtab_new(1);  // one slot: every walk step is in the same list
    for (long i = 1; i <= 4; i++)
        hashtab_store(x, gensym(("k" + std::to_string(i)).c_str()), (object *)counted(i));
    struct Ctx {
        t_hashtab *x;
        std::vector<long> seen;
    } ctx{x, {}};
    auto delete_self_and_next = [](t_hashtab_entry *e, Ctx *state) -> void * {
        long id = ((Counted *)e->value)->id;
        state->seen.push_back(id);
        if (id == 2) {
            hashtab_delete(state->x, key("k3"));
            hashtab_delete(state->x, e->key);
        }
        return nullptr;
    };
    hashtab_funall(x, as_method(+delete_self_and_next), &ctx);
    EXPECT_EQ(ctx.seen, (std::vector<long>{1, 2, 4}));
    EXPECT_EQ(g_freed, (std::vector<long>{3, 2}));
    EXPECT_EQ(hashtab_getsize(x), 2);

    ctx.seen.clear();
    auto clear_at_first = [](t_hashtab_entry *e, Ctx *state) -> void * {
        state->seen.push_back(((Counted *)e->value)->id);
        hashtab_clear(state->x);
        return nullptr;
    };
    hashtab_funall(x, as_method(+clear_at_first), &ctx);
    EXPECT_EQ(ctx.seen, std::vector<long>{1});
    EXPECT_EQ(hashtab_getsize(x), 0);
    EXPECT_EQ(g_freed, (std::vector<long>{3, 2, 1, 4}));
    object_free(x);
}

TEST(Hashtab, SortedWalkFindFirstAndLists)
{
    t_hashtab *x = hashtab_new(0);
    for (const char *k : {"pear", "apple", "fig", "kiwi"})
        hashtab_storelong(x, key(k), (long)strlen(k));
    auto by_name = [](void *a, void *b) -> long {
        return strcmp(((t_hashtab_entry *)a)->key->name, ((t_hashtab_entry *)b)->key->name) < 0;
    };
    std::vector<std::string> order;
    auto record = [](t_hashtab_entry *e, std::vector<std::string> *out) -> void * {
        out->push_back(e->key->name);
        return nullptr;
    };
    hashtab_funall_sorted(x, as_method(+record), &order, +by_name);
    EXPECT_EQ(order, (std::vector<std::string>{"apple", "fig", "kiwi", "pear"}));

    auto is_three = [](void *value, void *) -> long { return (long)value == 3; };
    void *out = nullptr;
    EXPECT_EQ(hashtab_findfirst(x, &out, +is_three, nullptr), 0);
    EXPECT_EQ((long)out, 3);
    auto never = [](void *, void *) -> long { return 0; };
    EXPECT_EQ(hashtab_findfirst(x, &out, +never, nullptr), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(hashtab_findfirst(x, nullptr, +never, nullptr), -1);

    t_linklist *values = hashtab_tolinklist(x, nullptr);
    ASSERT_NE(values, nullptr);
    std::vector<long> lengths;
    for (long i = 0; i < linklist_getsize(values); i++)
        lengths.push_back((long)linklist_getindex(values, i));
    std::sort(lengths.begin(), lengths.end());
    EXPECT_EQ(lengths, (std::vector<long>{3, 4, 4, 5}));
    linklist_chuck(values);

    t_hashtab *empty = hashtab_new(0);
    EXPECT_EQ(hashtab_tolinklist(empty, nullptr), nullptr);
    object_free(empty);
    object_free(x);
}

// Messages and object walks reach values that are objects, never plain data
// (an integer is never read as an object) nor, for messages, memory blocks.
TEST(Hashtab, MessagesReachObjectValuesOnly)
{
    g_poked.clear();
    t_hashtab *x = hashtab_new(0);
    hashtab_store(x, key("a"), (object *)counted(1));
    hashtab_store(x, key("b"), (object *)counted(2));
    hashtab_storeflags(x, key("c"), (object *)counted(3), CONTAINER_FLAG_DATA);
    hashtab_storelong(x, key("d"), 4);
    hashtab_methodall(x, gensym("poke"), (void *)100);
    std::sort(g_poked.begin(), g_poked.end());
    EXPECT_EQ(g_poked, (std::vector<long>{101, 102}));

    std::vector<long> ids;
    auto collect = [](Counted *value, std::vector<long> *out) -> void * {
        out->push_back(value->id);
        return nullptr;
    };
    hashtab_objfunall(x, as_method(+collect), &ids);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<long>{1, 2}));
    object *c = nullptr;
    hashtab_lookup(x, key("c"), &c);
    object_free(c);
    object_free(x);
}

TEST(Hashtab, ReadonlyReachesSlotLists)
{
    t_hashtab *x = hashtab_new(3);
    hashtab_storelong(x, key("a"), 1);
    hashtab_readonly(x, 1);
    hashtab_storelong(x, key("b"), 2);
    hashtab_storelong(x, key("c"), 3);
    for (long i = 0; i < x->slotcount; i++)
        if (x->slots[i]) {
            EXPECT_EQ(x->slots[i]->readonly, 1) << i;
        }
    EXPECT_EQ(hashtab_getsize(x), 3);
    object_free(x);
}

TEST(Hashtab, PrintPostsSlotStatistics)
{
    t_hashtab *x = hashtab_new(1);
    hashtab_storelong(x, key("a"), 1);
    hashtab_storelong(x, key("b"), 2);
    ConsoleCapture console;
    hashtab_print(x);
    EXPECT_EQ(console.texts(), (std::vector<std::string>{
                                   "slot[0] contains 2 entries",
                                   "total size is 2 entries",
                                   "using 1 out of 1 slots",
                                   "average entries per non-empty slot is 2.000000",
                                   "maximum entries in a slot is 2",
                               }));
    object_free(x);
}

// Tables of thousands of slots skip, in their walks, the parts of the slot
// array no key ever reached: every key is still found by every walk, in slot
// order, whichever slots (first, last, either side of a 4 KB boundary of
// the array) hold them, including a key a walk's callback stores ahead of
// it, and after a clear. Slot counts below, at and far above the size from
// which tables are made that way. Keys are compared by identity and never
// read, so small numbers stand for keys that land in chosen slots.
TEST(Hashtab, LargeTablesWalkEveryKeyTheyHold)
{
    auto slot_key = [](int64_t slot) { return (symbol *)(uintptr_t)slot; };
    for (long count : {2045L, 2047L, 10007L, 300007L}) {
        SCOPED_TRACE(count);
        t_hashtab *x = hashtab_new(count);
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(x->slotcount, count);
        // Slots 503 and 504 straddle the array's first page boundary as the
        // array is laid out when made from the system's pages.
        std::vector<int64_t> slots = {1, 503, 504, 1500, count / 2, count - 1};
        for (int64_t s : slots)
            hashtab_storelong(x, slot_key(s), (long)s);
        hashtab_storelong(x, slot_key(count + 1), -1);  // shares slot 1's list

        auto walked = [&] {
            std::vector<int64_t> seen;
            auto record = [](t_hashtab_entry *e, std::vector<int64_t> *out) -> void * {
                out->push_back((int64_t)(uintptr_t)e->key);
                return nullptr;
            };
            hashtab_funall(x, as_method(+record), &seen);
            return seen;
        };
        // Slot order, and the order of storing within a slot.
        std::vector<int64_t> expected = slots;
        std::sort(expected.begin(), expected.end());
        expected.insert(expected.begin() + 1, count + 1);
        EXPECT_EQ(walked(), expected);
        EXPECT_EQ(hashtab_getsize(x), 7);
        long n = 0;
        symbol **keys = nullptr;
        ASSERT_EQ(hashtab_getkeys(x, &n, &keys), 0);
        EXPECT_EQ(std::vector<int64_t>((int64_t *)keys, (int64_t *)keys + n), expected);
        sysmem_freeptr(keys);
        auto is_last = [](void *value, void *last) -> long { return value == last; };
        void *found = nullptr;
        EXPECT_EQ(hashtab_findfirst(x, &found, +is_last, (void *)(count - 1)), 0);
        EXPECT_EQ((int64_t)found, count - 1);

        // A key stored ahead of the walk, in a part of the array no key had
        // reached, is visited by that walk.
        struct Ahead {
            t_hashtab *x;
            symbol *key;
            std::vector<int64_t> seen;
        } ahead{x, slot_key(count - 300), {}};
        auto store_ahead = [](t_hashtab_entry *e, Ahead *a) -> void * {
            a->seen.push_back((int64_t)(uintptr_t)e->key);
            if (e->key == (symbol *)(uintptr_t)1)
                hashtab_storelong(a->x, a->key, 0);
            return nullptr;
        };
        hashtab_funall(x, as_method(+store_ahead), &ahead);
        EXPECT_NE(std::find(ahead.seen.begin(), ahead.seen.end(), count - 300), ahead.seen.end());
        EXPECT_EQ(hashtab_getsize(x), 8);

        EXPECT_EQ(hashtab_delete(x, slot_key(504)), 0);
        EXPECT_EQ(hashtab_getsize(x), 7);
        hashtab_clear(x);
        EXPECT_EQ(hashtab_getsize(x), 0);
        EXPECT_TRUE(walked().empty());
        hashtab_storelong(x, slot_key(count - 1), 5);
        EXPECT_EQ(walked(), std::vector<int64_t>{count - 1});
        long value = 0;
        EXPECT_EQ(hashtab_lookuplong(x, slot_key(count - 1), &value), 0);
        EXPECT_EQ(value, 5);
        object_free(x);
    }
}

// A lookup in a large table reads no slot on a page no key has reached, so
// the page stays unmapped (a read would map the system's page of zeros, and
// the first key stored there would fault a second time). Keys land in the
// slot their number names.
TEST(Hashtab, LookupsLeaveTheUnwrittenPagesOfALargeTableUnmapped)
{
    const long count = 10007;
    t_hashtab *x = hashtab_new(count);
    ASSERT_NE(x, nullptr);
    auto slot_key = [](int64_t slot) { return (symbol *)(uintptr_t)slot; };
    hashtab_storelong(x, slot_key(1), 1);
    hashtab_storelong(x, slot_key(count - 1), 2);
    long value = 0;
    for (int64_t slot = 0; slot < count; slot += 97)
        EXPECT_EQ(hashtab_lookuplong(x, slot_key(slot), &value), slot == 1 ? 0 : -1) << slot;
    EXPECT_EQ(hashtab_lookuplong(x, slot_key(count - 1), &value), 0);
    EXPECT_EQ(value, 2);

    const long page = sysconf(_SC_PAGESIZE);
    auto page_of = [&](int64_t slot) {
        return (uintptr_t)(x->slots + slot) & ~(uintptr_t)(page - 1);
    };
    const uintptr_t first = page_of(0), last = page_of(count - 1);
    std::vector<unsigned char> resident((last - first) / (uintptr_t)page + 1);
    ASSERT_EQ(mincore((void *)first, last - first + (uintptr_t)page, resident.data()), 0);
    for (size_t i = 0; i < resident.size(); i++) {
        const uintptr_t at = first + i * (uintptr_t)page;
        const bool written = at == page_of(1) || at == last;
        EXPECT_EQ(resident[i] & 1, written ? 1 : 0) << "page " << i;
    }
    object_free(x);
}

// Tables, their slot lists, entries and list nodes come from one pool that
// every thread shares: blocks handed to one thread must never reach another
// while in use, and freed ones must come back whole.
TEST(Hashtab, TablesMadeOnSeveralThreadsKeepTheirOwnValues)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    constexpr int kKeys = 24;
    std::vector<symbol *> keys;
    for (int k = 0; k < kKeys; k++)
        keys.push_back(gensym(("pool_key_" + std::to_string(k)).c_str()));
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; r++) {
                t_hashtab *x = hashtab_new(7);
                for (int k = 0; k < kKeys; k++)
                    hashtab_storelong(x, keys[k], t * 100000 + r * 100 + k);
                // Half go again, so freed entries and nodes are handed out anew.
                for (int k = 0; k < kKeys; k += 2)
                    hashtab_chuckkey(x, keys[k]);
                for (int k = 0; k < kKeys; k += 2)
                    hashtab_storelong(x, keys[k], t * 100000 + r * 100 + k);
                for (int k = 0; k < kKeys; k++) {
                    long v = -1;
                    if (hashtab_lookuplong(x, keys[k], &v) != 0 || v != t * 100000 + r * 100 + k)
                        wrong[t]++;
                }
                if (hashtab_getsize(x) != kKeys)
                    wrong[t]++;
                object_free(x);
            }
        });
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}
