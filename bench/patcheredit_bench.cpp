// Editing with the mouse through libkiv.so's exports: one drag event on a
// box (the move through the edit controller, snapping, and the repaint of
// the area it changed) in a 10,000-box patcher, against the same event in
// a patcher that holds that box alone; a rubber band that selects all
// 10,000 boxes, against the same band over the lone box; and one step of a
// band over thousands of boxes that changes nothing, against the same step
// beside the lone box.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "../tests/probes/probes.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "support/patcher_grid.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "kiv/patcherwindow.h"

namespace {

using namespace kivbench;

object *make_view(object *patcher)
{
    object *view = headless_view(patcher);
    object_attr_setlong(view, gensym("snaptoobjects"), 1);
    return view;
}

// The area a step changed, old and new place of the box, in canvas units.
t_rect step_area(double x0, double x1)
{
    return {std::min(x0, x1) - 8, box_y(0) - 8, kWidth + std::abs(x1 - x0) + 16, kHeight + 16};
}

// Drags box 0 by 7 units right, then back, each event followed by the
// repaint of what it moved. Every 100 events the gesture ends and a new one
// begins (untimed), so that no transaction grows without end.
void dragBox(benchmark::State &state, int n)
{
    patcherwindow_init();
    object *patcher = grid_patcher(n, false, true);
    object *view = make_view(patcher);
    const double px = box_x(0) + kWidth / 2.0, py = box_y(0) + kHeight / 2.0;
    patcherview_mouseevent(view, "down", px, py, 0, 1);
    patcherview_mouseevent(view, "up", px, py, 0, 1);  // selects it
    patcherview_mouseevent(view, "down", px, py, 0, 1);
    long step = 0;
    for (auto _ : state) {
        const bool right = step % 2 == 0;
        patcherview_mouseevent(view, "drag", px + (right ? 7 : 0), py, 0, 1);
        t_rect area = step_area(box_x(0) + (right ? 0 : 7), box_x(0) + (right ? 7 : 0));
        t_jsurface *picture = patcherview_probe_image(view, &area);
        benchmark::DoNotOptimize(picture);
        jgraphics_surface_destroy(picture);
        if (++step % 100 == 0) {
            state.PauseTiming();
            patcherview_mouseevent(view, "up", px, py, 0, 1);
            patcherview_mouseevent(view, "down", px, py, 0, 1);
            state.ResumeTiming();
        }
    }
    patcherview_mouseevent(view, "up", px, py, 0, 1);
    object_free(view);
    object_free(patcher);
}

void kivDragBox(benchmark::State &state) { dragBox(state, (int)state.range(0)); }
void baseDragBox(benchmark::State &state) { dragBox(state, 1); }

// A band from outside the top-left corner to beyond the last box, in 20
// drag events, released: every box ends up selected.
void bandSelect(benchmark::State &state, int n)
{
    patcherwindow_init();
    object *patcher = grid_patcher(n, false, true);
    object *view = make_view(patcher);
    const int rows = (n + kColumns - 1) / kColumns;
    const double x1 = 20.0 + kColumns * kStepX, y1 = 20.0 + rows * kStepY;
    long selected = 0;
    for (auto _ : state) {
        patcherview_mouseevent(view, "down", 2, 2, 0, 1);
        for (int i = 1; i <= 20; i++)
            patcherview_mouseevent(view, "drag", 2 + (x1 - 2) * i / 20, 2 + (y1 - 2) * i / 20, 0,
                                   1);
        patcherview_mouseevent(view, "up", x1, y1, 0, 1);
        state.PauseTiming();
        long count = 0;
        atom *v = nullptr;
        object_attr_getvalueof(view, gensym("selectedboxes"), &count, &v);
        if (v)
            sysmem_freeptr(v);
        selected = count;
        state.ResumeTiming();
    }
    state.counters["selected"] = (double)selected;
    object_free(view);
    object_free(patcher);
}

void kivBandSelect(benchmark::State &state) { bandSelect(state, (int)state.range(0)); }
void baseBandSelect(benchmark::State &state) { bandSelect(state, 1); }

// One step of a band that has taken half of the 10,000 boxes and moves
// inside the gap between two columns and two rows: nothing enters or
// leaves, so the step should cost what it costs over a lone box.
void bandStep(benchmark::State &state, int n)
{
    patcherwindow_init();
    object *patcher = grid_patcher(n, false, true);
    object *view = make_view(patcher);
    const double gx = box_x(50) - 8, gy = box_y(40 * kColumns) - 8;  // in the gaps
    patcherview_mouseevent(view, "down", 2, 2, 0, 1);
    patcherview_mouseevent(view, "drag", gx, gy, 0, 1);
    long step = 0;
    for (auto _ : state) {
        const double d = step++ % 2 ? 5 : 0;
        patcherview_mouseevent(view, "drag", gx + d, gy + d, 0, 1);
    }
    patcherview_mouseevent(view, "up", gx, gy, 0, 1);
    long count = 0;
    atom *v = nullptr;
    object_attr_getvalueof(view, gensym("selectedboxes"), &count, &v);
    if (v)
        sysmem_freeptr(v);
    state.counters["selected"] = (double)count;
    object_free(view);
    object_free(patcher);
}

void kivBandStep(benchmark::State &state) { bandStep(state, (int)state.range(0)); }
void baseBandStep(benchmark::State &state) { bandStep(state, 1); }

}  // namespace

BENCHMARK(kivDragBox)->Name("kiv:drag_box")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(baseDragBox)->Name("base:drag_box")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(kivBandSelect)->Name("kiv:band_select")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(baseBandSelect)->Name("base:band_select")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(kivBandStep)->Name("kiv:band_step")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(baseBandStep)->Name("base:band_step")->Arg(10000)->Unit(benchmark::kMicrosecond);
