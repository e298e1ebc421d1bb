// The entry of every benchmark program: the kernel is started once, with the
// console silenced, before any case runs, as the test program does.

#include "kiv/console.h"
#include "kiv/startup.h"

#include <benchmark/benchmark.h>

static void silent(void *, object *, long, const char *, const char *) {}

int main(int argc, char **argv)
{
    console_setecho(silent, nullptr);
    kiv_startup();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kiv_shutdown();
    return 0;
}
