// Start-up to quit: the program run headless with a document that only asks
// it to quit, beside a plain program linked with the same libraries minus the
// kernel (bench/support/startup_base.cpp). Each side reports its wall time
// from exec to exit and its peak resident memory.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string sibling(const char *relative)
{
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? (size_t)n : 0);
    return path.substr(0, path.rfind("/bench/")) + relative;
}

std::string quitDocument()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/startup_bench_quit.txt";
    std::ofstream(path) << "kiv quit;\n";
    return path;
}

// Runs the program with its output discarded; the wall time and the child's
// peak resident set, or false when it did not end well.
bool runOnce(const std::vector<std::string> &argv, double *ms, double *peak_kb)
{
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return false;
    *ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    *peak_kb = (double)usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void measure(benchmark::State &state, const std::vector<std::string> &argv)
{
    double total_ms = 0, peak = 0;
    long runs = 0;
    for (auto _ : state) {
        double ms = 0, kb = 0;
        if (!runOnce(argv, &ms, &kb)) {
            state.SkipWithError("the program failed");
            return;
        }
        total_ms += ms;
        peak = kb > peak ? kb : peak;
        ++runs;
    }
    state.counters["startup_ms"] = runs ? total_ms / (double)runs : 0.0;
    state.counters["peak_kB"] = peak;
}

void kivStartupToQuit(benchmark::State &state)
{
    measure(state, {sibling("/bin/kiv"), "--headless", quitDocument()});
}

void baseStartupToQuit(benchmark::State &state)
{
    measure(state, {sibling("/bench/startup_base")});
}

}  // namespace

BENCHMARK(kivStartupToQuit)->Name("kiv:startup_to_quit_headless")->Iterations(20)->UseRealTime();
BENCHMARK(baseStartupToQuit)->Name("base:startup_to_quit_headless")->Iterations(20)->UseRealTime();
