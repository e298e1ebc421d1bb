// The cost of the application shell. Start-up to the first window shown
// (the program run under a display with a script that opens a patcher
// window and quits) beside the same program run headless to ready and
// quitting; and opening 100 patcher windows and closing them beside making
// and freeing 100 patchers without windows. Needs a display (run it under
// xvfb-run); without one the window cases are skipped.

#include "kiv/dictionary.h"
#include "kiv/interface.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "kiv/patcherwindow.h"

namespace {

bool hasDisplay()
{
    const char *d = std::getenv("DISPLAY");
    return d && *d;
}

std::string program()
{
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? (size_t)n : 0);
    return path.substr(0, path.rfind("/bench/")) + "/bin/kiv";
}

std::string script(const char *name, const char *text)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/" + name;
    std::ofstream(path) << text;
    return path;
}

int run(const std::string &command)
{
    int status = std::system((command + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void kivStartupToFirstWindow(benchmark::State &state)
{
    if (!hasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    std::string command = "'" + program() + "' '" +
                          script("shell_bench_window.txt", "kiv newpatcher;\nkiv quit;\n") + "'";
    for (auto _ : state)
        if (run(command) != 0)
            state.SkipWithError("the program failed");
}

void baseStartupToFirstWindow(benchmark::State &state)
{
    std::string command = "'" + program() + "' --headless '" +
                          script("shell_bench_headless.txt", "kiv quit;\n") + "'";
    for (auto _ : state)
        if (run(command) != 0)
            state.SkipWithError("the program failed");
}

void kivOpenClose100Windows(benchmark::State &state)
{
    if (!hasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    kivapplication_init();
    object *kiv = gensym("kiv")->thing;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            object_method_typed(kiv, gensym("newpatcher"), 0, nullptr, nullptr);
        jwind_closeall();
        patcherwindow_freeall();
    }
    kivapplication_free();
}

void baseOpenClose100Windows(benchmark::State &state)
{
    for (auto _ : state) {
        object *made[100];
        for (object *&p : made) {
            t_dictionary *d = dictionary_new();
            p = jpatcher_new_fromdictionary(d);
            object_free(d);
        }
        for (object *p : made)
            object_free(p);
    }
}

}  // namespace

BENCHMARK(kivStartupToFirstWindow)
    ->Name("kiv:startup_to_first_window")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(baseStartupToFirstWindow)
    ->Name("base:startup_to_first_window")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(kivOpenClose100Windows)
    ->Name("kiv:open_close_100_windows")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(baseOpenClose100Windows)
    ->Name("base:open_close_100_windows")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
