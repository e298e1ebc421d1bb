// Per-thread scratch buffers on the heap. Only a pointer per buffer lives in
// thread-local storage, so the kernel's static TLS block stays a few words and
// libkiv.so can be loaded with dlopen; a thread pays for a buffer when it first
// uses it. Each Tag names one buffer, so nested users never share one.
#pragma once

#include <cstddef>
#include <memory>

template <typename Tag, typename T = char, size_t Count = 0> T *thread_buffer(void)
{
    static_assert(Count > 0, "a thread buffer needs a size");
    thread_local std::unique_ptr<T[]> buffer;
    if (!buffer)
        buffer.reset(new T[Count]);
    return buffer.get();
}
