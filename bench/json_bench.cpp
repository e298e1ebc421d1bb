// JSON reading and writing of a patcher-shaped document of several megabytes
// (nested dictionaries of boxes and cords, arrays of numbers, strings):
// the kernel's reader into a dictionary and writer from it, against
// nlohmann::json's parse and dump of the same text in the same run, and
// against simdjson's DOM parser and serialiser as the far anchor.

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <benchmark/benchmark.h>

#include "support/json_text.h"
#include <nlohmann/json.hpp>
#if __has_include(<simdjson.h>) && defined(KIV_BENCH_SIMDJSON)
#include <simdjson.h>
#define HAVE_SIMDJSON 1
#endif

#include <cstdio>
#include <string>

namespace {

// A patcher of n boxes, each with its own attributes, a sub-dictionary and
// number arrays, and n cords; written in the kernel's layout.
const std::string &document()
{
    static const std::string text = [] {
        std::string s = "{\n\t\"patcher\" : \t{\n\t\t\"fileversion\" : 1,\n\t\t\"rect\" : [ 34.0, "
                        "87.0, 1200.0, 800.0 ],\n\t\t\"boxes\" : [ ";
        const int n = 12000;
        char buf[1024];
        for (int i = 0; i < n; i++) {
            snprintf(buf, sizeof buf,
                     "%s\t\t\t{\n\t\t\t\t\"box\" : \t\t\t\t{\n"
                     "\t\t\t\t\t\"id\" : \"obj-%d\",\n"
                     "\t\t\t\t\t\"kivclass\" : \"newobj\",\n"
                     "\t\t\t\t\t\"numinlets\" : %d,\n"
                     "\t\t\t\t\t\"numoutlets\" : 1,\n"
                     "\t\t\t\t\t\"outlettype\" : [ \"\", \"bang\" ],\n"
                     "\t\t\t\t\t\"patching_rect\" : [ %d.5, %d.25, 63.0, 22.0 ],\n"
                     "\t\t\t\t\t\"fontsize\" : 12.0,\n"
                     "\t\t\t\t\t\"text\" : \"metro %d @active 1 \\\"quoted\\\"\",\n"
                     "\t\t\t\t\t\"saved_attribute_attributes\" : \t\t\t\t\t{\n"
                     "\t\t\t\t\t\t\"valueof\" : \t\t\t\t\t\t{\n"
                     "\t\t\t\t\t\t\t\"parameter_initial\" : [ %d, 0.%d ],\n"
                     "\t\t\t\t\t\t\t\"parameter_type\" : 0,\n"
                     "\t\t\t\t\t\t\t\"parameter_longname\" : \"live.dial[%d]\"\n"
                     "\t\t\t\t\t\t}\n\n\t\t\t\t\t}\n\n"
                     "\t\t\t\t}\n\n\t\t\t}\n",
                     i ? ", " : "", i, i % 3 + 1, i % 700, i % 500, i, i, i % 97 + 1, i);
            s += buf;
        }
        s += " ],\n\t\t\"lines\" : [ ";
        for (int i = 0; i + 1 < n; i++) {
            snprintf(buf, sizeof buf,
                     "%s\t\t\t{\n\t\t\t\t\"patchline\" : \t\t\t\t{\n"
                     "\t\t\t\t\t\"destination\" : [ \"obj-%d\", 0 ],\n"
                     "\t\t\t\t\t\"source\" : [ \"obj-%d\", 0 ]\n"
                     "\t\t\t\t}\n\n\t\t\t}\n",
                     i ? ", " : "", i + 1, i);
            s += buf;
        }
        s += " ]\n\t}\n\n}\n";
        return s;
    }();
    return text;
}

void set_bytes(benchmark::State &state)
{
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)document().size());
}

// Reading: parse into a fresh dictionary and free it, like a document load.
void kivRead(benchmark::State &state)
{
    const std::string &text = document();
    for (auto _ : state) {
        t_dictionary *d = bench_parse_json(text);
        benchmark::DoNotOptimize(d);
        object_free(d);
    }
    set_bytes(state);
}

void baseRead(benchmark::State &state)
{
    const std::string &text = document();
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    set_bytes(state);
}

void kivWrite(benchmark::State &state)
{
    t_dictionary *d = bench_parse_json(document());
    for (auto _ : state) {
        t_jsonwriter *w = jsonwriter_new();
        jsonwriter_writedictionary(w, d);
        t_handle h = nullptr;
        jsonwriter_getoutput(w, &h);
        benchmark::DoNotOptimize(*h);
        object_free(w);
    }
    object_free(d);
    set_bytes(state);
}

// nlohmann's tab-indented dump, the nearest to the kernel's layout.
void baseWrite(benchmark::State &state)
{
    nlohmann::json j = nlohmann::json::parse(document());
    for (auto _ : state) {
        std::string out = j.dump(1, '\t');
        benchmark::DoNotOptimize(out.data());
    }
    set_bytes(state);
}

#ifdef HAVE_SIMDJSON
void baseReadSimdjson(benchmark::State &state)
{
    simdjson::dom::parser parser;
    simdjson::padded_string text(document());
    for (auto _ : state) {
        simdjson::dom::element e;
        auto error = parser.parse(text).get(e);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(e);
    }
    set_bytes(state);
}

// simdjson has no indented writer: its DOM serialised minified is the far
// anchor for writing.
void baseWriteSimdjson(benchmark::State &state)
{
    simdjson::dom::parser parser;
    simdjson::padded_string text(document());
    simdjson::dom::element e;
    if (parser.parse(text).get(e)) {
        state.SkipWithError("simdjson could not read the document");
        return;
    }
    for (auto _ : state) {
        std::string out = simdjson::to_string(e);
        benchmark::DoNotOptimize(out.data());
    }
    set_bytes(state);
}
#endif

}  // namespace

BENCHMARK(kivRead)->Name("kiv:json_read")->Unit(benchmark::kMillisecond);
BENCHMARK(baseRead)->Name("base:json_read")->Unit(benchmark::kMillisecond);
BENCHMARK(kivWrite)->Name("kiv:json_write")->Unit(benchmark::kMillisecond);
BENCHMARK(baseWrite)->Name("base:json_write")->Unit(benchmark::kMillisecond);
#ifdef HAVE_SIMDJSON
BENCHMARK(kivRead)->Name("kiv:json_read_simdjson")->Unit(benchmark::kMillisecond);
BENCHMARK(baseReadSimdjson)->Name("base:json_read_simdjson")->Unit(benchmark::kMillisecond);
BENCHMARK(kivWrite)->Name("kiv:json_write_simdjson")->Unit(benchmark::kMillisecond);
BENCHMARK(baseWriteSimdjson)->Name("base:json_write_simdjson")->Unit(benchmark::kMillisecond);
#endif
