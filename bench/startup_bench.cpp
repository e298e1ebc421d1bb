// Start-up to quit: the program run headless with a document that only asks
// it to quit, beside a plain program linked with the same libraries minus the
// kernel (bench/support/startup_base.cpp), and beside Pd (-nogui -batch, a
// patch whose loadbang sends "pd quit"). Each side reports its wall time from
// exec to exit, its CPU time (user and system) and its peak resident memory.
// Kiv runs twice: with a settled home (the settings of an earlier run on
// disk) and with a fresh, empty home every run, as a first start meets it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <filesystem>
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

const char *const kPeer = "/usr/bin/pd";

std::string tmpFolder()
{
    const char *tmp = std::getenv("TMPDIR");
    return tmp ? tmp : "/tmp";
}

std::string peerQuitPatch()
{
    std::string path = tmpFolder() + "/startup_bench_quit.pd";
    std::ofstream(path) << "#N canvas 0 0 300 200 12;\n"
                           "#X obj 10 10 loadbang;\n"
                           "#X msg 10 40 \\; pd quit;\n"
                           "#X connect 0 0 1 0;\n";
    return path;
}

struct Run {
    double wall_ms = 0, cpu_ms = 0, peak_kb = 0;
};

// Runs the program with its output discarded, with HOME set to `home` when
// one is given; false when it did not end well.
bool runOnce(const std::vector<std::string> &argv, const std::string &home, Run *run)
{
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        if (!home.empty()) {
            setenv("HOME", home.c_str(), 1);
            unsetenv("XDG_CONFIG_HOME");
        }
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
    auto ms = [](const timeval &t) { return (double)t.tv_sec * 1e3 + (double)t.tv_usec / 1e3; };
    run->wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run->cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
    run->peak_kb = (double)usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

enum class Home { inherited, settled, fresh };

// Runs the program once per iteration; the counters are the means of wall
// and CPU time and the largest peak. A fresh home is made empty before each
// run, outside the time measured.
void measure(benchmark::State &state, const std::vector<std::string> &argv, Home kind)
{
    namespace fs = std::filesystem;
    std::string home;
    if (kind != Home::inherited) {
        home = tmpFolder() + "/startup_bench_home" + (kind == Home::fresh ? "_fresh" : "");
        std::error_code ec;
        fs::remove_all(home, ec);
        fs::create_directories(home, ec);
        Run warm;
        if (kind == Home::settled && !runOnce(argv, home, &warm)) {
            state.SkipWithError("the program failed");
            return;
        }
    }
    double wall = 0, cpu = 0, peak = 0;
    long runs = 0;
    for (auto _ : state) {
        if (kind == Home::fresh) {
            state.PauseTiming();
            std::error_code ec;
            fs::remove_all(home, ec);
            fs::create_directories(home, ec);
            state.ResumeTiming();
        }
        Run run;
        if (!runOnce(argv, home, &run)) {
            state.SkipWithError("the program failed");
            return;
        }
        wall += run.wall_ms;
        cpu += run.cpu_ms;
        peak = run.peak_kb > peak ? run.peak_kb : peak;
        ++runs;
    }
    state.counters["startup_ms"] = runs ? wall / (double)runs : 0.0;
    state.counters["cpu_ms"] = runs ? cpu / (double)runs : 0.0;
    state.counters["peak_kB"] = peak;
}

std::vector<std::string> kivArgs() { return {sibling("/bin/kiv"), "--headless", quitDocument()}; }

void kivStartupToQuit(benchmark::State &state) { measure(state, kivArgs(), Home::inherited); }
void baseStartupToQuit(benchmark::State &state)
{
    measure(state, {sibling("/bench/startup_base")}, Home::inherited);
}

void kivSettledHome(benchmark::State &state) { measure(state, kivArgs(), Home::settled); }
void kivFreshHome(benchmark::State &state) { measure(state, kivArgs(), Home::fresh); }

void peerStartupToQuit(benchmark::State &state)
{
    if (access(kPeer, X_OK) != 0) {
        state.SkipWithError("Pd is not installed");
        return;
    }
    measure(state, {kPeer, "-nogui", "-noaudio", "-nomidi", "-batch", peerQuitPatch()},
            Home::settled);
}

}  // namespace

BENCHMARK(kivStartupToQuit)->Name("kiv:startup_to_quit_headless")->Iterations(20)->UseRealTime();
BENCHMARK(baseStartupToQuit)->Name("base:startup_to_quit_headless")->Iterations(20)->UseRealTime();
// Against Pd: each Kiv home beside the same Pd run, so bench/run pairs them.
BENCHMARK(kivSettledHome)->Name("kiv:peer_startup_settled_home")->Iterations(20)->UseRealTime();
BENCHMARK(peerStartupToQuit)->Name("base:peer_startup_settled_home")->Iterations(20)->UseRealTime();
BENCHMARK(kivFreshHome)->Name("kiv:peer_startup_fresh_home")->Iterations(20)->UseRealTime();
BENCHMARK(peerStartupToQuit)->Name("base:peer_startup_fresh_home")->Iterations(20)->UseRealTime();
