// The console window's repaint with 10,000 rows listed (the list scrolled to
// the last, as it follows the posts) against the same window with no rows,
// in the same process: what listing a full console costs a repaint. Needs a
// display: run under xvfb-run.

#include "kiv/console.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "../tests/probes/probes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kRows = 10000;

bool open_window()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    kivapplication_init();
    object_method_typed(gensym("kiv")->thing, gensym("kivwindow"), 0, nullptr, nullptr);
    return console_window_isvisible() == 1;
}

void fill(int rows)
{
    console_window_command("kivclearall");
    for (int i = 0; i < rows; ++i) {
        std::string text = "row " + std::to_string(i) + " of the console's full listing";
        object_poststring(nullptr, i % 3, 7, text.c_str());
        if ((i + 1) % 5000 == 0)
            console_drain();
    }
    console_drain();
}

void repaint(benchmark::State &state, int rows)
{
    if (!open_window()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    fill(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(console_window_paint());
    state.counters["rows"] = (double)console_window_rowcount();
    // The toolkit and its windows go before the kernel shuts down.
    kivapplication_free();
}

}  // namespace

static void kivConsoleWindowRepaint(benchmark::State &state) { repaint(state, kRows); }
BENCHMARK(kivConsoleWindowRepaint)->Name("kiv:consolewindow/repaint10000rows");

static void baseConsoleWindowRepaint(benchmark::State &state) { repaint(state, 0); }
BENCHMARK(baseConsoleWindowRepaint)->Name("base:consolewindow/repaint10000rows");
