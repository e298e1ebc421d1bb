// Text handed back into a caller's buffer, as the probes that scripts and
// tests call through the C interface answer: the buffer always ends in a
// zero, and a text that did not fit whole is a failure rather than a
// silently shortened answer.
#pragma once

#include <cstring>
#include <string>

// The length written, or -1 when there is no buffer or the text was cut.
inline long textout_copy(const std::string &text, char *out, long size)
{
    if (!out || size <= 0)
        return -1;
    const size_t n = text.size() < (size_t)size - 1 ? text.size() : (size_t)size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return n == text.size() ? (long)n : -1;
}
