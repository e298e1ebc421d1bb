// A message box and a named send inside the kernel against plain C++: a box
// "$1 $1" turning each int into a two-atom list for a sink, against filling
// two atoms in and calling the sink through a function pointer; one send to
// 100 receives, against a loop over 100 function pointers.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct node {
    object ob;
    outlet *out;
    int64_t last;
};

void node_int(node *x, int64_t n) { x->last += n; }
void node_list(node *x, symbol *, long argc, atom *argv)
{
    x->last += argc + atom_getlong(argv + argc - 1);
}

kivclass *node_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("message_bench_node", nullptr, nullptr, sizeof(node), nullptr, 0);
        class_addmethod(k, as_method(node_int), "int", ATOM_LONG, 0);
        class_addmethod(k, as_method(node_list), "list", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

node *make_node()
{
    node *x = (node *)object_alloc(node_class());
    x->out = (outlet *)outlet_new(x, nullptr);
    x->last = 0;
    return x;
}

object *make_box(const char *cls, long n, atom *args)
{
    return (object *)object_new_typed(gensym("box"), gensym(cls), n, args);
}

void kivDollarList(benchmark::State &state)
{
    node *driver = make_node(), *sink = make_node();
    atom text[2];
    for (atom &a : text) {
        a.type = ATOM_DOLLAR;
        a.value.integer = 1;
    }
    object *box = make_box("message", 2, text);
    outlet_add(driver->out, box);
    outlet_add(outlet_nth(box, 0), sink);
    int64_t k = 0;
    for (auto _ : state)
        outlet_int(driver->out, k++);
    benchmark::DoNotOptimize(sink->last);
    outlet_rm(outlet_nth(box, 0), sink);
    outlet_rm(driver->out, box);
    object_free(box);
    object_free(driver);
    object_free(sink);
}

typedef void (*list_fn)(node *, symbol *, long, atom *);

void baseDollarList(benchmark::State &state)
{
    node sink{};
    list_fn volatile call = node_list;
    int64_t k = 0;
    for (auto _ : state) {
        atom out[2];
        atom_setlong(out, k);
        atom_setlong(out + 1, k++);
        call(&sink, nullptr, 2, out);
    }
    benchmark::DoNotOptimize(sink.last);
}

constexpr int kReceives = 100;

void kivSendFanOut(benchmark::State &state)
{
    node *driver = make_node(), *sink = make_node();
    atom name;
    atom_setsym(&name, gensym("message_bench_fanout"));
    object *s = make_box("send", 1, &name);
    std::vector<object *> receives;
    for (int k = 0; k < kReceives; ++k) {
        receives.push_back(make_box("receive", 1, &name));
        outlet_add(outlet_nth(receives.back(), 0), sink);
    }
    outlet_add(driver->out, s);
    int64_t k = 0;
    for (auto _ : state)
        outlet_int(driver->out, k++);
    benchmark::DoNotOptimize(sink->last);
    outlet_rm(driver->out, s);
    for (object *r : receives) {
        outlet_rm(outlet_nth(r, 0), sink);
        object_free(r);
    }
    object_free(s);
    object_free(driver);
    object_free(sink);
}

typedef void (*int_fn)(node *, int64_t);

void baseSendFanOut(benchmark::State &state)
{
    node sink{};
    std::vector<int_fn> receivers(kReceives, node_int);
    int_fn volatile first = node_int;
    receivers[0] = first;
    int64_t k = 0;
    for (auto _ : state) {
        for (int_fn f : receivers)
            f(&sink, k);
        ++k;
    }
    benchmark::DoNotOptimize(sink.last);
}

}  // namespace

BENCHMARK(kivDollarList)->Name("kiv:message/dollar_list");
BENCHMARK(baseDollarList)->Name("base:message/dollar_list");
BENCHMARK(kivSendFanOut)->Name("kiv:message/send_to_100_receives");
BENCHMARK(baseSendFanOut)->Name("base:message/send_to_100_receives");
