// Start-up to quit: the program run headless with a document that only asks
// it to quit, beside a plain program linked with the same libraries minus the
// kernel (bench/support/startup_base.cpp), and beside Pd (no GUI, sound or
// MIDI, told "pd quit" on its command line). Each side reports its wall time
// from exec to exit, its CPU time (user and system) and its peak resident
// memory. Against Pd the two programs run in turn, a hundred times each, and
// each side reports its medians, so a machine that slows down in the middle
// slows both alike. Kiv runs with a settled home (the settings and the file
// database of an earlier run on disk) and with a fresh, empty home every run,
// as a first start meets it.

#include <benchmark/benchmark.h>

#include <algorithm>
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

std::vector<std::string> peerArgs()
{
    return {kPeer, "-nrt", "-nogui", "-nosound", "-nomidi", "-send", "pd quit"};
}

void kivStartupToQuit(benchmark::State &state) { measure(state, kivArgs(), Home::inherited); }
void baseStartupToQuit(benchmark::State &state)
{
    measure(state, {sibling("/bench/startup_base")}, Home::inherited);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The medians of one side's runs.
struct Side {
    double wall_ms = 0, cpu_ms = 0, peak_kb = 0;
    bool ok = false;
};

// Kiv and Pd run in turn, kRounds times each; the Kiv side's benchmark runs
// them all and the Pd side's reports what its runs gave there. A run takes
// two or three milliseconds and a few tenths of one either way from run to
// run; twenty rounds left the ratio of the medians a few hundredths apart
// from one bench run to the next, this many hold it to about one.
constexpr int kRounds = 100;

std::pair<Side, Side> alternate(Home kind)
{
    namespace fs = std::filesystem;
    std::string home = tmpFolder() + "/startup_bench_home" + (kind == Home::fresh ? "_fresh" : "");
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::create_directories(home, ec);
    Run warm;
    std::pair<Side, Side> out;
    if (access(kPeer, X_OK) != 0 || (kind == Home::settled && !runOnce(kivArgs(), home, &warm)))
        return out;
    std::vector<double> kw, kc, pw, pc;
    double kpeak = 0, ppeak = 0;
    for (int i = 0; i < kRounds; ++i) {
        if (kind == Home::fresh) {
            fs::remove_all(home, ec);
            fs::create_directories(home, ec);
        }
        Run k, p;
        if (!runOnce(kivArgs(), home, &k) || !runOnce(peerArgs(), home, &p))
            return out;
        kw.push_back(k.wall_ms);
        kc.push_back(k.cpu_ms);
        pw.push_back(p.wall_ms);
        pc.push_back(p.cpu_ms);
        kpeak = std::max(kpeak, k.peak_kb);
        ppeak = std::max(ppeak, p.peak_kb);
    }
    out.first = {median(kw), median(kc), kpeak, true};
    out.second = {median(pw), median(pc), ppeak, true};
    return out;
}

std::pair<Side, Side> &results(Home kind)
{
    static std::pair<Side, Side> settled, fresh;
    static bool have_settled = false, have_fresh = false;
    bool &have = kind == Home::fresh ? have_fresh : have_settled;
    std::pair<Side, Side> &r = kind == Home::fresh ? fresh : settled;
    if (!have) {
        r = alternate(kind);
        have = true;
    }
    return r;
}

void report(benchmark::State &state, const Side &side)
{
    if (!side.ok) {
        state.SkipWithError(access(kPeer, X_OK) != 0 ? "Pd is not installed" : "a program failed");
        return;
    }
    for (auto _ : state) {
    }
    state.counters["startup_ms"] = side.wall_ms;
    state.counters["cpu_ms"] = side.cpu_ms;
    state.counters["peak_kB"] = side.peak_kb;
}

void kivSettledHome(benchmark::State &state) { report(state, results(Home::settled).first); }
void peerSettledHome(benchmark::State &state) { report(state, results(Home::settled).second); }
void kivFreshHome(benchmark::State &state) { report(state, results(Home::fresh).first); }
void peerFreshHome(benchmark::State &state) { report(state, results(Home::fresh).second); }

}  // namespace

BENCHMARK(kivStartupToQuit)->Name("kiv:startup_to_quit_headless")->Iterations(20)->UseRealTime();
BENCHMARK(baseStartupToQuit)->Name("base:startup_to_quit_headless")->Iterations(20)->UseRealTime();
// Against Pd: medians of alternating runs, so bench/run pairs them.
BENCHMARK(kivSettledHome)->Name("kiv:peer_startup_settled_home")->Iterations(1);
BENCHMARK(peerSettledHome)->Name("base:peer_startup_settled_home")->Iterations(1);
BENCHMARK(kivFreshHome)->Name("kiv:peer_startup_fresh_home")->Iterations(1);
BENCHMARK(peerFreshHome)->Name("base:peer_startup_fresh_home")->Iterations(1);
