// Attributes by name against what a C++ programmer would write for named
// fields: an unordered_map from the name to a member pointer. Reading one
// value, writing one value through a clip filter (clamped on the baseline
// side), and printing eight atoms as text against an ostringstream.

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attrfilter.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <unordered_map>

namespace {

struct Thing {
    object ob;
    int64_t n;
    int64_t clipped;
};

Thing *thing()
{
    static Thing *x = [] {
        kivclass *c = class_new("attr_bench_thing", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        class_addattr(c, (object *)attr_offset_new("n", gensym("long"), 0, nullptr, nullptr,
                                                   offsetof(Thing, n)));
        t_attr *clipped = attr_offset_new("clipped", gensym("long"), 0, nullptr, nullptr,
                                          offsetof(Thing, clipped));
        attr_addfilterset_clip(clipped, 0, 100, 1, 1);
        class_addattr(c, (object *)clipped);
        class_register(gensym("nobox"), c);
        return (Thing *)object_alloc(c);
    }();
    return x;
}

std::unordered_map<symbol *, int64_t Thing::*> &fields()
{
    static std::unordered_map<symbol *, int64_t Thing::*> map = {
        {gensym("n"), &Thing::n}, {gensym("clipped"), &Thing::clipped}};
    return map;
}

void kivGetLong(benchmark::State &state)
{
    Thing *x = thing();
    symbol *name = gensym("n");
    for (auto _ : state)
        benchmark::DoNotOptimize(object_attr_getlong(x, name));
}

void baseGetLong(benchmark::State &state)
{
    Thing *x = thing();
    symbol *name = gensym("n");
    for (auto _ : state)
        benchmark::DoNotOptimize(x->*fields().at(name));
}

void kivSetFiltered(benchmark::State &state)
{
    Thing *x = thing();
    symbol *name = gensym("clipped");
    int64_t v = 0;
    for (auto _ : state)
        object_attr_setlong(x, name, (v++ % 300) - 100);
    benchmark::DoNotOptimize(x->clipped);
}

void baseSetFiltered(benchmark::State &state)
{
    Thing *x = thing();
    symbol *name = gensym("clipped");
    int64_t v = 0;
    for (auto _ : state) {
        x->*fields().at(name) = std::clamp<int64_t>((v++ % 300) - 100, 0, 100);
        benchmark::ClobberMemory();
    }
}

void kivGetText(benchmark::State &state)
{
    atom atoms[8];
    for (int i = 0; i < 8; i += 2) {
        atom_setlong(&atoms[i], i * 1000);
        atom_setfloat(&atoms[i + 1], i + 0.25);
    }
    for (auto _ : state) {
        long size = 0;
        char *text = nullptr;
        atom_gettext(8, atoms, &size, &text, 0);
        benchmark::DoNotOptimize(text);
        sysmem_freeptr(text);
    }
}

void baseGetText(benchmark::State &state)
{
    for (auto _ : state) {
        std::ostringstream out;
        for (int i = 0; i < 8; i += 2)
            out << i * 1000 << ' ' << (i + 0.25) << (i < 6 ? " " : "");
        std::string text = out.str();
        benchmark::DoNotOptimize(text.data());
    }
}

}  // namespace

BENCHMARK(kivGetLong)->Name("kiv:attr_getlong");
BENCHMARK(baseGetLong)->Name("base:attr_getlong");
BENCHMARK(kivSetFiltered)->Name("kiv:attr_setclipped");
BENCHMARK(baseSetFiltered)->Name("base:attr_setclipped");
BENCHMARK(kivGetText)->Name("kiv:atom_gettext");
BENCHMARK(baseGetText)->Name("base:atom_gettext");
