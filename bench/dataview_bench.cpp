// The data view's row store against what a C++ programmer would keep in its
// place: a std::vector of rows with a std::unordered_map from row to
// position, kept in step by hand. Append, lookup both ways, bulk delete of
// every tenth row and a move from the end to the front, at 1,000 and 100,000
// rows. Then one page of a 100,000-row view scrolled halfway painted, with
// the rows painted and the client's text requests counted, against the
// same page of a 40-row view: the cost must not grow with the rows.

#include "../jpatcherlib/dataview/jdataview_internal.h"

#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "../tests/probes/probes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

// Makes distinct row references out of numbers without allocating: R(0) is address 1, R(9) is
// address 10. The added one keeps row 0 from being a null pointer. Nothing in this benchmark
// dereferences them.
void *R(intptr_t n) { return (void *)(n + 1); }

// The baseline: positions kept in step with the vector on every change.
struct Baseline {
    // Between calls at[rows[i]] == i holds for each position i. Rows must be distinct, since the
    // map has room for one position per pointer.
    std::vector<void *> rows;
    std::unordered_map<void *, long> at;
    void append(void *r)
    {
        // The size before the push is the new row's index, so this has to come first.
        at[r] = (long)rows.size();
        rows.push_back(r);
    }
    void renumber(long from)
    {
        for (long i = from; i < (long)rows.size(); i++)
            at[rows[(size_t)i]] = i;
    }
    void delete_multi(const std::vector<void *> &gone)
    {
        // The map doubles as the membership test below: a row no longer in `at` is dropped in one
        // pass over the vector. The survivors' positions are stale until renumber(0); with rows 0,
        // 10, 20 and so on gone, R(1) moves from position 1 to 0.
        for (void *r : gone)
            at.erase(r);
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](void *r) { return !at.count(r); }),
                   rows.end());
        renumber(0);
    }
    void move(void *r, long to)
    {
        // The row must already be stored, because operator[] would add an unknown one at position
        // 0.
        long from = at[r];
        rows.erase(rows.begin() + from);
        rows.insert(rows.begin() + to, r);
        // Rows before the lower of the two positions have not shifted. Moving the last of 1,000
        // rows to the front gives min(999, 0) = 0 and renumbers them all.
        renumber(std::min(from, to));
    }
};

t_indexmap *filled_store(long n)
{
    t_indexmap *x = indexmap_new();
    for (long i = 0; i < n; i++)
        indexmap_append(x, R(i));
    return x;
}

Baseline filled_baseline(long n)
{
    Baseline b;
    for (long i = 0; i < n; i++)
        b.append(R(i));
    return b;
}

void kivAppend(benchmark::State &state)
{
    for (auto _ : state) {
        t_indexmap *x = filled_store(state.range(0));
        benchmark::DoNotOptimize(x);
        object_free(x);
    }
}
void baseAppend(benchmark::State &state)
{
    for (auto _ : state) {
        Baseline b = filled_baseline(state.range(0));
        benchmark::DoNotOptimize(b.rows.data());
    }
}

void kivLookup(benchmark::State &state)
{
    long n = state.range(0);
    t_indexmap *x = filled_store(n);
    long i = 0, at = 0;
    for (auto _ : state) {
        void *row = indexmap_datafromindex(x, i);
        indexmap_indexfromdata(x, row, &at);
        benchmark::DoNotOptimize(at);
        // 7919 shares no factor with 1,000 or 100,000, so the index reaches every row before it
        // repeats, in scattered order: 0, 919, 838 for n = 1,000.
        i = (i + 7919) % n;
    }
    object_free(x);
}
void baseLookup(benchmark::State &state)
{
    long n = state.range(0);
    Baseline b = filled_baseline(n);
    long i = 0;
    for (auto _ : state) {
        void *row = b.rows[(size_t)i];
        long at = b.at.find(row)->second;
        benchmark::DoNotOptimize(at);
        i = (i + 7919) % n;
    }
}

std::vector<void *> every_tenth(long n)
{
    std::vector<void *> gone;
    for (long i = 0; i < n; i += 10)
        gone.push_back(R(i));
    return gone;
}

