// MIDI input through the whole path against a plain ring: 100,000 note-on
// packets sent to a loopback output port, enqueued on the input port of the
// same name, taken from the MIDI system's ring by its poll and delivered to
// a "notein" whose pitch outlet feeds a sink; against the same packets
// written into and read from a mutex-guarded ring of the same size, each
// handed to a function pointer.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/sysmidi.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

constexpr long kPackets = 100000;
constexpr long kBurst = 1000;  // packets sent before each poll, well inside the ring

struct sink {
    object ob;
    int64_t total;
};

void sink_int(sink *x, int64_t n) { x->total += n; }

struct Path {
    t_sysmidiport *out = nullptr;
    object *notein = nullptr;
    sink *probe = nullptr;
};

Path &path()
{
    static Path p = [] {
        Path q;
        atom args[2];
        atom_setsym(args, gensym("bench"));
        atom_setsym(args + 1, gensym("loopback"));
        object_method_typed(sysmidi_getinstance(), gensym("createinport"), 2, args, nullptr);
        object_method_typed(sysmidi_getinstance(), gensym("createoutport"), 2, args, nullptr);
        q.out = sysmidi_nametoport(gensym("bench"), 0);
        q.notein = (object *)object_new_typed(gensym("box"), gensym("notein"), 1, args);
        kivclass *c = class_new("midi_bench_sink", nullptr, nullptr, sizeof(sink), nullptr, 0);
        class_addmethod(c, as_method(sink_int), "int", ATOM_LONG, 0);
        q.probe = (sink *)object_alloc(c);
        outlet_add(outlet_nth(q.notein, 0), q.probe);
        return q;
    }();
    return p;
}

void kivNotein(benchmark::State &state)
{
    Path &p = path();
    if (!p.out || !p.notein) {
        state.SkipWithError("no loopback driver");
        return;
    }
    for (auto _ : state) {
        for (long sent = 0; sent < kPackets; sent += kBurst) {
            for (long i = 0; i < kBurst; i++)
                sysmidi_sendbytes(p.out, 3, 0x90, i & 127, 100);
            sysmidi_poll(kBurst);
        }
        benchmark::DoNotOptimize(p.probe->total);
    }
    state.SetItemsProcessed(state.iterations() * kPackets);
}

// ---- Baseline: the same packets through a plain lock-protected ring ----

struct PlainRing {
    std::mutex lock;
    std::vector<char> bytes = std::vector<char>(SYSMIDI_RINGSIZE + SYSMIDI_RINGTAIL);
    long read = 0, write = 0;

    void put(void *port, const unsigned char *data, long size)
    {
        std::lock_guard<std::mutex> g(lock);
        char *at = bytes.data() + write;
        std::memcpy(at, &port, 8);
        at[8] = (char)0x80;
        int64_t n = size;
        std::memcpy(at + 9, &n, 8);
        std::memcpy(at + 17, data, (size_t)size);
        write += 17 + size;
        if (write >= SYSMIDI_RINGSIZE)
            write = 0;
    }
    bool take(void **port, unsigned char *data, long *size)
    {
        std::lock_guard<std::mutex> g(lock);
        if (read == write)
            return false;
        const char *at = bytes.data() + read;
        int64_t n;
        std::memcpy(port, at, 8);
        std::memcpy(&n, at + 9, 8);
        std::memcpy(data, at + 17, (size_t)n);
        *size = (long)n;
        read += 17 + n;
        if (read >= SYSMIDI_RINGSIZE)
            read = 0;
        return true;
    }
};

void base_sink(int64_t *total, long pitch) { *total += pitch; }

void baseRing(benchmark::State &state)
{
    PlainRing ring;
    void (*volatile deliver)(int64_t *, long) = base_sink;
    int64_t total = 0;
    for (auto _ : state) {
        for (long sent = 0; sent < kPackets; sent += kBurst) {
            for (long i = 0; i < kBurst; i++) {
                unsigned char note[3] = {0x90, (unsigned char)(i & 127), 100};
                ring.put(&ring, note, 3);
            }
            void *port;
            unsigned char data[SYSMIDI_MAXNOWPACKET];
            long size;
            while (ring.take(&port, data, &size))
                deliver(&total, data[1]);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kPackets);
}

}  // namespace

BENCHMARK(kivNotein)->Name("kiv:midi/loopback-notein")->Unit(benchmark::kMillisecond);
BENCHMARK(baseRing)->Name("base:midi/loopback-notein")->Unit(benchmark::kMillisecond);
