// The kernel's small C++ helpers that the floors above it use as well.
// Calls through the general method shape: methods are stored as `method` and
// called in their real shape; the casts go through a plain function pointer
// so the compiler sees a deliberate conversion. Variadic entry points that pass
// "up to eight words" on to a method read all eight; the words a caller did
// not pass are whatever its frame holds and are never used by the callee.
// Beside them: a library's functions found by name, the atoms a getter
// handed out freed on leaving, and the test of an object pointer's magic
// word. No state; any thread.

#pragma once

#include "kiv/objectheader.h"
#include "kiv/sysmem.h"
#include "kiv/types.h"

#include <cstdarg>

#include <dlfcn.h>

template <typename F> inline F as_fn(method m)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(m));
}

template <typename F> inline method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct words8 {
    void *a[8];
};

// The address checker must not instrument reads of words the caller never
// passed.
__attribute__((no_sanitize_address)) inline words8 read_words8(va_list ap)
{
    words8 w;
    for (void *&word : w.a)
        word = va_arg(ap, void *);
    return w;
}

// Sets *out to the library's function of that name; false when it has none.
// For the libraries loaded with dlopen on first use (libcurl, OSMesa): each
// loader resolves its names through this one helper.
template <typename T> bool dynlib_resolve(void *lib, const char *name, T *out)
{
    *out = reinterpret_cast<T>(dlsym(lib, name));
    return *out != nullptr;
}

// Atoms a getter handed out (object_attr_getvalueof and the like: count and
// a block the caller frees), freed on leaving.
struct GotAtoms {
    long n = 0;
    atom *v = nullptr;
    GotAtoms() = default;
    GotAtoms(const GotAtoms &) = delete;
    GotAtoms &operator=(const GotAtoms &) = delete;
    ~GotAtoms()
    {
        if (v)
            sysmem_freeptr(v);
    }
};

// True when the pointer is an object that exists: non-null, with the object
// magic word in its second word. The one test of an object pointer's magic
// word in the kernel; it reads the pointer, so it is for pointers that point
// at memory (object_islive is for pointers of unknown origin).
inline bool atom_objectvalid(const void *x)
{
    return x && ((const object *)x)->magic == OBJECT_MAGIC;
}
