// What the plain host programs share: the kernel library opened at run time
// from the one argument they take, and its functions looked up by name.
#ifndef KIV_TESTS_HOST_LOADER_H
#define KIV_TESTS_HOST_LOADER_H

#include <cstdio>
#include <dlfcn.h>

namespace host {

template <typename T> bool find(void *lib, const char *name, T *out)
{
    *out = reinterpret_cast<T>(dlsym(lib, name));
    if (!*out)
        fprintf(stderr, "no %s: %s\n", name, dlerror());
    return *out != nullptr;
}

// The library named by the host's argument, or null after saying why
// (`*status` is then the exit status: 2 for a wrong call, 1 when it fails).
inline void *open_library(int argc, char **argv, const char *usage, int *status)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s LIBRARY\n", usage);
        *status = 2;
        return nullptr;
    }
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        *status = 1;
    }
    return lib;
}

}  // namespace host

#endif
