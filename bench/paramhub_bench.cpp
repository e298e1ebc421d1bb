// Gathering a parameter hub of 10,000 parameters (sliders in parameter mode,
// their orders repeating, their names shuffled): the registry's parameters
// listed and sorted by order and long name, the automatable ones counted and
// numbered for a host ("gather" then "swap"), against a std::sort of the
// same (order, long name) records copied from a vector.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/jbox.h"
#include "kiv/obex.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/registry.h"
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

// The patcher and its hub, made once for every run of the case. The boxes
// come first and take parameter mode afterwards (a patcher tells every
// client of each box it loads, and each parameter is a client of its
// patcher); they have scripting names, which parameter mode would otherwise
// make unique one by one.
object *hub()
{
    static object *made = [] {
        std::vector<long> names(kCount);
        for (long i = 0; i < kCount; i++)
            names[i] = i;
        std::shuffle(names.begin(), names.end(), std::mt19937(7));
        std::string text = R"({"patcher":{"fileversion":1,"rect":[0,0,800,800],"boxes":[)";
        for (long i = 0; i < kCount; i++) {
            char box[160];
            std::snprintf(box, sizeof box,
                          R"(%s{"box":{"kivclass":"slider","id":"obj-%ld","varname":"s%ld",)"
                          R"("patching_rect":[0,0,20,100]}})",
                          i ? "," : "", i + 1, i + 1);
            text += box;
        }
        text += R"(],"lines":[]}})";
        t_dictionary *doc = dictionary_fromjson(text.c_str());
        object *P = nullptr;
        dictionary_getdictionary(doc, gensym("patcher"), &P);
        object *patcher = jpatcher_new_fromdictionary((t_dictionary *)P);
        object_free(doc);
        eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, 0, nullptr);
        long i = 0;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b), i++) {
            object *o = jbox_get_object(b);
            object_attr_setlong(o, gensym("parameter_enable"), 1);
            object *p = nullptr;
            object_obex_lookup(o, gensym("_parameter"), &p);
            char name[32];
            std::snprintf(name, sizeof name, "param %05ld", names[i % kCount]);
            object_attr_setsym(p, gensym("parameter_longname"), gensym(name));
            object_attr_setlong(p, gensym("parameter_order"), i % 16);
            g_records.push_back({i % 16, gensym(name)->name});
        }
        eventcontext_end();
        object_notify(patcher, gensym("loadbang_parameter"), nullptr);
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
