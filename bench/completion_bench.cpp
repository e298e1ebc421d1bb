// Object-name completion: from a key press in an object box to the updated
// list of candidates, with every class of the system registered, through
// libkiv.so (the object box answers the popup's queries and the popup
// orders them), against a plain prefix search of the same class names in a
// sorted vector in the same run. Each iteration types one character of a
// word ("p", "pr", ...), so the lists shrink as a user's would.
// The kiv side also makes the popup and its text editor each time, so the
// figure is an upper bound of what a key press in an open popup costs.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/internals.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "../tests/probes/probes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

const char *const kWords[] = {"p", "pr", "pri", "m", "me", "met", "s", "sn", "snapshot"};

struct Setup {
    object *patcher = nullptr;
    object *box = nullptr;
    std::vector<std::string> names;
    Setup()
    {
        patcherwindow_init();
        internals_initclass();
        t_dictionary *d = dictionary_fromjson(
            R"({"boxes": [{"box": {"kivclass": "newobj", "id": "obj-1", "text": "",
                "patching_rect": [10.0, 10.0, 60.0, 22.0]}}], "lines": []})");
        patcher = jpatcher_new_fromdictionary(d);
        object_free(d);
        box = patcher ? jpatcher_get_firstobject(patcher) : nullptr;
        t_hashtab *classes = class_namespace_fromsym(gensym("box"));
        long n = 0;
        symbol **keys = nullptr;
        if (classes && hashtab_getkeys(classes, &n, &keys) == 0)
            for (long i = 0; i < n; i++)
                names.push_back(keys[i]->name);
        sysmem_freeptr(keys);
        std::sort(names.begin(), names.end());
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void BM_kiv_completion(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.box) {
        state.SkipWithError("no object box");
        return;
    }
    std::vector<char> out(65536);
    size_t w = 0;
    for (auto _ : state) {
        const std::string steps = std::string("set ") + kWords[w++ % std::size(kWords)] + "\nshow";
        benchmark::DoNotOptimize(patcherview_completion_drive(jbox_get_object(s.box), steps.c_str(),
                                                              out.data(), (long)out.size()));
    }
}
BENCHMARK(BM_kiv_completion)->Name("kiv:completion_keypress");

// The baseline of both the key press and the query: the names with the
// word's prefix found in a sorted vector.
void base_prefix_search(benchmark::State &state)
{
    Setup &s = setup();
    size_t w = 0;
    for (auto _ : state) {
        const std::string word = kWords[w++ % std::size(kWords)];
        auto first = std::lower_bound(s.names.begin(), s.names.end(), word);
        std::vector<std::string> found;
        for (auto it = first; it != s.names.end() && it->compare(0, word.size(), word) == 0; ++it)
            found.push_back(*it);
        benchmark::DoNotOptimize(found.data());
    }
}

void BM_base_completion(benchmark::State &state) { base_prefix_search(state); }
BENCHMARK(BM_base_completion)->Name("base:completion_keypress");

// The names a key press asks the object box for (the class word's prefix
// matches), without the popup: the search the popup's list is made of.
void BM_kiv_query(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.box) {
        state.SkipWithError("no object box");
        return;
    }
    size_t w = 0;
    for (auto _ : state) {
        long count = 0;
        symbol **names = nullptr, **kinds = nullptr;
        jnewobj_autocompletion_query(s.box, kWords[w++ % std::size(kWords)], 0, &count, &names,
                                     &kinds, nullptr);
        benchmark::DoNotOptimize(names);
        sysmem_freeptr(names);
        sysmem_freeptr(kinds);
    }
    // A label, not a counter: bench/run measures a case with counters by
    // those, and this one is measured by its time.
    state.SetLabel(std::to_string(s.names.size()) + " names");
}
BENCHMARK(BM_kiv_query)->Name("kiv:completion_query");

void BM_base_query(benchmark::State &state) { base_prefix_search(state); }
BENCHMARK(BM_base_query)->Name("base:completion_query");

// Keys typed into a popup that stays open: one popup and text editor take
// every word of kWords, one character at a time, as a user types them, so
// what is measured is the work of a key, per key, against the same prefix
// search per word.
constexpr int kRounds = 20;

std::string typed_steps()
{
    std::string steps;
    for (int round = 0; round < kRounds; round++)
        for (const char *word : kWords)
            steps += std::string("set ") + word + "\n";
    return steps + "show";
}

void BM_kiv_openkeys(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.box) {
        state.SkipWithError("no object box");
        return;
    }
    std::vector<char> out(65536);
    const std::string steps = typed_steps();
    for (auto _ : state)
        benchmark::DoNotOptimize(patcherview_completion_drive(jbox_get_object(s.box), steps.c_str(),
                                                              out.data(), (long)out.size()));
    state.counters["per_key_ns"] = benchmark::Counter(
        (double)kRounds * std::size(kWords),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_kiv_openkeys)->Name("kiv:completion_openpopup");

void BM_base_openkeys(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state)
        for (int round = 0; round < kRounds; round++)
            for (const char *w : kWords) {
                const std::string word = w;
                auto first = std::lower_bound(s.names.begin(), s.names.end(), word);
                std::vector<std::string> found;
                for (auto it = first; it != s.names.end() && it->compare(0, word.size(), word) == 0;
                     ++it)
                    found.push_back(*it);
                benchmark::DoNotOptimize(found.data());
            }
    state.counters["per_key_ns"] = benchmark::Counter(
        (double)kRounds * std::size(kWords),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_base_openkeys)->Name("base:completion_openpopup");

}  // namespace
