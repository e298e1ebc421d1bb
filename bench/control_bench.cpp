// Control objects against plain C++: "expr" evaluating an integer and a
// float expression through expr_eval against the same expressions compiled
// as C++; a message through "send"/"receive" by name and through
// "trigger b i f" against a direct outlet-to-inlet connection; and a
// six-level tree of "trigger b b b" (729 bangs into one sink per bang in)
// against the same tree of structs calling their children through function
// pointers, right to left.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/expr.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Goes through void (*)(void), the function pointer type that compilers accept as a neutral step,
// so casting between unlike signatures raises no warning.
template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// The whole expression goes in as one symbol atom, spaces included. The caller owns the object and
// frees it.
object *make_expr(const char *text)
{
    atom a;
    atom_setsym(&a, gensym(text));
    atom types[9];
    return expr_new(1, &a, types);
}

// The operands change on each pass, and baseExprInt steps through the same ones. With k = 3 they
// are 3, 8 and -3, giving 9 + 1 - 3 = 7.
void kivExprInt(benchmark::State &state)
{
    object *x = make_expr("$i1 * 3 + ($i2 % 7) - abs($i3)");
    atom in[3], r;
    int64_t k = 0;
    for (auto _ : state) {
        atom_setlong(&in[0], k);
        atom_setlong(&in[1], k + 5);
        atom_setlong(&in[2], -k);
        expr_eval(x, 3, in, &r);
        benchmark::DoNotOptimize(r);
        k++;
    }
    object_free(x);
}

// k starts at 0 and grows, so the base of pow stays at 0.5 or more and the operand of sqrt at 2 or
// more, and neither leaves its domain.
void kivExprFloat(benchmark::State &state)
{
    object *x = make_expr("sin($f1) * pow($f2, 2.) + sqrt($f3)");
    atom in[3], r;
    double k = 0;
    for (auto _ : state) {
        atom_setfloat(&in[0], k);
        atom_setfloat(&in[1], k + 0.5);
        atom_setfloat(&in[2], k + 2.0);
        expr_eval(x, 3, in, &r);
        benchmark::DoNotOptimize(r);
        k += 0.001;
    }
    object_free(x);
}

// The baselines read their operands through volatile slots, as the
// expression reads its inlet cells, so nothing folds away.
void baseExprInt(benchmark::State &state)
{
    volatile int64_t a, b, c;
    int64_t k = 0;
    for (auto _ : state) {
        a = k;
        b = k + 5;
        c = -k;
        int64_t r = a * 3 + (b % 7) - std::llabs(c);
        benchmark::DoNotOptimize(r);
        k++;
    }
}

void baseExprFloat(benchmark::State &state)
{
    volatile double a, b, c;
    double k = 0;
    for (auto _ : state) {
        a = k;
        b = k + 0.5;
        c = k + 2.0;
        double r = std::sin(a) * std::pow(b, 2.) + std::sqrt(c);
        benchmark::DoNotOptimize(r);
        k += 0.001;
    }
}

// ---- messages ----

struct node {
    // Must stay first: a node pointer is handed to the kernel as an object pointer.
    object ob;
    outlet *out;
    // Written by the sink's handlers: an int or float replaces it, a bang adds one. Reading it
    // after the loop keeps the deliveries observable.
    int64_t last;
};
void sink_int(node *x, int64_t n) { x->last = n; }
void sink_float(node *x, double f) { x->last = (int64_t)f; }
void sink_bang(node *x) { x->last++; }

// Built on the first call and shared by all nodes after that. It is not registered under its name,
// since make_node allocates straight from the class pointer.
kivclass *node_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("control_bench_node", nullptr, nullptr, sizeof(node), nullptr, 0);
        class_addmethod(k, as_method(sink_int), "int", ATOM_LONG, 0);
        class_addmethod(k, as_method(sink_float), "float", ATOM_FLOAT, 0);
        class_addmethod(k, as_method(sink_bang), "bang", 0);
        return k;
    }();
    return c;
}

node *make_node()
{
    node *x = (node *)object_alloc(node_class());
    x->out = (outlet *)outlet_new(x, nullptr);
    return x;
}

// Splits arg at single spaces and turns each word into a symbol, so "b i f" gives three arguments.
// The array holds three, which is the most words arg may have; a null arg gives none.
object *make_box(const char *cls, const char *arg)
{
    atom a[3];
    long n = 0;
    for (const char *p = arg; p && *p;) {
        const char *e = p;
        while (*e && *e != ' ')
            e++;
        atom_setsym(&a[n++], gensym(std::string(p, e).c_str()));
        // Steps over the space, or stays on the terminator so that the loop ends.
        p = *e ? e + 1 : e;
    }
    return (object *)object_new_typed(gensym("box"), gensym(cls), n, a);
}

// The int goes from driver to the send box, across to the receive box by the name they share, and
// from its outlet to sink. No cord joins the two boxes.
void kivSendReceive(benchmark::State &state)
{
    node *driver = make_node(), *sink = make_node();
    object *s = make_box("send", "control_bench_name");
    object *r = make_box("receive", "control_bench_name");
    outlet_add(driver->out, s);
    outlet_add(outlet_nth(r, 0), sink);
    int64_t k = 0;
    for (auto _ : state)
        outlet_int(driver->out, k++);
    benchmark::DoNotOptimize(sink->last);
    // Cords are taken off while the objects at both ends still exist; the boxes and nodes are
    // freed after that.
    outlet_rm(outlet_nth(r, 0), sink);
    outlet_rm(driver->out, s);
    object_free(r);
    object_free(s);
    object_free(driver);
    object_free(sink);
}

