// A class's messages against what a C++ programmer would write for a table
// of named functions: an unordered_map from the name to the function. Making
// and registering a class of 40 messages (and freeing it) against filling
// such a map, and finding a method by name on an object of that class
// against a lookup in the map.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kMessages = 40;

void *answer(object *) { return nullptr; }
method answer_method()
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(answer));
}

const std::vector<std::string> &names()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kMessages; i++)
            v.push_back("class_bench_message" + std::to_string(i));
        return v;
    }();
    return all;
}

const std::vector<symbol *> &selectors()
{
    static const std::vector<symbol *> all = [] {
        std::vector<symbol *> v;
        for (const std::string &n : names())
            v.push_back(gensym(n.c_str()));
        return v;
    }();
    return all;
}

kivclass *make_class(const char *name)
{
    kivclass *c = class_new(name, nullptr, nullptr, sizeof(object), nullptr, 0);
    for (const std::string &n : names())
        class_addmethod(c, answer_method(), n.c_str(), ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

object *instance()
{
    static object *x = (object *)object_alloc(make_class("class_bench_lookup"));
    return x;
}

using table = std::unordered_map<symbol *, method>;

table fill_table()
{
    table t;
    for (const std::string &n : names())
        t.emplace(gensym(n.c_str()), answer_method());
    return t;
}

void kivRegister(benchmark::State &state)
{
    selectors();
    for (auto _ : state)
        class_free(make_class("class_bench_made"));
}

void baseRegister(benchmark::State &state)
{
    selectors();
    for (auto _ : state) {
        table t = fill_table();
        benchmark::DoNotOptimize(t.size());
    }
}

void kivLookup(benchmark::State &state)
{
    object *x = instance();
    const std::vector<symbol *> &s = selectors();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(object_getmethod(x, s[i++ % kMessages]));
}

void baseLookup(benchmark::State &state)
{
    static const table t = fill_table();
    const std::vector<symbol *> &s = selectors();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.find(s[i++ % kMessages])->second);
}

}  // namespace

BENCHMARK(kivRegister)->Name("kiv:class/register_40_messages");
BENCHMARK(baseRegister)->Name("base:class/register_40_messages");
BENCHMARK(kivLookup)->Name("kiv:class/getmethod_by_name");
BENCHMARK(baseLookup)->Name("base:class/getmethod_by_name");
