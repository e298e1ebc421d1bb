// Messages through outlets against plain C++ calls: a chain of 1,000 objects
// whose "int" method adds 0 and sends the result on (typed and untyped
// outlets, and the "+ 0" boxes of a patcher) against 1,000 structs calling
// each other through a function pointer; one hop through a proxy inlet against one indirect call and
// against a direct hop into the same owner; and one
// outlet fanned out to 16 receivers against a loop over 16 function pointers;
// and making many cords from one outlet against making them from several.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

constexpr long kChain = 1000;
constexpr long kFan = 16;

// ---- Kernel side ----

struct hop {
    object ob;
    outlet *out;
    int64_t last;
};

void hop_int(hop *x, int64_t n) { outlet_int(x->out, n + 0); }

void sink_int(hop *x, int64_t n) { x->last = n; }

kivclass *hop_class(const char *name, method int_method)
{
    kivclass *c = class_new(name, nullptr, nullptr, sizeof(hop), nullptr, 0);
    class_addmethod(c, int_method, "int", ATOM_LONG, 0);
    return c;
}

kivclass *chain_class()
{
    static kivclass *c = hop_class("bench_hop", as_method(hop_int));
    return c;
}

kivclass *sink_class()
{
    static kivclass *c = hop_class("bench_sink", as_method(sink_int));
    return c;
}

hop *make_hop(kivclass *c, const char *type)
{
    hop *x = (hop *)object_alloc(c);
    x->out = (outlet *)outlet_new(x, type);
    return x;
}

void kivChain(benchmark::State &state, const char *type)
{
    std::vector<hop *> chain;
    for (long i = 0; i < kChain; i++)
        chain.push_back(make_hop(chain_class(), type));
    for (long i = 0; i + 1 < kChain; i++)
        outlet_add(chain[i]->out, chain[i + 1]);
    hop *driver = make_hop(chain_class(), type);
    outlet_add(driver->out, chain[0]);
    for (auto _ : state)
        outlet_int(driver->out, 1);
    state.SetItemsProcessed(state.iterations() * kChain);
    object_free(driver);
    for (hop *x : chain)
        object_free(x);
}

void kivChainTyped(benchmark::State &state) { kivChain(state, "int"); }
void kivChainUntyped(benchmark::State &state) { kivChain(state, nullptr); }

// The same chain of the box class a patcher's "+ 0" makes, whose records
// keep their outlet's receiver beside their operands.
void kivChainOperators(benchmark::State &state)
{
    atom zero;
    atom_setlong(&zero, 0);
    std::vector<object *> chain;
    for (long i = 0; i < kChain; i++)
        chain.push_back((object *)object_new_typed(gensym("box"), gensym("+"), 1, &zero));
    for (long i = 0; i + 1 < kChain; i++)
        outlet_add((outlet *)chain[i]->outlets, chain[i + 1]);
    hop *driver = make_hop(chain_class(), "int");
    hop *sink = make_hop(sink_class(), "int");
    outlet_add(driver->out, chain[0]);
    outlet_add((outlet *)chain[kChain - 1]->outlets, sink);
    for (auto _ : state)
        outlet_int(driver->out, 1);
    if (sink->last != 1)
        state.SkipWithError("the chain did not deliver");
    state.SetItemsProcessed(state.iterations() * kChain);
    object_free(driver);
    object_free(sink);
    for (object *x : chain)
        object_free(x);
}

struct proxy_owner {
    object ob;
    void *proxy;
    long inlet_word;
    int64_t last;
};

void proxy_owner_int(proxy_owner *x, int64_t n) { x->last = n + proxy_getinlet(&x->ob); }

kivclass *proxy_owner_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("bench_proxy_owner", nullptr, nullptr, sizeof(proxy_owner), nullptr, 0);
        class_addmethod(k, as_method(proxy_owner_int), "int", ATOM_LONG, 0);
        return k;
    }();
    return c;
}

void kivProxyHop(benchmark::State &state)
{
    proxy_owner *x = (proxy_owner *)object_alloc(proxy_owner_class());
    x->proxy = proxy_new(x, 1, &x->inlet_word);
    hop *driver = make_hop(chain_class(), "int");
    outlet_add(driver->out, inlet_nth(x, 1));
    for (auto _ : state)
        outlet_int(driver->out, 1);
    benchmark::DoNotOptimize(x->last);
    object_free(driver);
    object_free(x->proxy);
    object_free(x);
}

