// Finding the calls of a library loaded with dlopen on first use (libcurl,
// OSMesa): each loader resolves its names through this one helper.
#pragma once

#include <dlfcn.h>

// Sets *out to the library's function of that name; false when it has none.
template <typename T> bool dynlib_resolve(void *lib, const char *name, T *out)
{
    *out = reinterpret_cast<T>(dlsym(lib, name));
    return *out != nullptr;
}
