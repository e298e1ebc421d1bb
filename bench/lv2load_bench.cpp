// The first plug-in a program hosts, with Debian's LV2 packages installed:
// a fresh process (forked before anything is hosted) makes the plug-in
// wrapper of one LV2 plug-in, which checks every bundle of the LV2 folders
// and sets up the formats, against lv2ls reading the same folders'
// manifests and listing every plug-in's URI in a process of its own.

#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char *const kBundle = "/usr/lib/lv2/mda.lv2";
const char *const kUri = "http://drobilla.net/plugins/mda/Overdrive";

// Runs the function in a forked child and waits for it; false when the
// child did not end well.
template <typename F> bool in_child(F &&f)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        _exit(f() ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void kivFirstLV2Plugin(benchmark::State &state)
{
    short folder = 0;
    if (!std::filesystem::exists(kBundle) ||
        path_fromnativefolder(std::filesystem::path(kBundle).parent_path().c_str(), &folder)) {
        state.SkipWithError("mda-lv2 is not installed");
        return;
    }
    for (auto _ : state) {
        const bool ok = in_child([&] {
            object *w =
                (object *)object_new(_sym_nobox, gensym("jpluginwrapper"), gensym("LV2"), "mda.lv2",
                                     (void *)(intptr_t)folder, nullptr, kUri, nullptr);
            return w != nullptr;
        });
        if (!ok) {
            state.SkipWithError("the plug-in did not load");
            return;
        }
    }
}

void baseLv2ls(benchmark::State &state)
{
    for (auto _ : state) {
        const bool ok = in_child([] {
            execl("/usr/bin/lv2ls", "lv2ls", (char *)nullptr);
            return false;
        });
        if (!ok) {
            state.SkipWithError("lv2ls (lilv-utils) is not installed");
            return;
        }
    }
}

}  // namespace

BENCHMARK(kivFirstLV2Plugin)->Name("kiv:lv2_first_plugin")->Unit(benchmark::kMillisecond);
BENCHMARK(baseLv2ls)->Name("base:lv2_first_plugin")->Unit(benchmark::kMillisecond);
