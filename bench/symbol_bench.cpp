// Symbol lookup and creation against a plain std::unordered_map of strings:
// gensym of names that exist (built-in, common and run-time names mixed),
// beside find with ready-made std::string keys and with keys made from the C
// texts; and gensym of names never seen before, beside emplace.

#include "kiv/commonsyms.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The names a patch sends and looks up: a few hundred kernel names (built-in
// selectors and common attribute names) and run-time names of several shapes.
std::vector<std::string> existingNames()
{
    std::vector<std::string> names;
    const t_common_symbols_table *table = common_symbols_gettable();
    symbol *const *words = reinterpret_cast<symbol *const *>(table) + 1;
    for (int i = 0; i < COMMON_SYMBOLS_COUNT; i += 3)
        names.push_back(words[i]->name);
    for (const char *s :
         {"int", "float", "bang", "list", "set", "anything", "symbol", "in1", "ft1", "assist"})
        names.push_back(s);
    char buf[96];
    for (int i = 0; i < 300; i++) {
        snprintf(buf, sizeof buf, "param_%d", i);
        names.push_back(buf);
        snprintf(buf, sizeof buf, "voice%d_gain", i);
        names.push_back(buf);
        snprintf(buf, sizeof buf, "obj:nobox:u%09d", 1000000 + i);
        names.push_back(buf);
    }
    return names;
}

// A name no run has made yet, spread over the chains by its first characters.
void newName(char *buf, size_t size, unsigned long long i)
{
    unsigned long long mix = (i * 0x9E3779B97F4A7C15ull) >> 32;
    snprintf(buf, size, "%08llx_new%llu", mix, i);
}

constexpr int kNewNameIterations = 200000;

}  // namespace

// Existing names, looked up from their C texts.
static void kivExisting(benchmark::State &state)
{
    std::vector<std::string> names = existingNames();
    std::vector<const char *> texts;
    for (const std::string &n : names) {
        gensym(n.c_str());
        texts.push_back(n.c_str());
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gensym(texts[i]));
        if (++i == texts.size())
            i = 0;
    }
}
BENCHMARK(kivExisting)->Name("kiv:gensym/existing");
BENCHMARK(kivExisting)->Name("kiv:gensym/existing-ctext");

static void baseExisting(benchmark::State &state)
{
    std::vector<std::string> names = existingNames();
    std::unordered_map<std::string, void *> map;
    for (const std::string &n : names)
        map.emplace(n, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(names[i]));
        if (++i == names.size())
            i = 0;
    }
}
BENCHMARK(baseExisting)->Name("base:gensym/existing");

// The map given the same C texts, as a C interface receives them: each find
// first makes the std::string key.
static void baseExistingFromText(benchmark::State &state)
{
    std::vector<std::string> names = existingNames();
    std::vector<const char *> texts;
    std::unordered_map<std::string, void *> map;
    for (const std::string &n : names) {
        map.emplace(n, nullptr);
        texts.push_back(n.c_str());
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(texts[i]));
        if (++i == texts.size())
            i = 0;
    }
}
BENCHMARK(baseExistingFromText)->Name("base:gensym/existing-ctext");

static void kivNew(benchmark::State &state)
{
    mess_init();
    static unsigned long long next = 0;
    char buf[64];
    for (auto _ : state) {
        newName(buf, sizeof buf, next++);
        benchmark::DoNotOptimize(gensym(buf));
    }
}
BENCHMARK(kivNew)->Name("kiv:gensym/new")->Iterations(kNewNameIterations);

static void baseNew(benchmark::State &state)
{
    static std::unordered_map<std::string, void *> map;
    static unsigned long long next = 0;
    char buf[64];
    for (auto _ : state) {
        newName(buf, sizeof buf, next++);
        benchmark::DoNotOptimize(map.emplace(buf, nullptr));
    }
}
BENCHMARK(baseNew)->Name("base:gensym/new")->Iterations(kNewNameIterations);
