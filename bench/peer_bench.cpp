// The message path against a peer program: the same graphs of boxes and
// cords built as a Kiv patcher and as a patch of the peer (Pd, from Debian's
// puredata-core, run as a program and never linked), each run headless from
// load to quit. A case's figure is the median, over rounds in which the two
// programs run in turn, of a round's run of the work net of the same
// program's run of the same graph left idle, so start-up and loading cancel
// out (the load is reported apart, net of an empty patcher).
// A case may name probes: boxes holding the last values its messages left,
// printed before the program quits, so a run that did less work (or other
// work) than the case says fails instead of looking fast. Skipped when the
// peer is not installed.

#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Rounds per median. A figure is a difference of two whole runs. A load of
// tens of milliseconds holds still over kRounds; the work of a message case
// can be one millisecond against runs of six, whose start-up jitter (a few
// tenths of a millisecond either way) is in every difference, so a case that
// runs messages takes kMessageRounds for its median to hold still from one
// bench run to the next.
constexpr int kRounds = 21, kMessageRounds = 101;
// The client chain: 1,000 ints sent down 500 objects, in rounds of a
// millisecond or less: this many span most of a second, so a load that
// passes over the machine for a moment cannot move their median.
constexpr int kClientChain = 500, kClientSends = 1000, kClientRounds = 1001;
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

// The probes of a case: boxes that output, on bang, a value the work left.
typedef std::vector<int> Probes;

// Every graph starts with a loadbang whose trigger runs the work (right
// outlet), then bangs the probes into "print check", then asks the program
// to quit (left outlet); the builder gets the box that starts the work and
// returns the probes. An idle graph is the same graph with its work started
// from a trigger nothing reaches: it loads, and quits at once.
Graph framed(const std::function<Probes(Graph &, int start)> &build, bool peer, bool run)
{
    Graph g;
    int load = g.object("loadbang");
    int order = g.object("t b b");
    int idle = g.object("t b b");
    int after = g.object("t b b");
    int quit = g.message(peer ? "; pd quit" : "; kiv quit");
    g.connect(load, 0, order);
    g.connect(order, 0, after);
    g.connect(after, 0, quit);
    Probes probes = build(g, run ? order : idle);
    if (!probes.empty()) {
        std::string bangs = "t";
        for (size_t k = 0; k < probes.size(); ++k)
            bangs += " b";
        int check = g.object(bangs);
        int print = g.object("print check");
        g.connect(after, 1, check);
        // A trigger fires right to left: the first probe prints first.
        for (size_t k = 0; k < probes.size(); ++k) {
            g.connect(check, (int)(probes.size() - 1 - k), probes[k]);
            g.connect(probes[k], 0, print);
        }
    }
    return g;
}

// A box keeping the last value into it for a probe: its cold inlet takes
// the value, a bang sends it.
int probe(Graph &g, int from, int outlet)
{
    int f = g.object("f");
    g.connect(from, outlet, f, 1);
    return f;
}

