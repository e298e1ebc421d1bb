// 64-sample stereo blocks through the plug-in wrapper's "perform" (by
// object_method, as the audio extension calls it, with empty MIDI queues)
// against the same toolkit instance's processBlock called directly, on the
// gain plug-in built beside the tests: the figure is what the wrapper adds to
// a block.

#include "../tests/probes/probes.h"

#include "kiv/commonsyms.h"
#include "kiv/lockfreequeue.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

constexpr long kBlock = 64;

struct Plugin {
    object *wrapper = nullptr;
    std::vector<float> left = std::vector<float>(kBlock, 0.5f);
    std::vector<float> right = std::vector<float>(kBlock, -0.5f);
    float *channels[2] = {left.data(), right.data()};
    // The extension's MIDI queues, empty throughout: "perform" reads one and
    // writes the other on every block.
    t_lockfreequeue *in = lockfreequeue_new(64, 4);
    t_lockfreequeue *out = lockfreequeue_new(64, 4);

    Plugin()
    {
        std::filesystem::path file(KIV_TEST_VST3_PLUGIN);
        short folder = 0;
        if (path_fromnativefolder(file.parent_path().c_str(), &folder) != 0)
            return;
        wrapper = (object *)object_new(_sym_nobox, gensym("jpluginwrapper"), gensym("VST3"),
                                       file.filename().c_str(), (void *)(intptr_t)folder, nullptr,
                                       "", nullptr);
        if (wrapper)
            object_method(wrapper, gensym("setsamplerateandvectorsize"), (void *)44100,
                          (void *)kBlock);
    }
    ~Plugin()
    {
        if (wrapper)
            object_free(wrapper);
        for (t_lockfreequeue *q : {in, out}) {
            lockfreequeue_free(q);
            sysmem_freeptr(q);
        }
    }
};

void kivPerform(benchmark::State &state)
{
    Plugin p;
    if (!p.wrapper) {
        state.SkipWithError("the gain plug-in did not load");
        return;
    }
    symbol *perform = gensym("perform");
    for (auto _ : state) {
        object_method(p.wrapper, perform, p.channels, (void *)2, (void *)kBlock, p.in, p.out);
        benchmark::DoNotOptimize(p.left[3]);
    }
}

// The same call with the method looked up once, as an audio loop that keeps
// the function of "perform" would make it: the wrapper's own share alone.
void kivPerformCached(benchmark::State &state)
{
    Plugin p;
    if (!p.wrapper) {
        state.SkipWithError("the gain plug-in did not load");
        return;
    }
    using Perform = void (*)(object *, float **, long, long, t_lockfreequeue *, t_lockfreequeue *);
    method m = object_getmethod(p.wrapper, gensym("perform"));
    auto perform = reinterpret_cast<Perform>(reinterpret_cast<void (*)(void)>(m));
    for (auto _ : state) {
        perform(p.wrapper, p.channels, 2, kBlock, p.in, p.out);
        benchmark::DoNotOptimize(p.left[3]);
    }
}

void baseProcessBlock(benchmark::State &state)
{
    Plugin p;
    if (!p.wrapper) {
        state.SkipWithError("the gain plug-in did not load");
        return;
    }
    for (auto _ : state) {
        jpluginwrapper_processprobe(p.wrapper, p.channels, 2, kBlock);
        benchmark::DoNotOptimize(p.left[3]);
    }
}

}  // namespace

BENCHMARK(kivPerform)->Name("kiv:pluginwrapper_perform64");
BENCHMARK(baseProcessBlock)->Name("base:pluginwrapper_perform64");
BENCHMARK(kivPerformCached)->Name("kiv:pluginwrapper_perform64_cached");
BENCHMARK(baseProcessBlock)->Name("base:pluginwrapper_perform64_cached");
