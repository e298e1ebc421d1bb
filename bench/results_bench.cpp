// The file browser's results list scrolled: one page (300 by 400) of a
// 100,000-row "results" box painted offscreen, one row further down on each
// step around the middle, against the data view painting the same page of
// 100,000 rows in the same run. The rows painted and the controller's row
// questions per page are counted, so a list that asks for rows off screen
// shows.

#include "../jpatcherlib/dataview/jdataview_internal.h"

#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "../tests/probes/probes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr long kRows = 100000, kWidth = 300, kHeight = 400;

// ---- the results list's controller ----

struct Controller {
    object ob;
};
long g_rowQuestions = 0;
char g_text[64];

void count(Controller *, long *n) { *n = kRows; }
void getitem(Controller *, long row, long, char **text, void *, char **, char *mustfree)
{
    g_rowQuestions++;
    snprintf(g_text, sizeof g_text, "row %ld", row);
    *text = g_text;
    if (mustfree)
        *mustfree = 0;
}
void itemcolors(Controller *, long row, long, t_jrgba *bg, t_jrgba *frame, t_jrgba *text)
{
    *bg = row % 2 ? t_jrgba{0.2, 0.2, 0.2, 1} : t_jrgba{0.3, 0.3, 0.3, 1};
    *frame = {0, 0, 0, 0};
    *text = {1, 1, 1, 1};
}
void submenucount(Controller *, long, long *n) { *n = 0; }
void previewcomponent(Controller *, long, void **component) { *component = nullptr; }

// The rows a page shows and the row questions it asked: a case of its own,
// since the runner reads a case's counters in place of its time.
void count_rows(benchmark::State &state, long shown)
{
    state.counters["rows_on_screen"] = (double)shown;
    state.counters["row_questions"] =
        benchmark::Counter((double)g_rowQuestions, benchmark::Counter::kAvgIterations);
}

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

object *new_controller()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("resbench.controller", nullptr, nullptr, sizeof(Controller), nullptr, 0, 0);
        class_addmethod(k, as_method(count), "results_count", ATOM_CANT, 0);
        class_addmethod(k, as_method(getitem), "results_getitem", ATOM_CANT, 0);
        class_addmethod(k, as_method(itemcolors), "results_itemcolors", ATOM_CANT, 0);
        class_addmethod(k, as_method(submenucount), "results_itemsubmenucount", ATOM_CANT, 0);
        class_addmethod(k, as_method(previewcomponent), "results_previewcomponent", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

void kivScroll(benchmark::State &state)
{
    object *controller = new_controller();
    gensym("resbench")->thing = controller;
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object *box =
        newobject_sprintf(patcher, "@kivclass results @controllername resbench @prefix results "
                                   "@patching_rect 0. 0. 300. 400.");
    if (!box) {
        state.SkipWithError("no results box");
        return;
    }
    long first = kRows / 2 - 10, shown = 0;
    results_pageprobe(box, first, kWidth, kHeight);
    g_rowQuestions = 0;
    for (auto _ : state) {
        shown = results_pageprobe(box, ++first, kWidth, kHeight);
        if (first > kRows / 2 + 1000)
            first = kRows / 2 - 10;
    }
    if (state.range(0))
        count_rows(state, shown);
    results_pageprobe(nullptr, 0, 0, 0);
    object_free(patcher);
    gensym("resbench")->thing = nullptr;
    object_free(controller);
}

// ---- the data view's page, the baseline ----

struct Client {
    object ob;
};
void client_getcelltext(Client *, symbol *, void *row, char *text, long maxlen)
{
    g_rowQuestions++;
    snprintf(text, (size_t)maxlen, "row %ld", (long)(intptr_t)row);
}

void baseScroll(benchmark::State &state)
{
    static kivclass *c = [] {
        kivclass *k = class_new("resbench.client", nullptr, nullptr, sizeof(Client), nullptr, 0, 0);
        class_addmethod(k, as_method(client_getcelltext), "getcelltext", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *client = object_alloc(c);
    t_jdataview *dv = jdataview_new();
    jdataview_setclient(dv, client);
    jdataview_addcolumn(dv, gensym("name"), nullptr);
    std::vector<void *> refs;
    for (long i = 0; i < kRows; i++)
        refs.push_back((void *)(intptr_t)(i + 1));
    jdataview_addrows(dv, kRows, refs.data());
    long first = kRows / 2 - 10, painted = 0;
    g_rowQuestions = 0;
    for (auto _ : state) {
        painted = jdataview_paintpage(dv, kWidth, kHeight, ++first);
        if (first > kRows / 2 + 1000)
            first = kRows / 2 - 10;
    }
    if (state.range(0))
        count_rows(state, painted);
    object_free(dv);
    object_free(client);
}

}  // namespace

BENCHMARK(kivScroll)->Name("kiv:results_scroll_page")->Arg(0);
BENCHMARK(baseScroll)->Name("base:results_scroll_page")->Arg(0);
BENCHMARK(kivScroll)->Name("kiv:results_scroll_page_rows")->Arg(1);
BENCHMARK(baseScroll)->Name("base:results_scroll_page_rows")->Arg(1);