// A counter: each bang into `bang` sends the next count out of `value`,
// from 1 (the count comes out of a "+ 1", so each program sends the type it
// counts in).
struct Counter {
    int bang, value;
};
Counter counter(Graph &g)
{
    int f = g.object("f");
    int add = g.object("+ 1");
    g.connect(f, 0, add);
    g.connect(add, 0, f, 1);
    return {f, add};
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

// A chain of n boxes of the text starting at the returned box.
int chainOf(Graph &g, int n, const std::string &text)
{
    int first = g.object(text);
    int last = first;
    for (int k = 1; k < n; ++k) {
        int next = g.object(text);
        g.connect(last, 0, next);
        last = next;
    }
    return first;
}

// A chain of n "+ 1" boxes starting at the returned box.
int addChain(Graph &g, int n) { return chainOf(g, n, "+ 1"); }

struct Case {
    const char *name;
    std::function<Probes(Graph &, int start)> build;
    // The values "print check" writes after the work: one per probe.
    std::vector<double> expected;
    // A case that only loads its graph runs no work: its figures are the
    // idle graph's alone.
    bool load_only = false;
    // Rounds per median, when not the kind's own (kRounds for a load,
    // kMessageRounds for messages); a graph whose load takes the peer
    // minutes runs fewer.
    int runs = 0;

    int rounds() const { return runs ? runs : load_only ? kRounds : kMessageRounds; }
};

// A case without probes.
template <typename F> std::function<Probes(Graph &, int)> unchecked(F build)
{
    return [build](Graph &g, int start) {
        build(g, start);
        return Probes{};
    };
}

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"empty", unchecked([](Graph &, int) {}), {}},
        // Each case's work is started 6,561 times (drive). A chain of 1,000
        // "+ 1" boxes.
        {"add_chain_1000",
         unchecked([](Graph &g, int start) { drive(g, start, addChain(g, 1000)); }),
         {}},
        // A six-level trigger tree (729 leaves into one "+ 1"), driven.
        {"trigger_tree_729",
         unchecked([](Graph &g, int start) {
             int root = g.object("t b");
             bangTree(g, root, 0, 6, addChain(g, 1));
             drive(g, start, root);
         }),
         {}},
        // One "s" to 100 "r", each feeding a "+ 1". The values sent count
        // the sends; the first and the last receive made keep the last one,
        // plus 1.
        {"send_to_100_receives",
         [](Graph &g, int start) {
             Counter count = counter(g);
             int s = g.object("s peer_bench_x");
             g.connect(count.value, 0, s);
             Probes probes;
             for (int k = 0; k < 100; ++k) {
                 int add = g.object("+ 1");
                 g.connect(g.object("r peer_bench_x"), 0, add);
                 if (k == 0 || k == 99)
                     probes.push_back(probe(g, add, 0));
             }
             drive(g, start, count.bang);
             return probes;
         },
         {6562, 6562}},
        // Hops over 5,000 boxes: a trigger of ten bang outlets, each
        // starting a chain of 500 "+ 1" (the peer's stack takes no chain
        // much longer), driven.
        {"hops_over_5000",
         unchecked([](Graph &g, int start) {
             int fan = g.object("t b b b b b b b b b b");
             for (int k = 0; k < 10; ++k)
                 g.connect(fan, k, addChain(g, 500));
             drive(g, start, fan);
         }),
         {}},
        // A chain of 500 expressions adding 1, in floats and in integers,
        // driven.
        {"expr_chain_500",
         unchecked([](Graph &g, int start) { drive(g, start, chainOf(g, 500, "expr $f1 + 1")); }),
         {}},
        {"expr_int_chain_500",
         unchecked([](Graph &g, int start) { drive(g, start, chainOf(g, 500, "expr $i1 + 1")); }),
         {}},
        // Patchers of 1,000, 10,000 and 100,000 "+ 1" boxes in a chain, only
        // loaded: their load time and the memory they hold. The peer adds
        // each box and each cord by walking its list of boxes, so its load of
        // 100,000 takes minutes: that case runs one round.
        {"load_chain_1000", unchecked([](Graph &g, int) { addChain(g, 1000); }), {}, true},
        {"load_chain_10000", unchecked([](Graph &g, int) { addChain(g, 10000); }), {}, true},
        {"load_chain_100000", unchecked([](Graph &g, int) { addChain(g, 100000); }), {}, true, 1},
        // The peer's side of the client chain below: 1,000 numbers down a
        // chain of 500 "+ 0" (as many hops, in the peer's one number type),
        // sent by one message box of 1,000 numbers.
        {"client_chain_500",
         unchecked([](Graph &g, int start) {
             std::string ints = "0";
             for (int k = 1; k < kClientSends; ++k)
                 ints += " , 0";
             int burst = g.message(ints);
             g.connect(start, 1, burst);
             g.connect(burst, 0, chainOf(g, kClientChain, "+ 0"));
         }),
         {}},
        // 100 stages of a message box "$1 $1" into unpack into pack. The
        // values count the runs; the last pack's two elements are probed.
        {"message_unpack_pack_100",
         [](Graph &g, int start) {
             Counter count = counter(g);
             int last = count.value;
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
             int u = g.object("unpack 0 0");
             g.connect(last, 0, u);
             drive(g, start, count.bang);
             return Probes{probe(g, u, 0), probe(g, u, 1)};
         },
         {6561, 6561}},
    };
    return all;
}

