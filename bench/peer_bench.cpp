// The message path against a peer program: the same graphs of boxes and
// cords built as a Kiv patcher and as a patch of the peer (Pd, from Debian's
// puredata-core, run as a program and never linked), each run headless from
// load to quit. A case's figure is the median wall time of its runs net of
// the same program's run of the same graph left idle, so start-up and
// loading cancel out (the load is reported apart, net of an empty patcher).
// Skipped when the peer is not installed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 7;
const char *const kPeer = "/usr/bin/pd";

// One graph written for either program: boxes are numbered in the order
// they are added, cords join an outlet of one to an inlet of another.
struct Graph {
    struct Box {
        bool message;
        std::string text;
    };
    struct Cord {
        int from, outlet, to, inlet;
    };
    std::vector<Box> boxes;
    std::vector<Cord> cords;

    int object(const std::string &text)
    {
        boxes.push_back({false, text});
        return (int)boxes.size() - 1;
    }
    int message(const std::string &text)
    {
        boxes.push_back({true, text});
        return (int)boxes.size() - 1;
    }
    void connect(int from, int outlet, int to, int inlet = 0)
    {
        cords.push_back({from, outlet, to, inlet});
    }
};

// Every graph starts with a loadbang whose trigger runs the work (right
// outlet) and then asks the program to quit (left outlet); the builder gets
// the box that starts the work. An idle graph is the same graph with its
// work started from a trigger nothing reaches: it loads, and quits at once.
Graph framed(const std::function<void(Graph &, int start)> &build, bool peer, bool run)
{
    Graph g;
    int load = g.object("loadbang");
    int order = g.object("t b b");
    int idle = g.object("t b b");
    int quit = g.message(peer ? "; pd quit" : "; kiv quit");
    g.connect(load, 0, order);
    g.connect(order, 0, quit);
    build(g, run ? order : idle);
    return g;
}

std::string escaped(const std::string &text, bool peer)
{
    std::string out;
    for (char c : text) {
        if (peer && (c == ';' || c == ',' || c == '$'))
            out += '\\';
        if (!peer && (c == '"' || c == '\\'))
            out += '\\';
        out += c;
    }
    return out;
}

std::string peerText(const Graph &g)
{
    std::string out = "#N canvas 0 0 400 300 10;\n";
    for (const Graph::Box &b : g.boxes)
        out +=
            std::string(b.message ? "#X msg" : "#X obj") + " 0 0 " + escaped(b.text, true) + ";\n";
    for (const Graph::Cord &c : g.cords)
        out += "#X connect " + std::to_string(c.from) + " " + std::to_string(c.outlet) + " " +
               std::to_string(c.to) + " " + std::to_string(c.inlet) + ";\n";
    return out;
}

std::string kivText(const Graph &g)
{
    std::string out = "{\"patcher\": {\"boxes\": [";
    for (size_t k = 0; k < g.boxes.size(); ++k)
        out += std::string(k ? ", " : "") + "{\"box\": {\"kivclass\": \"" +
               (g.boxes[k].message ? "message" : "newobj") + "\", \"id\": \"b" + std::to_string(k) +
               "\", \"text\": \"" + escaped(g.boxes[k].text, false) +
               "\", \"patching_rect\": [0.0, 0.0, 50.0, 22.0]}}";
    out += "], \"lines\": [";
    for (size_t k = 0; k < g.cords.size(); ++k) {
        const Graph::Cord &c = g.cords[k];
        out += std::string(k ? ", " : "") + "{\"patchline\": {\"source\": [\"b" +
               std::to_string(c.from) + "\", " + std::to_string(c.outlet) +
               "], \"destination\": [\"b" + std::to_string(c.to) + "\", " +
               std::to_string(c.inlet) + "]}}";
    }
    return out + "]}}";
}

// A tree of "t b b b" boxes, levels deep, whose leaves all reach the target:
// 3^levels bangs for one bang in at the root.
void bangTree(Graph &g, int from, int outlet, int levels, int target)
{
    if (levels == 0) {
        g.connect(from, outlet, target);
        return;
    }
    int t = g.object("t b b b");
    g.connect(from, outlet, t);
    for (int k = 0; k < 3; ++k)
        bangTree(g, t, k, levels - 1, target);
}

// 6,561 bangs into the target for one bang at the start: a message box of
// 81 bangs into a four-level tree of "t b b b" (few boxes, so loading the
// driver costs little on either side).
void drive(Graph &g, int start, int target)
{
    std::string bangs = "bang";
    for (int k = 1; k < 81; ++k)
        bangs += " , bang";
    int burst = g.message(bangs);
    g.connect(start, 1, burst);
    bangTree(g, burst, 0, 4, target);
}

// A chain of n "+ 1" boxes starting at the returned box.
int addChain(Graph &g, int n)
{
    int first = g.object("+ 1");
    int last = first;
    for (int k = 1; k < n; ++k) {
        int next = g.object("+ 1");
        g.connect(last, 0, next);
        last = next;
    }
    return first;
}

