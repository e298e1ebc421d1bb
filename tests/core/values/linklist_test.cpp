// The linked list: what each removal frees under each ownership flag, removal
// during walks (the visited node, other nodes, nested walks, walks on two
// threads, clearing under a walk), range removal at the chain's end, order
// operations, lookups and the cache, messages to items, and null or
// out-of-range arguments.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using kivtest::as_method;

namespace {

// Items that record their release and the messages they receive.
struct Counted {
    object ob;
    long id;
};

std::vector<long> g_freed;
std::vector<long> g_poked;

void counted_free(Counted *x) { g_freed.push_back(x->id); }
void *counted_poke(Counted *x, void *a, void *b)
{
    g_poked.push_back(x->id + (long)a + (long)b);
    return (void *)(x->id * 10);
}

kivclass *counted_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("linklist_test.counted", nullptr, as_method(counted_free),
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

// A list of counted items with the given ids.
t_linklist *list_of(std::initializer_list<long> ids, std::vector<Counted *> *items = nullptr)
{
    t_linklist *x = linklist_new();
    for (long id : ids) {
        Counted *c = counted(id);
        linklist_append(x, c);
        if (items)
            items->push_back(c);
    }
    return x;
}

std::vector<long> ids_of(t_linklist *x)
{
    std::vector<long> out;
    for (long i = 0; i < linklist_getsize(x); i++) {
        Counted *c = (Counted *)linklist_getindex(x, i);
        out.push_back(c ? c->id : -1);
    }
    return out;
}

// Lists of plain numbers (flag 2) for the order operations.
t_linklist *numbers(std::initializer_list<long> values)
{
    t_linklist *x = linklist_new();
    linklist_flags(x, CONTAINER_FLAG_DATA);
    for (long v : values)
        linklist_append(x, (void *)v);
    return x;
}

std::vector<long> values_of(t_linklist *x)
{
    std::vector<long> out;
    for (long i = 0; i < linklist_getsize(x); i++)
        out.push_back((long)linklist_getindex(x, i));
    return out;
}

long less_equal(void *a, void *b) { return (long)a <= (long)b; }
long less(void *a, void *b) { return (long)a < (long)b; }
long id_is(void *item, void *id) { return ((Counted *)item)->id == (long)id; }
long id_odd(void *item, void *) { return ((Counted *)item)->id % 2; }

}  // namespace

// What each way of removing items frees, by list flags and node flags.
// Memory items the list keeps are freed by the test: a wrong free on either
// side shows up as a double free or a leak under the sanitizers.
TEST(Linklist, OwnershipFlagsDecideWhatRemovalFrees)
{
    enum Op { DeleteIndex, ChuckIndex, DeleteObject, ChuckObject, Clear, FreeList, Chuck };
    struct Case {
        long list_flags;
        long node_flags;
        Op op;
        bool frees;
    };
    const Case cases[] = {
        {0, 0, DeleteIndex, true},  {0, 0, ChuckIndex, false},  {0, 0, DeleteObject, true},
        {0, 0, ChuckObject, false}, {0, 0, Clear, true},        {0, 0, FreeList, true},
        {0, 0, Chuck, false},       {1, 0, DeleteIndex, false}, {1, 0, Clear, false},
        {2, 0, DeleteIndex, false}, {2, 0, FreeList, false},    {0, 1, DeleteIndex, false},
        {0, 2, Clear, false},       {4, 0, DeleteIndex, true},  {4, 0, Clear, true},
        {4, 0, FreeList, true},     {4, 0, ChuckIndex, false},  {4 | 1, 0, DeleteIndex, false},
        {4 | 2, 0, Clear, false},   {4, 1, DeleteIndex, false}, {4, 0, Chuck, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "flags " << c.list_flags << " node " << c.node_flags << " op " << c.op);
        g_freed.clear();
        bool memory = c.list_flags & CONTAINER_FLAG_MEMORY;
        void *item = memory ? (void *)sysmem_newptr(16) : (void *)counted(7);
        t_linklist *x = linklist_new();
        linklist_flags(x, c.list_flags);
        linklist_append(x, item);
        linklist_objptrflags(x, item, c.node_flags);
        bool list_alive = true;
        switch (c.op) {
        case DeleteIndex:
            EXPECT_EQ(linklist_deleteindex(x, 0), 0);
            break;
        case ChuckIndex:
            EXPECT_EQ(linklist_chuckindex(x, 0), 0);
            break;
        case DeleteObject:
            EXPECT_EQ(linklist_deleteobject(x, item), 0);
            break;
        case ChuckObject:
            EXPECT_EQ(linklist_chuckobject(x, item), 0);
            break;
        case Clear:
            linklist_clear(x);
            break;
        case FreeList:
            object_free(x);
            list_alive = false;
            break;
        case Chuck:
            linklist_chuck(x);
            list_alive = false;
            break;
        }
        if (list_alive) {
            EXPECT_EQ(linklist_getsize(x), 0);
            object_free(x);
        }
        if (!memory) {
            EXPECT_EQ(g_freed.size(), c.frees ? 1u : 0u);
        }
        if (!c.frees) {
            if (memory)
                sysmem_freeptr(item);
            else
                object_free(item);
        }
    }
}

// A walk callback that removes items: the visited one goes at once, others
// wait for the walk's end but are released at once and no longer visited.
TEST(Linklist, RemovalDuringWalk)
{
    struct Case {
        const char *name;
        long visited_id;     // where the callback removes
        long remove_index;   // what it removes
        long expect_result;  // linklist_deleteindex's answer
        long size_in_walk;   // size right after the removal
        std::vector<long> visits;
    };
    const Case cases[] = {
        {"the visited item", 2, 1, 1, 3, {1, 2, 3, 4}},
        {"a later item", 2, 2, -1, 4, {1, 2, 4}},
        {"an earlier item", 3, 0, -1, 4, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_freed.clear();
        t_linklist *x = list_of({1, 2, 3, 4});
        struct Ctx {
            t_linklist *x;
            const Case *c;
            std::vector<long> visits;
            long result = 0, size = 0, iterating = 0;
        } ctx{x, &c, {}};
        auto cb = [](Counted *item, Ctx *state) -> void * {
            state->visits.push_back(item->id);
            if (item->id == state->c->visited_id) {
                state->result = linklist_deleteindex(state->x, state->c->remove_index);
                state->size = linklist_getsize(state->x);
                state->iterating = linklist_isiterating(state->x);
            }
            return nullptr;
        };
        linklist_funall(x, as_method(+cb), &ctx);
        EXPECT_EQ(ctx.result, c.expect_result);
        EXPECT_EQ(ctx.size, c.size_in_walk);
        EXPECT_EQ(ctx.iterating, 1);
        EXPECT_EQ(ctx.visits, c.visits);
        EXPECT_EQ(g_freed.size(), 1u);
        EXPECT_EQ(linklist_getsize(x), 3);
        EXPECT_EQ(linklist_isiterating(x), 0);
        object_free(x);
    }
}

// Nested walks on one thread: an inner walk that removes the outer walk's
// current item defers it to the end of the outer walk; one that removes the
// node the outer walk goes to next must not free it under the outer walk.
namespace {

struct NestedCase {
    const char *name;
    long remove_id;  // removed by the inner walk ...
    long at_id;      // ... while it visits this item
    std::vector<long> outer_visits;
};

struct NestedWalk {
    t_linklist *x;
    const NestedCase *c;
    std::vector<long> outer;
    long size_after_inner = 0;
};

void *nested_inner(Counted *item, NestedWalk *w)
{
    if (item->id == w->c->at_id)
        linklist_deleteindex(w->x, w->c->remove_id - 1);
    return nullptr;
}

void *nested_outer(Counted *item, NestedWalk *w)
{
    w->outer.push_back(item->id);
    if (item->id == 1) {
        linklist_funall(w->x, as_method(nested_inner), w);
        w->size_after_inner = linklist_getsize(w->x);
    }
    return nullptr;
}

}  // namespace

TEST(Linklist, NestedWalksDeferRemovalsTheOuterWalkNeeds)
{
    const NestedCase cases[] = {
        {"outer's current item", 1, 1, {1, 2, 3}},
        {"outer's next item, visited by the inner walk", 2, 2, {1, 3}},
    };
    for (const NestedCase &c : cases) {
        SCOPED_TRACE(c.name);
        g_freed.clear();
        t_linklist *x = list_of({1, 2, 3});
        NestedWalk w{x, &c, {}};
        linklist_funall(x, as_method(nested_outer), &w);
        EXPECT_EQ(w.outer, c.outer_visits);
        EXPECT_EQ(w.size_after_inner, 3);  // still counted while the outer walk runs
        EXPECT_EQ(g_freed, std::vector<long>{c.remove_id});
        EXPECT_EQ(linklist_getsize(x), 2);
        object_free(x);
    }
}

// Two threads walk one list. While thread A's callback runs on item 1
// (holding item 2 as its next step), thread B's walk removes item 2 while
// visiting it: item 2 must stay in place for A, which then skips it.
TEST(Linklist, WalksOnTwoThreadsKeepEachOthersNextNode)
{
    g_freed.clear();
    t_linklist *x = list_of({1, 2, 3});
    struct Shared {
        t_linklist *x = nullptr;
        std::mutex m;
        std::condition_variable cv;
        bool a_waiting = false, b_done = false;
        std::vector<long> a_visits;
    } s;
    s.x = x;
    auto a_cb = [](Counted *item, Shared *shared) -> void * {
        shared->a_visits.push_back(item->id);
        if (item->id == 1) {
            std::unique_lock<std::mutex> lock(shared->m);
            shared->a_waiting = true;
            shared->cv.notify_all();
            shared->cv.wait(lock, [&] { return shared->b_done; });
        }
        return nullptr;
    };
    std::thread a([&] { linklist_funall(x, as_method(+a_cb), &s); });
    {
        std::unique_lock<std::mutex> lock(s.m);
        s.cv.wait(lock, [&] { return s.a_waiting; });
    }
    auto b_cb = [](Counted *item, Shared *shared) -> void * {
        if (item->id == 2)
            linklist_deleteobject(shared->x, item);
        return nullptr;
    };
    linklist_funall(x, as_method(+b_cb), &s);
    EXPECT_EQ(linklist_getsize(x), 3);  // A's walk still needs the node
    {
        std::lock_guard<std::mutex> lock(s.m);
        s.b_done = true;
        s.cv.notify_all();
    }
    a.join();
    EXPECT_EQ(s.a_visits, (std::vector<long>{1, 3}));
    EXPECT_EQ(g_freed, std::vector<long>{2});
    EXPECT_EQ(ids_of(x), (std::vector<long>{1, 3}));
    object_free(x);
}

// Clearing the list from a walk's callback empties it at once; the walk ends
// without visiting anything more and the list is usable again.
TEST(Linklist, ClearDuringWalk)
{
    g_freed.clear();
    t_linklist *x = list_of({1, 2, 3, 4});
    struct Ctx {
        t_linklist *x;
        std::vector<long> visits;
    } ctx{x, {}};
    auto cb = [](Counted *item, Ctx *state) -> void * {
        state->visits.push_back(item->id);
        if (item->id == 2) {
            linklist_clear(state->x);
            linklist_append(state->x, counted(9));
        }
        return nullptr;
    };
    linklist_funall(x, as_method(+cb), &ctx);
    EXPECT_EQ(ctx.visits, (std::vector<long>{1, 2}));
    EXPECT_EQ(g_freed, (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(ids_of(x), std::vector<long>{9});
    object_free(x);
}

TEST(Linklist, PruneAndFunallBreak)
{
    g_freed.clear();
    t_linklist *x = list_of({1, 2, 3, 4, 5});
    linklist_prune(x, id_odd, nullptr, 0);
    EXPECT_EQ(ids_of(x), (std::vector<long>{2, 4}));
    EXPECT_EQ(g_freed, (std::vector<long>{1, 3, 5}));

    std::vector<Counted *> kept;
    t_linklist *y = list_of({1, 2, 3}, &kept);
    linklist_prune(y, id_is, (void *)2, 1);
    EXPECT_EQ(ids_of(y), (std::vector<long>{1, 3}));
    EXPECT_EQ(g_freed.size(), 3u);  // chucked, not freed
    object_free(kept[1]);

    std::vector<long> seen;
    auto stop_at_2 = [](Counted *item, std::vector<long> *out) -> void * {
        out->push_back(item->id);
        return (void *)(long)(item->id == 2);
    };
    EXPECT_EQ(linklist_funall_break(y, as_method(+stop_at_2), &seen), 0);
    EXPECT_EQ(seen, (std::vector<long>{1, 3}));
    seen.clear();
    EXPECT_EQ(linklist_funall_break(x, as_method(+stop_at_2), &seen), 1);
    EXPECT_EQ(seen, (std::vector<long>{2}));
    object_free(x);
    object_free(y);
}

// A range removal stops at the end of the chain and at the first node that
// does not hold the next item of the range.
TEST(Linklist, DeleteObjRangeStaysInTheChain)
{
    struct Case {
        std::vector<long> range;  // ids; 0 means an item not in the list
        std::vector<long> left;
    };
    const Case cases[] = {
        {{3, 4, 0, 0}, {1, 2}},  // runs into the end of the chain
        {{2, 3}, {1, 4}},
        {{2, 4}, {1, 3, 4}},     // 4 is not the node after 2
        {{0, 1}, {1, 2, 3, 4}},  // first item absent
    };
    for (const Case &c : cases) {
        std::vector<Counted *> items;
        t_linklist *x = list_of({1, 2, 3, 4}, &items);
        std::vector<Counted *> strangers;
        std::vector<void *> range;
        for (long id : c.range) {
            if (id) {
                range.push_back(items[id - 1]);
            } else {
                strangers.push_back(counted(99));
                range.push_back(strangers.back());
            }
        }
        range.push_back(nullptr);
        linklist_deleteobjrange(x, range.data());
        EXPECT_EQ(ids_of(x), c.left);
        for (Counted *s : strangers)
            object_free(s);
        object_free(x);
    }
}

TEST(Linklist, InsertPositions)
{
    struct Case {
        long index;
        std::vector<long> after;
        long result;
    };
    const Case cases[] = {
        {-5, {9, 1, 2, 3}, 0}, {0, {9, 1, 2, 3}, 0},   {1, {1, 9, 2, 3}, 1},
        {3, {1, 2, 3, 9}, 2},  {100, {1, 2, 3, 9}, 2},
    };
    for (const Case &c : cases) {
        t_linklist *x = numbers({1, 2, 3});
        EXPECT_EQ(linklist_insertindex(x, (void *)9, c.index), c.result) << c.index;
        EXPECT_EQ(values_of(x), c.after) << c.index;
        object_free(x);
    }
    t_linklist *empty = numbers({});
    EXPECT_EQ(linklist_insertindex(empty, (void *)9, 5), 0);
    EXPECT_EQ(values_of(empty), std::vector<long>{9});

    t_linklist *x = numbers({1, 3});
    EXPECT_EQ(linklist_insert_sorted(x, (void *)2, less), 1);
    EXPECT_EQ(linklist_insert_sorted(x, (void *)5, less), 3);
    EXPECT_EQ(values_of(x), (std::vector<long>{1, 2, 3, 5}));
    EXPECT_EQ(linklist_insertbeforeobjptr(x, (void *)7, (void *)1), 1);
    EXPECT_EQ(linklist_insertafterobjptr(x, (void *)8, (void *)5), 1);
    EXPECT_EQ(linklist_insertafterobjptr(x, (void *)8, (void *)42), 0);
    EXPECT_EQ(values_of(x), (std::vector<long>{7, 1, 2, 3, 5, 8}));
    EXPECT_EQ(linklist_movebeforeobjptr(x, (void *)8, (void *)7), 1);
    EXPECT_EQ(linklist_moveafterobjptr(x, (void *)7, (void *)5), 1);
    EXPECT_EQ(linklist_moveafterobjptr(x, (void *)7, (void *)42), 0);
    EXPECT_EQ(values_of(x), (std::vector<long>{8, 1, 2, 3, 5, 7}));
    linklist_append_unique(x, (void *)2);
    EXPECT_EQ(linklist_getsize(x), 6);
    object_free(empty);
    object_free(x);
}

// The merge sort is stable with a comparison that answers true for equal
// items; items are (key * 10 + tag), compared by key.
TEST(Linklist, SortIsStableAndCompleteAtEverySize)
{
    auto key_le = [](void *a, void *b) -> long { return (long)a / 10 <= (long)b / 10; };
    t_linklist *x = numbers({31, 11, 21, 12, 32, 13});
    linklist_sort(x, +key_le);
    EXPECT_EQ(values_of(x), (std::vector<long>{11, 12, 13, 21, 31, 32}));
    object_free(x);

    for (long n : {0L, 1L, 2L, 3L, 7L, 64L, 1000L}) {
        t_linklist *y = numbers({});
        for (long i = 0; i < n; i++)
            linklist_append(y, (void *)((i * 7919) % 1009));
        linklist_sort(y, less_equal);
        std::vector<long> v = values_of(y);
        EXPECT_EQ((long)v.size(), n);
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << n;
        // The back links agree with the forward order.
        void *last = nullptr, *prev = nullptr;
        linklist_last(y, &last);
        if (n) {
            EXPECT_EQ((long)last, v.back());
        }
        if (n > 1) {
            linklist_prev(y, last, &prev);
            EXPECT_EQ((long)prev, v[n - 2]);
        }
        object_free(y);
    }
}

TEST(Linklist, RotateReverseSwap)
{
    struct Case {
        long n;
        std::vector<long> after;
    };
    const Case cases[] = {
        {1, {3, 1, 2}}, {-1, {2, 3, 1}}, {4, {3, 1, 2}}, {-4, {2, 3, 1}}, {3, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        t_linklist *x = numbers({1, 2, 3});
        linklist_rotate(x, c.n);
        EXPECT_EQ(values_of(x), c.after) << c.n;
        object_free(x);
    }
    t_linklist *one = numbers({1});
    linklist_rotate(one, 5);
    EXPECT_EQ(values_of(one), std::vector<long>{1});

    t_linklist *x = numbers({1, 2, 3});
    linklist_reverse(x);
    EXPECT_EQ(values_of(x), (std::vector<long>{3, 2, 1}));
    void *out = nullptr;
    linklist_next(x, (void *)2, &out);
    EXPECT_EQ((long)out, 1);
    linklist_swap(x, 0, 5);
    EXPECT_EQ(values_of(x), (std::vector<long>{3, 2, 1}));
    linklist_swap(x, 0, 2);
    EXPECT_EQ(values_of(x), (std::vector<long>{1, 2, 3}));
    linklist_shuffle(x);
    std::vector<long> v = values_of(x);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<long>{1, 2, 3}));
    object_free(one);
    object_free(x);
}

// next and prev find an item through the cache first: with an item stored
// twice, stepping goes on from the copy reached last.
TEST(Linklist, StepsAndLookups)
{
    t_linklist *x = numbers({5, 6, 5, 7});
    void *out = (void *)1;
    linklist_next(x, (void *)6, &out);
    EXPECT_EQ((long)out, 5);
    linklist_next(x, out, &out);  // the second 5, found through the cache
    EXPECT_EQ((long)out, 7);
    linklist_next(x, out, &out);
    EXPECT_EQ(out, nullptr);
    out = (void *)1;
    linklist_prev(x, (void *)42, &out);
    EXPECT_EQ(out, nullptr);
    linklist_last(x, &out);
    EXPECT_EQ((long)out, 7);
    EXPECT_EQ(linklist_objptr2index(x, (void *)5), 0);
    EXPECT_EQ(linklist_objptr2index(x, (void *)42), -1);
    EXPECT_EQ(linklist_objptr2index(x, nullptr), -1);
    EXPECT_EQ(linklist_substitute(x, (void *)6, (void *)8), 0);
    EXPECT_EQ(values_of(x), (std::vector<long>{5, 8, 5, 7}));

    void *array[5] = {};
    EXPECT_EQ(linklist_makearray(x, array, 2), 2);
    EXPECT_EQ((long)array[1], 8);
    EXPECT_EQ(linklist_makearray(x, array, 0), 0);
    atom atoms[4];
    EXPECT_EQ(linklist_makeatomarray(x, 4, atoms), 4);
    EXPECT_EQ(atom_gettype(&atoms[3]), ATOM_OBJ);
    EXPECT_EQ((long)atom_getobj(&atoms[3]), 7);

    auto is_five = [](void *item, void *) -> long { return (long)item == 5; };
    EXPECT_EQ(linklist_findfirst(x, &out, +is_five, nullptr), 0);
    EXPECT_EQ((long)out, 5);
    t_linklist *found = nullptr;
    linklist_findall(x, &found, +is_five, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(values_of(found), (std::vector<long>{5, 5}));
    linklist_chuck(found);
    auto never = [](void *, void *) -> long { return 0; };
    found = (t_linklist *)1;
    linklist_findall(x, &found, +never, nullptr);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(linklist_findfirst(x, &out, +never, nullptr), -1);
    EXPECT_EQ(out, nullptr);
    object_free(x);

    t_linklist *empty = numbers({});
    EXPECT_EQ(linklist_makearray(empty, array, 2), -1);
    object_free(empty);
}

// Messages reach the items unless the list holds data or memory blocks.
TEST(Linklist, MessagesToItems)
{
    symbol *poke = gensym("poke");
    for (long flags : {0L, 1L, 2L, 4L}) {
        g_poked.clear();
        std::vector<Counted *> items;
        t_linklist *x = list_of({1, 2}, &items);
        linklist_flags(x, flags | CONTAINER_FLAG_REFERENCE);
        linklist_methodall(x, poke, (void *)100, (void *)1000);
        void *answer = linklist_methodindex(x, 1, poke, (void *)0, (void *)0);
        bool sends = !(flags & (CONTAINER_FLAG_DATA | CONTAINER_FLAG_MEMORY));
        EXPECT_EQ(g_poked, sends ? (std::vector<long>{1101, 1102, 2}) : std::vector<long>{})
            << flags;
        EXPECT_EQ((long)answer, sends ? 20 : 0);
        object_free(x);
        for (Counted *c : items)
            object_free(c);
    }
    t_linklist *x = numbers({1, 2});
    auto twice = [](void *item, void *) -> void * { return (void *)((long)item * 2); };
    EXPECT_EQ((long)linklist_funindex(x, 1, as_method(+twice), nullptr), 4);
    EXPECT_EQ(linklist_funindex(x, 2, as_method(+twice), nullptr), nullptr);
    object_free(x);
}

// A null list and out-of-range indexes give the documented answers.
TEST(Linklist, NullListAndBadIndexes)
{
    void *out = (void *)1;
    EXPECT_EQ(linklist_getsize(nullptr), 0);
    EXPECT_EQ(linklist_getindex(nullptr, 0), nullptr);
    EXPECT_EQ(linklist_objptr2index(nullptr, &out), -1);
    EXPECT_EQ(linklist_append(nullptr, &out), -1);
    EXPECT_EQ(linklist_insertindex(nullptr, &out, 0), -1);
    EXPECT_EQ(linklist_insert_sorted(nullptr, &out, less), -1);
    EXPECT_EQ(linklist_insertbeforeobjptr(nullptr, &out, &out), 0);
    EXPECT_EQ(linklist_deleteindex(nullptr, 0), -1);
    EXPECT_EQ(linklist_chuckindex(nullptr, 0), -1);
    EXPECT_EQ(linklist_deleteobject(nullptr, &out), -1);
    EXPECT_EQ(linklist_makearray(nullptr, &out, 1), -1);
    EXPECT_EQ(linklist_findfirst(nullptr, &out, less, nullptr), -1);
    EXPECT_EQ(out, nullptr);
    out = (void *)1;
    EXPECT_EQ(linklist_next(nullptr, &out, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(linklist_getflags(nullptr), 0);
    EXPECT_EQ(linklist_isiterating(nullptr), 0);
    EXPECT_EQ(linklist_funall(nullptr, nullptr, nullptr), 0);
    linklist_clear(nullptr);
    linklist_chuck(nullptr);
    linklist_sort(nullptr, less);
    linklist_rotate(nullptr, 1);
    linklist_shuffle(nullptr);
    linklist_deleteobjrange(nullptr, nullptr);
    linklist_methodall(nullptr, gensym("poke"));

    t_linklist *x = numbers({1, 2, 3});
    for (long index : {-1L, 3L, 1L << 40}) {
        EXPECT_EQ(linklist_getindex(x, index), nullptr) << index;
        EXPECT_EQ(linklist_deleteindex(x, index), -1) << index;
        EXPECT_EQ(linklist_chuckindex(x, index), -1) << index;
    }
    EXPECT_EQ(linklist_getsize(x), 3);
    EXPECT_EQ(object_classname(x), gensym("linklist"));
    object_free(x);
}