// The bench's own folder, made once under $TMPDIR and removed at exit: the
// graphs' files and the home both programs run with. Kiv watches the folder
// of a document it opens, and the kernel's cost of a folder watch grows with
// the entries of the folder, so graphs in a shared, crowded $TMPDIR would
// add a cost of that folder (and its changes from run to run) to every run;
// and a run must not write into the home of whoever runs the bench.
const std::string &benchFolder()
{
    static const std::string folder = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp ? tmp : "/tmp") + "/peer_bench_XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data())) {
            std::perror("peer_bench: the bench's folder");
            std::exit(1);
        }
        std::string made(name.data());
        std::filesystem::create_directories(made + "/home");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(benchFolder(), ec);
        });
        return made;
    }();
    return folder;
}

std::string tmpPath(const std::string &name) { return benchFolder() + "/" + name; }

std::string benchHome() { return benchFolder() + "/home"; }

std::string kivProgram()
{
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? (size_t)n : 0);
    return path.substr(0, path.rfind("/bench/")) + "/bin/kiv";
}

// One run's figures: wall and CPU time (user and system) in milliseconds,
// peak resident memory in kilobytes.
struct RunFigures {
    double wall_ms, cpu_ms;
    long peak_kb;
};

// Runs the program once, its output going to the file named (or nowhere);
// false when it fails.
bool runOnce(const std::vector<std::string> &argv, const std::string &output, RunFigures *out)
{
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        const char *to = output.empty() ? "/dev/null" : output.c_str();
        if (!freopen(to, "w", stdout) || dup2(fileno(stdout), fileno(stderr)) < 0)
            _exit(126);
        setenv("HOME", benchHome().c_str(), 1);
        for (const char *xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            unsetenv(xdg);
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
        return false;
    out->wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    out->cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    out->peak_kb = usage.ru_maxrss;
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The values the probes' print wrote into the file, read as numbers: one
// program writes 6561 where the other writes 6561.000000.
std::vector<double> checkValues(const std::string &file)
{
    std::vector<double> values;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("check:", 0) == 0)
            values.push_back(std::strtod(line.c_str() + 6, nullptr));
    return values;
}

enum RunResult { RUN_OK, RUN_FAILED, RUN_WRONG };

// One of a case's graphs written for one program: the empty patcher, the
// case's graph left idle, or the graph running its work. The files are in
// the bench's own folder, so runs of the benchmark side by side keep apart.
struct Subject {
    std::vector<std::string> argv;
    std::string file, output;  // output: where the first run's probes go, or none

    Subject(const Case &c, bool peer, bool run)
    {
        std::string stem = tmpPath(std::string(c.name) + (run ? "" : "_idle"));
        file = stem + (peer ? ".pd" : ".kivpat");
        if (run && !c.expected.empty())
            output = stem + ".out";
        Graph g = framed(c.build, peer, run);
        std::ofstream(file) << (peer ? peerText(g) : kivText(g));
        argv =
            peer ? std::vector<std::string>{kPeer, "-nogui", "-noaudio", "-nomidi", "-batch", file}
                 : std::vector<std::string>{kivProgram(), "--headless", file};
    }
    ~Subject()
    {
        std::remove(file.c_str());
        if (!output.empty())
            std::remove(output.c_str());
    }
    Subject(const Subject &) = delete;
    Subject &operator=(const Subject &) = delete;

    // A run; the first of a run of the work prints its probes, which must
    // print what the case expects.
    RunResult run(const Case &c, bool first, RunFigures *f) const
    {
        if (!runOnce(argv, first ? output : "", f))
            return RUN_FAILED;
        if (first && !output.empty() && checkValues(output) != c.expected)
            return RUN_WRONG;
        return RUN_OK;
    }
};

// One program's figures for a case: the medians, over the rounds, of each
// round's messages (its run of the work less its idle run) and load (its
// idle run less its empty one), and the median start-up and peak memory.
struct Side {
    RunResult result = RUN_FAILED;
    double messages_ms = 0, messages_cpu_ms = 0, load_ms = 0, startup_ms = 0;
    double peak_kb = 0, graph_kb = 0;
};

// The figures of both programs for a case.
struct Pair {
    Side kiv, peer;
};

Side &side_of(Pair &p, bool peer) { return peer ? p.peer : p.kiv; }
const Side &side_of(const Pair &p, bool peer) { return peer ? p.peer : p.kiv; }

// Measures a case. The programs run in turn, round after round, and each
// round's differences are taken between runs made moments apart, so a
// machine that slows down (other work starts, the clock steps down) slows
// both programs and both runs of a difference alike, where medians of one
// program's runs taken before the other's would keep the change in the
// ratio. The peer's runs are left out when it is not installed.
Pair alternate(const Case &c)
{
    Pair out;
    bool have_peer = access(kPeer, X_OK) == 0;
    std::vector<bool> programs =
        have_peer ? std::vector<bool>{false, true} : std::vector<bool>{false};
    struct Runs {
        std::vector<double> messages, messages_cpu, load, startup, peak, graph;
    };
    Runs runs[2];
    for (bool peer : programs)
        side_of(out, peer).result = RUN_OK;
    // Per program: the empty patcher, the idle graph and, unless the case
    // only loads, the graph running its work.
    std::vector<std::unique_ptr<Subject>> subjects;
    for (bool peer : programs) {
        subjects.push_back(std::make_unique<Subject>(cases()[0], peer, false));
        subjects.push_back(std::make_unique<Subject>(c, peer, false));
        subjects.push_back(c.load_only ? nullptr : std::make_unique<Subject>(c, peer, true));
    }
    // A run first, unmeasured, so every measured run meets a home that an
    // earlier run settled, as a user's does.
    for (size_t at = 0; at < programs.size(); ++at) {
        RunFigures warm;
        subjects[at * 3]->run(cases()[0], false, &warm);
    }
    for (int round = 0; round < c.rounds(); ++round) {
        // Each round starts with the other program, so neither always runs
        // just after the other's longest run.
        for (size_t n = 0; n < programs.size(); ++n) {
            size_t at = (n + (size_t)round) % programs.size();
            bool peer = programs[at];
            Side &s = side_of(out, peer);
            if (s.result != RUN_OK)
                continue;
            RunFigures empty, idle, whole;
            const std::unique_ptr<Subject> *mine = &subjects[at * 3];
            RunResult r = mine[0]->run(cases()[0], false, &empty);
            if (r == RUN_OK)
                r = mine[1]->run(c, false, &idle);
            if (r == RUN_OK && !c.load_only)
                r = mine[2]->run(c, round == 0, &whole);
            if (r != RUN_OK) {
                s.result = r;
                continue;
            }
            Runs &m = runs[peer ? 1 : 0];
            if (!c.load_only) {
                m.messages.push_back(std::max(whole.wall_ms - idle.wall_ms, 0.0));
                m.messages_cpu.push_back(std::max(whole.cpu_ms - idle.cpu_ms, 0.0));
            }
            m.load.push_back(std::max(idle.wall_ms - empty.wall_ms, 0.0));
            m.startup.push_back(empty.wall_ms);
            m.peak.push_back((double)idle.peak_kb);
            m.graph.push_back(std::max((double)(idle.peak_kb - empty.peak_kb), 0.0));
        }
    }
    for (bool peer : programs) {
        Side &s = side_of(out, peer);
        const Runs &m = runs[peer ? 1 : 0];
        if (s.result != RUN_OK)
            continue;
        if (!c.load_only) {
            s.messages_ms = median(m.messages);
            s.messages_cpu_ms = median(m.messages_cpu);
        }
        s.load_ms = median(m.load);
        s.startup_ms = median(m.startup);
        s.peak_kb = median(m.peak);
        s.graph_kb = median(m.graph);
    }
    return out;
}

// A case measured once; both programs' benchmarks report from it.
const Pair &results(const Case &c)
{
    static std::map<const Case *, Pair> measured;
    auto it = measured.find(&c);
    if (it == measured.end())
        it = measured.emplace(&c, alternate(c)).first;
    return it->second;
}

void measure(benchmark::State &state, const Case &c, bool peer)
{
    if (peer && access(kPeer, X_OK) != 0) {
        state.SkipWithError("the peer program is not installed");
        return;
    }
    Side s;
    for (auto _ : state)
        s = side_of(results(c), peer);
    if (s.result == RUN_FAILED) {
        state.SkipWithError("a run failed");
        return;
    }
    if (s.result == RUN_WRONG) {
        state.SkipWithError("a run's probes printed other values than the case's");
        return;
    }
    // The messages' time, also as CPU time, which a loaded machine disturbs
    // less, and the graph's load.
    if (!c.load_only) {
        state.counters["messages_ms"] = s.messages_ms;
        state.counters["messages_cpu_ms"] = s.messages_cpu_ms;
    }
    state.counters["load_ms"] = s.load_ms;
    state.counters["startup_ms"] = s.startup_ms;
    // Peak memory of the loaded graph, and what it adds to an empty patcher.
    state.counters["peak_MB"] = s.peak_kb / 1024.0;
    state.counters["graph_MB"] = s.graph_kb / 1024.0;
}

// ---- The client chain, Kiv's side ----
// An outside client's class made through the published API as its external
// would make it (its "int" method keeps the number and sends it on plus 0),
// 500 instances joined outlet to inlet, and 1,000 ints sent in at the first:
// made in this process, where the peer's side runs its own program. The
// figures are medians over kClientRounds rounds of the 1,000 sends, wall
// and CPU.

struct client_hop {
    object ob;
    void *out;
    int64_t last;
};

kivclass *s_client_class;

void client_hop_int(client_hop *x, int64_t n)
{
    x->last = n;
    outlet_int((outlet *)x->out, n + 0);
}

void *client_hop_new(void)
{
    client_hop *x = (client_hop *)object_alloc(s_client_class);
    if (x) {
        x->out = outlet_new(x, "int");
        x->last = -1;
    }
    return x;
}

symbol *client_class_name()
{
    static symbol *name = [] {
        s_client_class = class_new("peer_bench_hop", (method)(void (*)(void))client_hop_new,
                                   nullptr, sizeof(client_hop), nullptr, 0);
        class_addmethod(s_client_class, (method)(void (*)(void))client_hop_int, "int", ATOM_LONG,
                        0);
        class_register(gensym("box"), s_client_class);
        return gensym("peer_bench_hop");
    }();
    return name;
}

double thread_cpu_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// False when the chain's last object did not get the last int sent.
bool clientChain(Side *out)
{
    symbol *name = client_class_name();
    std::vector<client_hop *> chain;
    for (int k = 0; k < kClientChain; ++k)
        chain.push_back((client_hop *)object_new_typed(gensym("box"), name, 0, nullptr));
    client_hop *driver = (client_hop *)object_new_typed(gensym("box"), name, 0, nullptr);
    bool made = driver != nullptr;
    for (client_hop *x : chain)
        made = made && x != nullptr;
    bool ok = made;
    if (made) {
        outlet_add((outlet *)driver->out, chain[0]);
        for (int k = 0; k + 1 < kClientChain; ++k)
            outlet_add((outlet *)chain[k]->out, chain[k + 1]);
        std::vector<double> wall, cpu;
        // One round more than measured, first, warms the caches.
        for (int round = 0; round <= kClientRounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            double cpu_start = thread_cpu_ms();
            for (int k = 0; k < kClientSends; ++k)
                outlet_int((outlet *)driver->out, k);
            double cpu_ms = thread_cpu_ms() - cpu_start;
            double wall_ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            ok = ok && chain.back()->last == kClientSends - 1;
            if (round > 0) {
                wall.push_back(wall_ms);
                cpu.push_back(cpu_ms);
            }
        }
        out->messages_ms = median(wall);
        out->messages_cpu_ms = median(cpu);
    }
    for (client_hop *x : chain)
        if (x)
            object_free(x);
    if (driver)
        object_free(driver);
    return ok;
}

void measureClientChain(benchmark::State &state)
{
    Side s;
    bool ok = false;
    for (auto _ : state)
        ok = clientChain(&s);
    if (!ok) {
        state.SkipWithError("the chain did not deliver");
        return;
    }
    state.counters["messages_ms"] = s.messages_ms;
    state.counters["messages_cpu_ms"] = s.messages_cpu_ms;
}

struct Registered {
    Registered()
    {
        for (const Case &c : cases()) {
            if (std::string(c.name) == "empty")
                continue;
            bool client = std::string(c.name) == "client_chain_500";
            if (client)
                benchmark::RegisterBenchmark("kiv:peer_client_chain_500", measureClientChain)
                    ->Iterations(1)
                    ->UseRealTime();
            for (bool peer : {false, true})
                if (!client || peer)
                    benchmark::RegisterBenchmark(
                        ((peer ? "base:peer_" : "kiv:peer_") + std::string(c.name)).c_str(),
                        [&c, peer](benchmark::State &s) { measure(s, c, peer); })
                        ->Iterations(1)
                        ->UseRealTime();
        }
    }
} registered;

}  // namespace
