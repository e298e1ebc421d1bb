// Posting a formatted line against formatting the same line with snprintf
// alone: what the console path costs on top of the formatting itself.

#include "kiv/console.h"

#include <benchmark/benchmark.h>

#include <cstdio>

static void kivPost(benchmark::State &state)
{
    long i = 0;
    for (auto _ : state)
        post("value %ld of %s", i++, "bench");
}
BENCHMARK(kivPost)->Name("kiv:post/formatted");

static void basePost(benchmark::State &state)
{
    char line[2048];
    long i = 0;
    for (auto _ : state) {
        snprintf(line, sizeof line, "value %ld of %s", i++, "bench");
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(basePost)->Name("base:post/formatted");