void kivDeleteMulti(benchmark::State &state)
{
    long n = state.range(0);
    auto gone = every_tenth(n);
    for (auto _ : state) {
        // The delete uses up the store, so each iteration needs a full one; filling and freeing it
        // stay outside the timing.
        state.PauseTiming();
        t_indexmap *x = filled_store(n);
        state.ResumeTiming();
        indexmap_delete_multi(x, (long)gone.size(), gone.data());
        state.PauseTiming();
        object_free(x);
        state.ResumeTiming();
    }
}
void baseDeleteMulti(benchmark::State &state)
{
    long n = state.range(0);
    auto gone = every_tenth(n);
    for (auto _ : state) {
        state.PauseTiming();
        Baseline b = filled_baseline(n);
        state.ResumeTiming();
        b.delete_multi(gone);
        benchmark::DoNotOptimize(b.rows.data());
    }
}

void kivMove(benchmark::State &state)
{
    long n = state.range(0);
    t_indexmap *x = filled_store(n);
    // Each pass takes whichever row is last at that moment, so the rows rotate and the size stays
    // n. One store therefore serves the whole run.
    for (auto _ : state)
        indexmap_move(x, indexmap_datafromindex(x, n - 1), 0);
    object_free(x);
}
void baseMove(benchmark::State &state)
{
    long n = state.range(0);
    Baseline b = filled_baseline(n);
    for (auto _ : state)
        b.move(b.rows.back(), 0);
}

// ---- Scrolling ----

struct Client {
    object ob;
};
long g_textRequests = 0;
void client_getcelltext(Client *, symbol *, void *row, char *text, long maxlen)
{
    g_textRequests++;
    snprintf(text, (size_t)maxlen, "row %ld", (long)(intptr_t)row);
}
object *new_client()
{
    // The static runs the lambda once, so the class is registered a single time although
    // scrollPage is entered repeatedly.
    static kivclass *c = [] {
        kivclass *k = class_new("dvbench.client", nullptr, nullptr, sizeof(Client), nullptr, 0, 0);
        class_addmethod(
            k, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(client_getcelltext)),
            "getcelltext", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

void scrollPage(benchmark::State &state, long rows)
{
    object *client = new_client();
    t_jdataview *dv = jdataview_new();
    jdataview_setclient(dv, client);
    for (const char *name : {"a", "b", "c"})
        jdataview_addcolumn(dv, gensym(name), nullptr);
    std::vector<void *> refs;
    for (long i = 0; i < rows; i++)
        refs.push_back(R(i));
    jdataview_addrows(dv, rows, refs.data());
    long painted = 0;
    // Zeroed after the rows are added, so that only requests made from the paint loop are counted;
    // kAvgIterations later divides the total by the iterations.
    g_textRequests = 0;
    // The last argument is 49,990 for 100,000 rows and 10 for 40, which puts both views near their
    // middle.
    for (auto _ : state)
        painted = jdataview_paintpage(dv, 300, 400, rows / 2 - 10);
    state.counters["rows_painted"] = (double)painted;
    state.counters["text_requests"] =
        benchmark::Counter((double)g_textRequests, benchmark::Counter::kAvgIterations);
    // The view goes first, while the client it was given still exists.
    object_free(dv);
    object_free(client);
}

void kivScroll(benchmark::State &state) { scrollPage(state, 100000); }
// Unlike the other base cases this one runs the data view too, only with 40 rows; Baseline plays
// no part.
void baseScroll(benchmark::State &state) { scrollPage(state, 40); }

}  // namespace

BENCHMARK(kivAppend)->Name("kiv:indexmap_append")->Arg(1000)->Arg(100000);
BENCHMARK(baseAppend)->Name("base:indexmap_append")->Arg(1000)->Arg(100000);
BENCHMARK(kivLookup)->Name("kiv:indexmap_lookup_both_ways")->Arg(1000)->Arg(100000);
BENCHMARK(baseLookup)->Name("base:indexmap_lookup_both_ways")->Arg(1000)->Arg(100000);
BENCHMARK(kivDeleteMulti)->Name("kiv:indexmap_delete_every_tenth")->Arg(1000)->Arg(100000);
BENCHMARK(baseDeleteMulti)->Name("base:indexmap_delete_every_tenth")->Arg(1000)->Arg(100000);
BENCHMARK(kivMove)->Name("kiv:indexmap_move_last_to_first")->Arg(1000)->Arg(100000);
BENCHMARK(baseMove)->Name("base:indexmap_move_last_to_first")->Arg(1000)->Arg(100000);
BENCHMARK(kivScroll)->Name("kiv:dataview_scroll_page");
BENCHMARK(baseScroll)->Name("base:dataview_scroll_page");
