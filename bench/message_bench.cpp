// A message box and a named send inside the kernel against plain C++: a box
// "$1 $1" turning each int into a two-atom list for a sink, against filling
// two atoms in and calling the sink through a function pointer; 100 stages
// of such a box into "unpack 0 0" into "pack 0 0", against the same stages
// as calls through function pointers; one send to 100 receives, against a
// loop over 100 function pointers.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/inlet.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times the kernel's message passing against hand-written equivalents that add up the same totals.
// On the kernel side a driver node's outlet starts each message, the boxes under test carry it on,
// and a sink node adds what arrives to its running total; the plain side calls the same handlers
// on a local node. Objects are made and wired before the timed loop and freed after it, so a pass
// is message traffic alone.
template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct node {
    // Stays the first member, since node pointers and kernel object pointers are cast into each
    // other.
    object ob;
    outlet *out;
    int64_t last;
};

void node_int(node *x, int64_t n) { x->last += n; }
void node_list(node *x, symbol *, long argc, atom *argv)
{
    // Needs at least one atom, as the last one is read. The list "5 5" adds 2 + 5 = 7, so a wrong
    // length or a wrong final value shows in the total.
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
    // Reading the pointer through volatile keeps the compiler from inlining node_list into the
    // loop.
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

constexpr int kStages = 100;

void kivUnpackPack(benchmark::State &state)
{
    node *driver = make_node(), *sink = make_node();
    atom text[2], zeros[2];
    for (atom &a : text) {
        a.type = ATOM_DOLLAR;
        a.value.integer = 1;
    }
    atom_setlong(zeros, 0);
    atom_setlong(zeros + 1, 0);
    std::vector<object *> boxes;
    // The open end of the chain: the driver's outlet at first, then each stage's pack outlet, and
    // after the loop the place where the sink is joined.
    outlet *last = driver->out;
    for (int k = 0; k < kStages; ++k) {
        object *m = make_box("message", 2, text);
        object *u = make_box("unpack", 2, zeros);
        object *p = make_box("pack", 2, zeros);
        outlet_add(last, m);
        outlet_add(outlet_nth(m, 0), u);
        // The right value must be stored in the pack before the left one makes it send; otherwise
        // an input of 5 after 4 would give "5 4".
        outlet_add(outlet_nth(u, 1), inlet_nth(p, 1));
        outlet_add(outlet_nth(u, 0), p);
        last = outlet_nth(p, 0);
        boxes.insert(boxes.end(), {m, u, p});
    }
    outlet_add(last, sink);
    int64_t k = 0;
    for (auto _ : state)
        outlet_int(driver->out, k++);
    // Each list reaches the sink as "k k": it adds 2 + k.
    if (sink->last != 2 * k + k * (k - 1) / 2)
        state.SkipWithError("the lists did not reach the end unchanged");
    benchmark::DoNotOptimize(sink->last);
    object_free(driver);
    for (object *b : boxes)
        object_free(b);
    object_free(sink);
}

// One stage of the plain form: the box's two atoms, then the unpack's right
// and left outlets into the pack's stores, the left one sending on.
struct plain_stage {
    void (*store)(plain_stage *, long k, int64_t v);
    plain_stage *next;
    node *sink;
    atom elems[2];
};

void plain_store(plain_stage *s, long k, int64_t v);

void plain_in(plain_stage *s, long argc, const atom *argv)
{
    atom out[2];
    out[0] = argv[0];
    out[1] = argv[0];
    (void)argc;
    // Right before left: k = 1 only stores, k = 0 stores and sends on, so both atoms are current
    // when the list leaves. The k = 0 call returns only after the sink has its list.
    for (long k = 1; k >= 0; --k)
        s->store(s, k, atom_getlong(out + k));
}

void plain_store(plain_stage *s, long k, int64_t v)
{
    atom_setlong(s->elems + k, v);
    if (k != 0)
        return;
    if (s->next)
        plain_in(s->next, 2, s->elems);
    else
        node_list(s->sink, nullptr, 2, s->elems);
}

void baseUnpackPack(benchmark::State &state)
{
    node sink{};
    // Sized once and never grown, so the next pointers into it stay valid.
    std::vector<plain_stage> stages(kStages);
    decltype(plain_stage::store) volatile store = plain_store;
    for (int k = 0; k < kStages; ++k) {
        stages[k].store = store;
        stages[k].next = k + 1 < kStages ? &stages[k + 1] : nullptr;
        stages[k].sink = &sink;
    }
    int64_t k = 0;
    for (auto _ : state) {
        atom in;
        atom_setlong(&in, k++);
        plain_in(&stages[0], 1, &in);
    }
    // After three passes k is 3 and the sink holds (2 + 0) + (2 + 1) + (2 + 2) = 9, which is 2 * 3
    // + 3 * 2 / 2.
    if (sink.last != 2 * k + k * (k - 1) / 2)
        state.SkipWithError("the lists did not reach the end unchanged");
    benchmark::DoNotOptimize(sink.last);
}

constexpr int kReceives = 100;

void kivSendFanOut(benchmark::State &state)
{
    node *driver = make_node(), *sink = make_node();
    atom name;
    // One symbol names the send and all the receives, which is what joins them; no cord runs
    // between them.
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
    // One entry comes through a volatile, so the compiler cannot take the whole table to be
    // node_int and inline it.
    int_fn volatile first = node_int;
    receivers[0] = first;
    int64_t k = 0;
    for (auto _ : state) {
        for (int_fn f : receivers)
            f(&sink, k);
        // Raised after the inner loop, so all 100 calls get the same number, as the receives do:
        // three passes add 100 * (0 + 1 + 2) = 300.
        ++k;
    }
    benchmark::DoNotOptimize(sink.last);
}

}  // namespace

BENCHMARK(kivDollarList)->Name("kiv:message/dollar_list");
BENCHMARK(baseDollarList)->Name("base:message/dollar_list");
BENCHMARK(kivUnpackPack)->Name("kiv:message/unpack_pack_100");
BENCHMARK(baseUnpackPack)->Name("base:message/unpack_pack_100");
BENCHMARK(kivSendFanOut)->Name("kiv:message/send_to_100_receives");
BENCHMARK(baseSendFanOut)->Name("base:message/send_to_100_receives");