// The same owner reached straight from an outlet: the proxy's goal is at most
// twice this direct hop.
void directOwnerHop(benchmark::State &state)
{
    proxy_owner *x = (proxy_owner *)object_alloc(proxy_owner_class());
    hop *driver = make_hop(chain_class(), "int");
    outlet_add(driver->out, x);
    for (auto _ : state)
        outlet_int(driver->out, 1);
    benchmark::DoNotOptimize(x->last);
    object_free(driver);
    object_free(x);
}

void kivFanOut(benchmark::State &state)
{
    hop *driver = make_hop(chain_class(), "int");
    std::vector<hop *> sinks;
    for (long i = 0; i < kFan; i++) {
        sinks.push_back(make_hop(sink_class(), "int"));
        outlet_add(driver->out, sinks.back());
    }
    for (auto _ : state)
        outlet_int(driver->out, 1);
    object_free(driver);
    for (hop *x : sinks)
        object_free(x);
}

// Making 10,000 cords from one outlet (and taking them away again, newest
// first) against making the same 10,000 cords from ten outlets of 1,000
// each: a duplicate check that scans the outlet's cords makes the first ten
// times dearer, an indexed one keeps the ratio near 1.
constexpr long kCords = 10000;

void connectFrom(benchmark::State &state, long outlets)
{
    std::vector<hop *> receivers, senders;
    for (long i = 0; i < kCords; i++)
        receivers.push_back(make_hop(sink_class(), "int"));
    for (long i = 0; i < outlets; i++)
        senders.push_back(make_hop(chain_class(), "int"));
    long per = kCords / outlets;
    for (auto _ : state) {
        for (long i = 0; i < kCords; i++)
            outlet_add(senders[i / per]->out, receivers[i]);
        for (long i = kCords; i-- > 0;)
            outlet_rm(senders[i / per]->out, receivers[i]);
    }
    state.SetItemsProcessed(state.iterations() * kCords);
    for (hop *x : receivers)
        object_free(x);
    for (hop *x : senders)
        object_free(x);
}

void kivConnectOneOutlet(benchmark::State &state) { connectFrom(state, 1); }
void kivConnectTenOutlets(benchmark::State &state) { connectFrom(state, 10); }

// ---- Plain C++ side ----

struct plain {
    void (*fn)(plain *, int64_t);
    plain *next;
    int64_t last;
};

// A real call, returning to its caller as a message does: the empty asm
// after it keeps the compiler from turning the chain into jumps.
void plain_hop(plain *x, int64_t n)
{
    if (x->next)
        x->next->fn(x->next, n + 0);
    asm volatile("");
}

void plain_sink(plain *x, int64_t n) { x->last = n; }

void baseChain(benchmark::State &state)
{
    std::vector<plain> chain(kChain);
    for (long i = 0; i < kChain; i++) {
        chain[i].fn = plain_hop;
        chain[i].next = i + 1 < kChain ? &chain[i + 1] : nullptr;
    }
    plain driver{plain_hop, &chain[0], 0};
    plain *volatile entry = &driver;
    for (auto _ : state)
        entry->fn(entry, 1);
    state.SetItemsProcessed(state.iterations() * kChain);
}

void baseProxyHop(benchmark::State &state)
{
    plain sink{plain_sink, nullptr, 0};
    plain *volatile target = &sink;
    for (auto _ : state)
        target->fn(target, 1);
    benchmark::DoNotOptimize(sink.last);
}

void baseFanOut(benchmark::State &state)
{
    std::vector<plain> sinks(kFan, plain{plain_sink, nullptr, 0});
    std::vector<plain *> targets;
    for (plain &p : sinks)
        targets.push_back(&p);
    for (auto _ : state) {
        for (plain *p : targets)
            p->fn(p, 1);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(kivChainTyped)->Name("kiv:chain/typed");
BENCHMARK(baseChain)->Name("base:chain/typed");
BENCHMARK(kivChainUntyped)->Name("kiv:chain/untyped");
BENCHMARK(baseChain)->Name("base:chain/untyped");
BENCHMARK(kivChainOperators)->Name("kiv:chain/operators");
BENCHMARK(baseChain)->Name("base:chain/operators");
BENCHMARK(kivProxyHop)->Name("kiv:proxy/hop");
BENCHMARK(baseProxyHop)->Name("base:proxy/hop");
BENCHMARK(kivProxyHop)->Name("kiv:proxy/hop_vs_direct_hop");
BENCHMARK(directOwnerHop)->Name("base:proxy/hop_vs_direct_hop");
BENCHMARK(kivFanOut)->Name("kiv:fanout/16");
BENCHMARK(baseFanOut)->Name("base:fanout/16");
BENCHMARK(kivConnectOneOutlet)->Name("kiv:connect/10000_from_one_outlet");
BENCHMARK(kivConnectTenOutlets)->Name("base:connect/10000_from_one_outlet");
