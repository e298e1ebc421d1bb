// Loading a patcher document of n boxes and n - 1 cords from its JSON text
// into a live patcher as opening its file does (boxes made, cords plugged
// in, loadbang run, then freed), and writing a live patcher back to JSON
// text, each against the part of the work any implementation pays: parsing
// the same text into plain dictionaries, and writing those dictionaries as
// JSON text. Sizes 1,000, 10,000 and 100,000 boxes show how the cost grows.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/loadbang.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include "support/json_text.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

struct BenchBox {
    t_jbox box;
    void *out;
};

void benchbox_int(BenchBox *x, int64_t n) { outlet_int((outlet *)x->out, n); }
void benchbox_free(BenchBox *x) { jbox_free(&x->box); }

kivclass *benchbox_class();

void *benchbox_new(symbol *, long argc, atom *argv)
{
    BenchBox *x = (BenchBox *)object_alloc(benchbox_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    x->out = outlet_new(x, nullptr);
    jbox_ready(&x->box);
    return x;
}

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

kivclass *benchbox_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("benchbox", as_method(benchbox_new), as_method(benchbox_free),
                                sizeof(BenchBox), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(benchbox_int), "int", ATOM_LONG, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

std::string json_of(t_dictionary *d)
{
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text(*h);
    object_free(w);
    return text;
}

// The document the patcher itself writes for n boxes in a grid, each joined
// to the next.
const std::string &document(long n)
{
    static std::map<long, std::string> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    benchbox_class();
    object *p = jpatcher_new_fromdictionary(nullptr);
    std::string boxes;
    char buf[256];
    for (long i = 0; i < n; i++) {
        snprintf(buf, sizeof buf,
                 "{\"box\":{\"kivclass\":\"benchbox\",\"patching_rect\":[%ld.0,%ld.0,40.0,22.0],"
                 "\"id\":\"obj-%ld\"}}",
                 (i % 100) * 50, (i / 100) * 30, i + 1);
        boxes += (i ? "," : "") + std::string(buf);
    }
    std::string lines;
    for (long i = 1; i < n; i++) {
        snprintf(buf, sizeof buf,
                 "{\"patchline\":{\"source\":[\"obj-%ld\",0],\"destination\":[\"obj-%ld\",0]}}", i,
                 i + 1);
        lines += (i > 1 ? "," : "") + std::string(buf);
    }
    t_dictionary *src =
        dictionary_fromjson(("{\"boxes\":[" + boxes + "],\"lines\":[" + lines + "]}").c_str());
    jpatcher_pastefromdictionary(p, src);
    object_free(src);
    t_dictionary *out = dictionary_new();
    jpatcher_appendtodictionary(p, out);
    object_free(p);
    std::string text = json_of(out);
    object_free(out);
    return made[n] = text;
}

// The patcher of the text as opening its file makes it: the loader reads the
// text (one box and cord at a time) and runs the loadbang.
object *load(const std::string &text)
{
    object *p = lowload_jpatcher_frombuffer(text.data(), (long)text.size());
    loadbang_clearqueue();
    return p;
}

void kivLoad(benchmark::State &state)
{
    const std::string &text = document(state.range(0));
    for (auto _ : state) {
        object *p = load(text);
        benchmark::DoNotOptimize(p);
        object_free(p);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void baseLoad(benchmark::State &state)
{
    const std::string &text = document(state.range(0));
    for (auto _ : state) {
        t_dictionary *d = bench_parse_json(text);
        benchmark::DoNotOptimize(d);
        object_free(d);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void kivWrite(benchmark::State &state)
{
    object *p = load(document(state.range(0)));
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        jpatcher_appendtodictionary(p, d);
        std::string text = json_of(d);
        benchmark::DoNotOptimize(text.data());
        object_free(d);
    }
    object_free(p);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void baseWrite(benchmark::State &state)
{
    t_dictionary *d = bench_parse_json(document(state.range(0)));
    for (auto _ : state) {
        std::string text = json_of(d);
        benchmark::DoNotOptimize(text.data());
    }
    object_free(d);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(kivLoad)
    ->Name("kiv:patcher_load")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(baseLoad)
    ->Name("base:patcher_load")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(kivWrite)
    ->Name("kiv:patcher_write")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(baseWrite)
    ->Name("base:patcher_write")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
