// The stub library's cost. A call through its forwarding function against the
// same call straight into libkiv.so, both made through a function pointer as
// an external's call is; and the start-up cost of binding every group (unload,
// load, "abi_set" and every setter) against only loading and unloading the
// stub library.

#include "kiv/atom.h"
#include "kiv/machoglue.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <string>

namespace {

// The stub the kernel binds: lib/kiv/KivAPI.framework beside libkiv.so.
std::string stub_path()
{
    Dl_info info;
    if (!dladdr((void *)&atom_getlong, &info) || !info.dli_fname)
        return std::string();
    std::string lib(info.dli_fname);
    return lib.substr(0, lib.rfind('/')) + "/kiv/KivAPI.framework/Contents/Linux/KivAPI";
}

using getlong_fn = int64_t (*)(const atom *);

void call_loop(benchmark::State &state, getlong_fn getlong)
{
    atom a;
    atom_setlong(&a, 42);
    for (auto _ : state) {
        benchmark::DoNotOptimize(getlong(&a));
        benchmark::ClobberMemory();
    }
}

}  // namespace

static void kivForwardedCall(benchmark::State &state)
{
    void *stub = dlopen(stub_path().c_str(), RTLD_NOW | RTLD_NOLOAD);
    getlong_fn f = stub ? (getlong_fn)dlsym(stub, "atom_getlong") : nullptr;
    if (!f) {
        state.SkipWithError("the stub library is not bound");
        return;
    }
    call_loop(state, f);
    dlclose(stub);
}
BENCHMARK(kivForwardedCall)->Name("kiv:call");

static void baseDirectCall(benchmark::State &state)
{
    getlong_fn f = (getlong_fn)dlsym(RTLD_DEFAULT, "atom_getlong");
    call_loop(state, f);
}
BENCHMARK(baseDirectCall)->Name("base:call");

static void kivBindAllGroups(benchmark::State &state)
{
    for (auto _ : state) {
        machoglue_close();
        machoglue_init();
    }
}
BENCHMARK(kivBindAllGroups)->Name("kiv:bind");

// Nothing else holds the stub while it runs, so each pass really loads it.
static void baseLoadStub(benchmark::State &state)
{
    std::string path = stub_path();
    machoglue_close();
    for (auto _ : state) {
        void *stub = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        benchmark::DoNotOptimize(stub);
        if (stub)
            dlclose(stub);
    }
    machoglue_init();
}
BENCHMARK(baseLoadStub)->Name("base:bind");
