// A page script's message to its box and back, on the web engine (needs a
// display: run under xvfb-run). The box calls the page's function "ping",
// which answers through the bridge's outlet call, against the same engine
// hop without the bridge: a script that posts the outlet call's message
// itself. Counters: the median round trip (ms) and the page's dirty
// rectangles.

#include "jpatcherlib/web/webpage.h"

#include "kiv/class.h"
#include "kiv/fileops.h"
#include "kiv/object.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Box {
    object ob;
    long arrived;
};

void box_v8_outlet(Box *x, long, atom *) { x->arrived += 1; }

Box *make_box()
{
    static kivclass *c = [] {
        kivclass *k = class_new("web_bench_box", nullptr, nullptr, sizeof(Box), nullptr, 0);
        class_addmethod(k, (method)(void (*)(void))box_v8_outlet, "v8_outlet", ATOM_CANT, 0);
        return k;
    }();
    Box *x = (Box *)object_alloc(c);
    x->arrived = 0;
    return x;
}

// A loaded page with "ping" defined, or null without an engine.
std::unique_ptr<WebPage> ready_page(Box *box)
{
    auto page = WebPage::create(&box->ob, nullptr, 320, 240);
    if (!page)
        return nullptr;
    char folder[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", folder, 0);
    const std::string file = std::string(folder) + "/web_bench.html";
    std::ofstream(file) << "<html><head><title>ready</title></head><body><script>"
                           "function ping(n) { kiv.outlet(n); }</script></body></html>";
    page->load("file://" + file);
    for (int i = 0; i < 5000 && page->title() != "ready"; ++i)
        WebPage::pump(2);
    return page->title() == "ready" ? std::move(page) : nullptr;
}

template <typename Send> void round_trips(benchmark::State &state, Send send)
{
    Box *box = make_box();
    auto page = ready_page(box);
    if (!page) {
        state.SkipWithError("no web engine (a display is needed)");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        const long before = box->arrived;
        const auto start = std::chrono::steady_clock::now();
        send(*page, (long)ms.size());
        while (box->arrived == before)
            WebPage::pump(0);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["dirty_rects"] = (double)page->dirtyRectangles();
    page.reset();
    object_free(box);
}

void kiv_bridge_roundtrip(benchmark::State &state)
{
    round_trips(state, [](WebPage &page, long n) {
        atom a;
        atom_setlong(&a, n);
        page.callFunction(n, "ping", 1, &a);
    });
}

void base_bridge_roundtrip(benchmark::State &state)
{
    round_trips(state, [](WebPage &page, long n) {
        page.evaluate(
            "window.webkit.messageHandlers.kiv.postMessage('{\"name\":\"kiv_outlet_call\","
            "\"args\":[" +
            std::to_string(n) + "]}')");
    });
}

}  // namespace

BENCHMARK(kiv_bridge_roundtrip)->Name("kiv:bridge_roundtrip")->Iterations(300);
BENCHMARK(base_bridge_roundtrip)->Name("base:bridge_roundtrip")->Iterations(300);
