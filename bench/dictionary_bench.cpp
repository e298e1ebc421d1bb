// The dictionary against std::unordered_map keyed by the symbol pointer with
// an insertion-order vector beside it (what a C++ programmer would write for
// an ordered record): building a dictionary of n keys and freeing it, and a
// key lookup in a dictionary of n keys, at 8, 1,000 and 100,000 keys. Most
// dictionaries of a document are small; a few hold very many keys.

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Made once per size: Google Benchmark calls each case several times.
const std::vector<symbol *> &make_keys(long n)
{
    static std::unordered_map<long, std::vector<symbol *>> made;
    std::vector<symbol *> &keys = made[n];
    for (long i = (long)keys.size(); i < n; i++)
        keys.push_back(gensym(("dict_bench_key_" + std::to_string(i)).c_str()));
    return keys;
}

// Visits the keys in a scattered order that is the same on both sides.
long next_index(long i, long n) { return (i + 7919) % n; }

struct BaseRecord {
    std::unordered_map<symbol *, size_t> index;
    std::vector<std::pair<symbol *, atom>> order;
    void store(symbol *key, const atom &value)
    {
        auto [it, fresh] = index.try_emplace(key, order.size());
        if (fresh)
            order.emplace_back(key, value);
        else
            order[it->second].second = value;
    }
    const atom *find(symbol *key) const
    {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &order[it->second].second;
    }
};

void kivBuild(benchmark::State &state)
{
    long n = state.range(0);
    const std::vector<symbol *> &keys = make_keys(n);
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        for (long i = 0; i < n; i++)
            dictionary_appendlong(d, keys[(size_t)i], i);
        benchmark::DoNotOptimize(d);
        object_free(d);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void baseBuild(benchmark::State &state)
{
    long n = state.range(0);
    const std::vector<symbol *> &keys = make_keys(n);
    for (auto _ : state) {
        auto *r = new BaseRecord;
        for (long i = 0; i < n; i++) {
            atom a;
            a.type = ATOM_LONG;
            a.value.integer = i;
            r->store(keys[(size_t)i], a);
        }
        benchmark::DoNotOptimize(r);
        delete r;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void kivLookup(benchmark::State &state)
{
    long n = state.range(0);
    const std::vector<symbol *> &keys = make_keys(n);
    t_dictionary *d = dictionary_new();
    for (long i = 0; i < n; i++)
        dictionary_appendlong(d, keys[(size_t)i], i);
    long i = 0;
    for (auto _ : state) {
        int64_t v = 0;
        dictionary_getlong(d, keys[(size_t)i], &v);
        benchmark::DoNotOptimize(v);
        i = next_index(i, n);
    }
    object_free(d);
}

void baseLookup(benchmark::State &state)
{
    long n = state.range(0);
    const std::vector<symbol *> &keys = make_keys(n);
    BaseRecord r;
    for (long i = 0; i < n; i++) {
        atom a;
        a.type = ATOM_LONG;
        a.value.integer = i;
        r.store(keys[(size_t)i], a);
    }
    long i = 0;
    for (auto _ : state) {
        const atom *a = r.find(keys[(size_t)i]);
        int64_t v = a ? a->value.integer : 0;
        benchmark::DoNotOptimize(v);
        i = next_index(i, n);
    }
}

}  // namespace

BENCHMARK(kivBuild)->Name("kiv:dictionary_build")->Arg(8)->Arg(1000)->Arg(100000);
BENCHMARK(baseBuild)->Name("base:dictionary_build")->Arg(8)->Arg(1000)->Arg(100000);
BENCHMARK(kivLookup)->Name("kiv:dictionary_lookup")->Arg(8)->Arg(1000)->Arg(100000);
BENCHMARK(baseLookup)->Name("base:dictionary_lookup")->Arg(8)->Arg(1000)->Arg(100000);
