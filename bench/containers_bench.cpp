// The kernel's containers against the standard containers a C++ programmer
// would reach for: a key lookup in the hash table against std::unordered_map
// keyed by the symbol pointer, an index lookup in the linked list against
// std::vector, and a full walk of the list against a loop over std::list, at
// 10, 1,000 and 100,000 items.

#include "kiv/console.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::vector<symbol *> make_keys(long n)
{
    std::vector<symbol *> keys;
    for (long i = 0; i < n; i++)
        keys.push_back(gensym(("bench_key_" + std::to_string(i)).c_str()));
    return keys;
}

// Visits the items in a scattered order that is the same on both sides.
long next_index(long i, long n) { return (i + 7919) % n; }

// Filling a 59-slot table with 100,000 keys scans ever longer slot lists, so
// each size is built once and kept for every run of its case.
t_hashtab *table_of(long n, const std::vector<symbol *> &keys)
{
    static std::map<long, t_hashtab *> made;
    t_hashtab *&table = made[n];
    if (!table) {
        table = hashtab_new(0);
        for (long i = 0; i < n; i++)
            hashtab_storelong(table, keys[i], i);
    }
    return table;
}

void kivLookup(benchmark::State &state)
{
    long n = state.range(0);
    std::vector<symbol *> keys = make_keys(n);
    t_hashtab *table = table_of(n, keys);
    long i = 0;
    for (auto _ : state) {
        object *value;
        hashtab_lookup(table, keys[i], &value);
        benchmark::DoNotOptimize(value);
        i = next_index(i, n);
    }
}

void baseLookup(benchmark::State &state)
{
    long n = state.range(0);
    std::vector<symbol *> keys = make_keys(n);
    std::unordered_map<symbol *, long> table;
    for (long i = 0; i < n; i++)
        table[keys[i]] = i;
    long i = 0;
    for (auto _ : state) {
        auto found = table.find(keys[i]);
        benchmark::DoNotOptimize(found);
        i = next_index(i, n);
    }
}

t_linklist *make_list(long n)
{
    t_linklist *list = linklist_new();
    linklist_flags(list, CONTAINER_FLAG_DATA);
    for (long i = 0; i < n; i++)
        linklist_append(list, (void *)(i + 1));
    return list;
}

void kivGetIndex(benchmark::State &state)
{
    long n = state.range(0);
    t_linklist *list = make_list(n);
    long i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(linklist_getindex(list, i));
        i = next_index(i, n);
    }
    object_free(list);
}

void baseGetIndex(benchmark::State &state)
{
    long n = state.range(0);
    std::vector<void *> items;
    for (long i = 0; i < n; i++)
        items.push_back((void *)(i + 1));
    long i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(items[(size_t)i]);
        i = next_index(i, n);
    }
}

void *add_item(void *item, long *sum)
{
    *sum += (long)item;
    return nullptr;
}

void kivWalk(benchmark::State &state)
{
    long n = state.range(0);
    t_linklist *list = make_list(n);
    for (auto _ : state) {
        long sum = 0;
        linklist_funall(list, (method)(void (*)(void))add_item, &sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
    object_free(list);
}

void baseWalk(benchmark::State &state)
{
    long n = state.range(0);
    std::list<void *> items;
    for (long i = 0; i < n; i++)
        items.push_back((void *)(i + 1));
    for (auto _ : state) {
        long sum = 0;
        for (void *item : items)
            add_item(item, &sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(kivLookup)->Name("kiv:hashtab_lookup")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(baseLookup)->Name("base:hashtab_lookup")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(kivGetIndex)->Name("kiv:linklist_getindex")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(baseGetIndex)->Name("base:linklist_getindex")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(kivWalk)->Name("kiv:linklist_walk")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(baseWalk)->Name("base:linklist_walk")->Arg(10)->Arg(1000)->Arg(100000);