// All three outlets lead to the one sink, so an int in costs three deliveries, where baseDirect
// makes one.
void kivTrigger(benchmark::State &state)
{
    node *driver = make_node(), *sink = make_node();
    object *t = make_box("trigger", "b i f");
    outlet_add(driver->out, t);
    for (long n = 0; n < 3; n++)
        outlet_add(outlet_nth(t, n), sink);
    int64_t k = 0;
    for (auto _ : state)
        outlet_int(driver->out, k++);
    benchmark::DoNotOptimize(sink->last);
    for (long n = 0; n < 3; n++)
        outlet_rm(outlet_nth(t, n), sink);
    outlet_rm(driver->out, t);
    object_free(t);
    object_free(driver);
    object_free(sink);
}

// One bang in at the root of a tree of "trigger b b b", levels deep, whose
// leaves all reach the sink; every cord made is kept so it can be taken away.
struct bang_tree {
    std::vector<object *> boxes;
    std::vector<std::pair<outlet *, void *>> cords;

    void connect(outlet *from, void *to)
    {
        outlet_add(from, to);
        cords.push_back({from, to});
    }
    // Each call makes one cord from its outlet, either to the sink at level 0 or to a new box
    // whose three outlets are then built one level lower.
    void build(outlet *from, long levels, node *sink)
    {
        if (levels == 0) {
            connect(from, sink);
            return;
        }
        object *t = make_box("trigger", "b b b");
        boxes.push_back(t);
        connect(from, t);
        for (long n = 0; n < 3; n++)
            build(outlet_nth(t, n), levels - 1, sink);
    }
    // Removes every cord before freeing any box, as a cord names an outlet that belongs to a box
    // or to the driver. The driver must therefore be freed after this call.
    void free()
    {
        for (auto &c : cords)
            outlet_rm(c.first, c.second);
        for (object *t : boxes)
            object_free(t);
    }
};

// Six levels make 1 + 3 + 9 + 27 + 81 + 243 = 364 boxes, and the last 243 send 3 bangs each, 729
// in all.
constexpr long kTreeLevels = 6;

void kivTriggerTree(benchmark::State &state)
{
    node *driver = make_node(), *sink = make_node();
    bang_tree tree;
    tree.build(driver->out, kTreeLevels, sink);
    for (auto _ : state)
        outlet_bang(driver->out);
    benchmark::DoNotOptimize(sink->last);
    // An item is one trigger box fired, 364 per bang, not one bang at the sink; the baseline
    // counts its pool the same way.
    state.SetItemsProcessed(state.iterations() * (long)tree.boxes.size());
    tree.free();
    object_free(driver);
    object_free(sink);
}

struct plain_trigger {
    void (*fn)(plain_trigger *);
    plain_trigger *child[3];
    int64_t last;
};

// The empty asm keeps each child's call a real call returning to its caller.
void plain_fire(plain_trigger *x)
{
    // n runs 2, 1, 0 inside the body, so the rightmost child fires first.
    for (long n = 3; n-- > 0;)
        x->child[n]->fn(x->child[n]);
    asm volatile("");
}
void plain_count(plain_trigger *x) { x->last++; }

// Children point into the pool, and t is still written after the recursive calls have added to it,
// so the pool must never reallocate while the tree is built or used.
plain_trigger *buildPlainTree(std::vector<plain_trigger> &pool, long levels, plain_trigger *sink)
{
    if (levels == 0)
        return sink;
    plain_trigger *t = &pool.emplace_back(plain_trigger{plain_fire, {}, 0});
    for (long n = 0; n < 3; n++)
        t->child[n] = buildPlainTree(pool, levels - 1, sink);
    return t;
}

void baseTriggerTree(benchmark::State &state)
{
    std::vector<plain_trigger> pool;
    // Room for more than the 364 triggers of six levels, which keeps their addresses fixed. Seven
    // levels would need 1,093, so raise this along with kTreeLevels.
    pool.reserve(1000);
    plain_trigger sink{plain_count, {}, 0};
    plain_trigger *root = buildPlainTree(pool, kTreeLevels, &sink);
    // The volatile pointer is read again for each call, so the compiler cannot assume which
    // function the root holds.
    plain_trigger *volatile entry = root;
    for (auto _ : state)
        entry->fn(entry);
    benchmark::DoNotOptimize(sink.last);
    state.SetItemsProcessed(state.iterations() * (long)pool.size());
}

// One cord and no box between driver and sink: the least a message can cost here. It is registered
// below under two names, as the baseline of both send/receive and trigger/bif.
void baseDirect(benchmark::State &state)
{
    node *driver = make_node(), *sink = make_node();
    outlet_add(driver->out, sink);
    int64_t k = 0;
    for (auto _ : state)
        outlet_int(driver->out, k++);
    benchmark::DoNotOptimize(sink->last);
    outlet_rm(driver->out, sink);
    object_free(driver);
    object_free(sink);
}

}  // namespace

BENCHMARK(kivExprInt)->Name("kiv:expr/int");
BENCHMARK(baseExprInt)->Name("base:expr/int");
BENCHMARK(kivExprFloat)->Name("kiv:expr/float");
BENCHMARK(baseExprFloat)->Name("base:expr/float");
BENCHMARK(kivSendReceive)->Name("kiv:send/receive");
BENCHMARK(baseDirect)->Name("base:send/receive");
BENCHMARK(kivTrigger)->Name("kiv:trigger/bif");
BENCHMARK(baseDirect)->Name("base:trigger/bif");
BENCHMARK(kivTriggerTree)->Name("kiv:trigger/tree_729");
BENCHMARK(baseTriggerTree)->Name("base:trigger/tree_729");
