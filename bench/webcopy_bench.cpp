// The off-screen page's copy of a new frame: only the tiles that changed are
// copied, against copying the whole frame as the baseline. A 1280 by 800
// frame with a caret-sized change, with no change, and changed everywhere
// (the worst case, where every tile is compared and then copied). Counter:
// the dirty rectangles of one copy.

#include "jpatcherlib/web/engine/tilecopy.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

const int width = 1280, height = 800, stride = width * 4;

struct Frames {
    std::vector<unsigned char> shown, fresh;
    // From row 100 on, `changedRows` rows differ over `cols` pixels from x 400.
    Frames(int changedRows, int cols) : shown((size_t)stride * height, 0x40), fresh(shown)
    {
        for (int row = 100; row < 100 + changedRows && row < height; ++row)
            std::memset(fresh.data() + (size_t)row * stride + 400 * 4, 0xff, (size_t)cols * 4);
    }
};

void dirty_copy(benchmark::State &state, int rows, int cols)
{
    Frames f(rows, cols);
    long rectangles = 0;
    for (auto _ : state) {
        // Each round starts from the frame before the change.
        std::memset(f.shown.data() + (size_t)100 * stride, 0x40, (size_t)rows * stride);
        rectangles = tilecopy_update(f.shown.data(), f.fresh.data(), width, height, stride,
                                     [](int, int, int, int) {});
        benchmark::DoNotOptimize(f.shown.data());
    }
    state.counters["rectangles"] = (double)rectangles;
}

void whole_copy(benchmark::State &state, int rows, int cols)
{
    Frames f(rows, cols);
    for (auto _ : state) {
        std::memset(f.shown.data() + (size_t)100 * stride, 0x40, (size_t)rows * stride);
        std::memcpy(f.shown.data(), f.fresh.data(), f.shown.size());
        benchmark::DoNotOptimize(f.shown.data());
    }
    state.counters["rectangles"] = 1;
}

void kiv_caret(benchmark::State &s) { dirty_copy(s, 20, 2); }
void base_caret(benchmark::State &s) { whole_copy(s, 20, 2); }
void kiv_unchanged(benchmark::State &s) { dirty_copy(s, 0, 0); }
void base_unchanged(benchmark::State &s) { whole_copy(s, 0, 0); }
void kiv_everything(benchmark::State &s) { dirty_copy(s, height - 100, width - 400); }
void base_everything(benchmark::State &s) { whole_copy(s, height - 100, width - 400); }

}  // namespace

BENCHMARK(kiv_caret)->Name("kiv:page_copy_caret");
BENCHMARK(base_caret)->Name("base:page_copy_caret");
BENCHMARK(kiv_unchanged)->Name("kiv:page_copy_unchanged");
BENCHMARK(base_unchanged)->Name("base:page_copy_unchanged");
BENCHMARK(kiv_everything)->Name("kiv:page_copy_everything");
BENCHMARK(base_everything)->Name("base:page_copy_everything");
