// Gathering a parameter hub of 10,000 parameters (sliders in parameter mode,
// their orders repeating, their names shuffled): the registry's parameters
// listed and sorted by order and long name, the automatable ones counted and
// numbered for a host ("gather" then "swap"), against a std::sort of the
// same (order, long name) records copied from a vector.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/loadbang.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const long kCount = 10000;

struct Record {
    long order;
    const char *name;
};

std::vector<Record> g_records;

// The patcher and its hub, made once for every run of the case.
object *hub()
{
    static object *made = [] {
        std::vector<long> names(kCount);
        for (long i = 0; i < kCount; i++)
            names[i] = i;
        std::shuffle(names.begin(), names.end(), std::mt19937(7));
        std::string text = R"({"patcher":{"fileversion":1,"rect":[0,0,800,800],"boxes":[)";
        for (long i = 0; i < kCount; i++) {
            char box[400];
            std::snprintf(
                box, sizeof box,
                R"(%s{"box":{"kivclass":"slider","id":"obj-%ld","patching_rect":[0,0,20,100],)"
                R"("parameter_enable":1,"saved_attribute_attributes":{"valueof":{)"
                R"("parameter_longname":"param %05ld","parameter_order":%ld}}}})",
                i ? "," : "", i + 1, names[i], i % 16);
            text += box;
            g_records.push_back({i % 16, nullptr});
        }
        text += R"(],"lines":[]}})";
        t_dictionary *doc = dictionary_fromjson(text.c_str());
        object *P = nullptr;
        dictionary_getdictionary(doc, gensym("patcher"), &P);
        object *patcher = jpatcher_new_fromdictionary((t_dictionary *)P);
        object_free(doc);
        loadbang_patcher(patcher);
        loadbang_clearqueue();
        for (long i = 0; i < kCount; i++) {
            char name[32];
            std::snprintf(name, sizeof name, "param %05ld", names[i]);
            g_records[i].name = gensym(name)->name;
        }
        return (object *)object_method(patcher, gensym("gethub"));
    }();
    return made;
}

void kivGatherSort(benchmark::State &state)
{
    object *h = hub();
    if (!h) {
        state.SkipWithError("no hub");
        return;
    }
    for (auto _ : state) {
        object_method(h, gensym("gather"), (void *)0);
        object_method(h, gensym("swap"));
    }
}

void baseGatherSort(benchmark::State &state)
{
    hub();
    for (auto _ : state) {
        std::vector<Record> copy = g_records;
        std::sort(copy.begin(), copy.end(), [](const Record &a, const Record &b) {
            if (a.order != b.order)
                return a.order < b.order;
            return std::strcmp(a.name, b.name) < 0;
        });
        benchmark::DoNotOptimize(copy.data());
    }
}

}  // namespace

BENCHMARK(kivGatherSort)->Name("kiv:GatherSort/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(baseGatherSort)->Name("base:GatherSort/10000")->Unit(benchmark::kMicrosecond);
