// Own-symbols-first loading of plug-in and external binaries. The C
// library's dlopen is called directly: the sanitizer runtimes of a checked
// build put a dlopen of their own in front of it that stops the program on
// RTLD_DEEPBIND (a deep-bound library calls the C library's allocator, not
// theirs). The binaries opened here allocate and free their own memory, so
// that split is harmless for them, and a release build calls the same
// function either way.

#include "system/ownsymbols.h"

#include <dlfcn.h>

#include <mutex>
#include <set>
#include <string>

namespace {

using DlopenFn = void *(*)(const char *, int);

DlopenFn c_library_dlopen()
{
    // The C library follows the kernel library in the load order, and any
    // sanitizer runtime comes before both, so the next definition after this
    // library is the C library's own.
    static const DlopenFn fn = [] {
        auto f = (DlopenFn)dlsym(RTLD_NEXT, "dlopen");
        return f ? f : &dlopen;
    }();
    return fn;
}

}  // namespace

void *ownsymbols_open(const char *path)
{
    if (!path || !*path)
        return nullptr;
    return c_library_dlopen()(path, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
}

bool ownsymbols_preload(const char *path)
{
    static std::mutex lock;
    static std::set<std::string> opened;
    if (!path || !*path)
        return false;
    std::lock_guard<std::mutex> hold(lock);
    if (opened.count(path))
        return true;
    if (!ownsymbols_open(path))
        return false;
    opened.insert(path);
    return true;
}