struct Case {
    const char *name;
    std::function<void(Graph &, int start)> build;
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"empty", [](Graph &, int) {}},
        // Each case's work is started 6,561 times (drive). A chain of 1,000
        // "+ 1" boxes.
        {"add_chain_1000", [](Graph &g, int start) { drive(g, start, addChain(g, 1000)); }},
        // A six-level trigger tree (729 leaves into one "+ 1"), driven.
        {"trigger_tree_729",
         [](Graph &g, int start) {
             int root = g.object("t b");
             bangTree(g, root, 0, 6, addChain(g, 1));
             drive(g, start, root);
         }},
        // One "s" to 100 "r", each feeding a "+ 1".
        {"send_to_100_receives",
         [](Graph &g, int start) {
             int value = g.message("1");
             int s = g.object("s peer_bench_x");
             g.connect(value, 0, s);
             for (int k = 0; k < 100; ++k)
                 g.connect(g.object("r peer_bench_x"), 0, g.object("+ 1"));
             drive(g, start, value);
         }},
        // Hops over 5,000 boxes: a trigger of ten bang outlets, each
        // starting a chain of 500 "+ 1" (the peer's stack takes no chain
        // much longer), driven.
        {"hops_over_5000",
         [](Graph &g, int start) {
             int fan = g.object("t b b b b b b b b b b");
             for (int k = 0; k < 10; ++k)
                 g.connect(fan, k, addChain(g, 500));
             drive(g, start, fan);
         }},
        // Patchers of 1,000 and 10,000 "+ 1" boxes in a chain, only loaded:
        // their load time and the memory they hold.
        {"load_chain_1000", [](Graph &g, int) { addChain(g, 1000); }},
        {"load_chain_10000", [](Graph &g, int) { addChain(g, 10000); }},
        // 100 stages of a message box "$1 $1" into unpack into pack.
        {"message_unpack_pack_100",
         [](Graph &g, int start) {
             int first = g.message("1");
             int last = first;
             for (int k = 0; k < 100; ++k) {
                 int m = g.message("$1 $1");
                 int u = g.object("unpack 0 0");
                 int p = g.object("pack 0 0");
                 g.connect(last, 0, m);
                 g.connect(m, 0, u);
                 g.connect(u, 1, p, 1);
                 g.connect(u, 0, p, 0);
                 last = p;
             }
             drive(g, start, first);
         }},
    };
    return all;
}

std::string tmpPath(const std::string &name)
{
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

std::string kivProgram()
{
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? (size_t)n : 0);
    return path.substr(0, path.rfind("/bench/")) + "/bin/kiv";
}

// The wall time of one run in milliseconds, or a negative value on failure;
// *peak_kb gets the run's peak resident memory.
double runOnce(const std::vector<std::string> &argv, long *peak_kb)
{
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1.0;
    *peak_kb = usage.ru_maxrss;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median run of the case's graph written for one program, and the
// median of the runs' peak memory in kilobytes.
double medianRun(const Case &c, bool peer, bool run, double *peak_kb = nullptr)
{
    std::string file = tmpPath(std::string("peer_bench_") + c.name + (run ? "" : "_idle") +
                               (peer ? ".pd" : ".kivpat"));
    Graph g = framed(c.build, peer, run);
    std::ofstream(file) << (peer ? peerText(g) : kivText(g));
    std::vector<std::string> argv =
        peer ? std::vector<std::string>{kPeer, "-nogui", "-noaudio", "-nomidi", "-batch", file}
             : std::vector<std::string>{kivProgram(), "--headless", file};
    std::vector<double> times, peaks;
    for (int k = 0; k < kRuns; ++k) {
        long kb = 0;
        double ms = runOnce(argv, &kb);
        if (ms < 0)
            return -1.0;
        times.push_back(ms);
        peaks.push_back((double)kb);
    }
    if (peak_kb)
        *peak_kb = median(peaks);
    return median(times);
}

void measure(benchmark::State &state, const Case &c, bool peer)
{
    if (peer && access(kPeer, X_OK) != 0) {
        state.SkipWithError("the peer program is not installed");
        return;
    }
    double empty = 0, idle = 0, whole = 0, empty_kb = 0, idle_kb = 0;
    for (auto _ : state) {
        empty = medianRun(cases()[0], peer, false, &empty_kb);
        idle = medianRun(c, peer, false, &idle_kb);
        whole = medianRun(c, peer, true);
        if (empty < 0 || idle < 0 || whole < 0) {
            state.SkipWithError("a run failed");
            return;
        }
    }
    // The messages' time (the run less the idle graph's) and the graph's
    // load (the idle graph less the empty one).
    state.counters["messages_ms"] = std::max(whole - idle, 0.0);
    state.counters["load_ms"] = std::max(idle - empty, 0.0);
    state.counters["startup_ms"] = empty;
    // Peak memory of the loaded graph, and what it adds to an empty patcher.
    state.counters["peak_MB"] = idle_kb / 1024.0;
    state.counters["graph_MB"] = std::max(idle_kb - empty_kb, 0.0) / 1024.0;
}

struct Registered {
    Registered()
    {
        for (const Case &c : cases()) {
            if (std::string(c.name) == "empty")
                continue;
            for (bool peer : {false, true})
                benchmark::RegisterBenchmark(
                    ((peer ? "base:peer_" : "kiv:peer_") + std::string(c.name)).c_str(),
                    [&c, peer](benchmark::State &s) { measure(s, c, peer); })
                    ->Iterations(1)
                    ->UseRealTime();
        }
    }
} registered;

}  // namespace
