// A parameter box's value path: 10,000 changes sent into a slider in
// parameter mode, each leaving its outlet and passing through its parameter
// (owner value to automation value, the output with its update limit, the
// owner told and its echo ignored), against the same slider without a
// parameter. Both run through the kernel in the same process; the ratio is
// what being a parameter costs per change.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/loadbang.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/parameter.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include "support/json_text.h"

#include <string>

namespace {

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

constexpr long kChanges = 10000;

struct Sink {
    object ob;
    double last;
    long count;
};

void sink_float(Sink *x, double f)
{
    x->last = f;
    x->count++;
}

kivclass *sink_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("paramoutput_bench_sink", nullptr, nullptr, (long)sizeof(Sink), nullptr, 0);
        class_addmethod(k, as_method(sink_float), "float", ATOM_FLOAT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A patcher holding one float slider "obj-1" over 0..127 (the parameter's
// own default range), a parameter when asked; loaded and banged as a
// document is, so the parameter is registered.
object *slider_patcher(bool parameter)
{
    std::string doc =
        std::string(R"({"patcher": {"rect": [0.0, 0.0, 300.0, 200.0], "boxes": [{"box": {)") +
        R"("kivclass": "slider", "id": "obj-1", "patching_rect": [10.0, 10.0, 20.0, 130.0], )" +
        R"("floatoutput": 1)" + (parameter ? R"(, "parameter_enable": 1)" : "") +
        R"(}}], "lines": []}})";
    t_dictionary *d = bench_parse_json(doc);
    object *P = nullptr;
    dictionary_getdictionary(d, gensym("patcher"), &P);
    object *patcher = jpatcher_new_fromdictionary((t_dictionary *)P);
    object_free(d);
    loadbang_patcher(patcher);
    loadbang_clearqueue();
    return patcher;
}

void run(benchmark::State &state, bool parameter)
{
    object *patcher = slider_patcher(parameter);
    object *box = jpatcher_getboxfromid(patcher, gensym("obj-1"));
    if (!box || object_parameter_is_parameter(box) != (parameter ? 1 : 0)) {
        state.SkipWithError("the slider is not as asked");
        object_free(patcher);
        return;
    }
    auto *sink = (Sink *)object_alloc(sink_class());
    outlet *o = outlet_nth(box, 0);
    outlet_add(o, sink);
    symbol *sel = gensym("float");
    for (auto _ : state) {
        for (long i = 0; i < kChanges; i++) {
            atom a;
            atom_setfloat(&a, (double)(i % 127) + 0.5);
            object_method_typed(box, sel, 1, &a, nullptr);
        }
        benchmark::DoNotOptimize(sink->last);
    }
    state.counters["outputs_per_change"] =
        (double)sink->count / ((double)state.iterations() * (double)kChanges);
    outlet_rm(o, sink);
    object_free(sink);
    object_free(patcher);
}

void kivParameterSlider(benchmark::State &state) { run(state, true); }
void baseSlider(benchmark::State &state) { run(state, false); }

}  // namespace

BENCHMARK(kivParameterSlider)
    ->Name("kiv:param/slider_10000_changes")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(baseSlider)->Name("base:param/slider_10000_changes")->Unit(benchmark::kMillisecond);
