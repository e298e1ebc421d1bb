// Calls through the general method shape. Methods are stored as `method` and
// called in their real shape; the casts go through a plain function pointer
// so the compiler sees a deliberate conversion. Variadic entry points that pass
// "up to eight words" on to a method read all eight; the words a caller did
// not pass are whatever its frame holds and are never used by the callee.

#pragma once

#include "kiv/types.h"

#include <cstdarg>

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
