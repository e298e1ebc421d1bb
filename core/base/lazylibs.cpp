// The binder of the lazily loaded libraries (core/base/lazylibs.S): a slot's
// first call loads its library, once for all its functions, and finds the
// function in it. Any thread: two threads binding one slot at once find the
// same function and store the same word, and a library loaded twice is only
// counted twice by the loader.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <iterator>

namespace {

struct Row {
    const char *library;   // a library row
    const char *function;  // a function row, of the library above it
};

const Row kRows[] = {
#define LAZY_LIBRARY(soname) {soname, nullptr},
#define LAZY_FUNCTION(name) {nullptr, #name},
#include "core/base/lazylibs_table.inc"
#undef LAZY_LIBRARY
#undef LAZY_FUNCTION
};

// Each library's handle, at its own row; null until loaded.
std::atomic<void *> g_handles[std::size(kRows)];

void *library_handle(size_t row)
{
    void *handle = g_handles[row].load(std::memory_order_acquire);
    if (!handle) {
        handle = dlopen(kRows[row].library, RTLD_NOW | RTLD_LOCAL);
        g_handles[row].store(handle, std::memory_order_release);
    }
    return handle;
}

}  // namespace

extern "C" void *kiv_lazylibs_slots[];

// The function of the slot, which now holds it. The program was built
// against these libraries and the loader would have refused to start without
// them: one missing now ends the program, saying which.
extern "C" void *kiv_lazylibs_bind(void **slot)
{
    const size_t wanted = (size_t)(slot - kiv_lazylibs_slots);
    size_t library = 0, seen = 0;
    for (size_t i = 0; i < std::size(kRows); i++) {
        if (kRows[i].library) {
            library = i;
            continue;
        }
        if (seen++ != wanted)
            continue;
        void *handle = library_handle(library);
        void *function = handle ? dlsym(handle, kRows[i].function) : nullptr;
        if (!function) {
            std::fprintf(stderr, "Kiv: %s from %s: %s\n", kRows[i].function, kRows[library].library,
                         dlerror());
            std::abort();
        }
        __atomic_store_n(slot, function, __ATOMIC_RELEASE);
        return function;
    }
    std::abort();
}
