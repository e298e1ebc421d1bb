// Byte reversal of 16-, 32- and 64-bit values. The file object and the
// sound-file headers use it for big-endian data; the processor is
// little-endian.

#include "kiv/byteorder.h"

#include <algorithm>
#include <cstring>

// Reverses the byte order of values in place, into a second buffer, or on the way to a float or
// double. Reversal is its own inverse, so the same call converts in either direction. The copying
// forms need source and destination that do not overlap. Both swapf functions pass through the
// pointer forms, which go through the copying forms.
void byteorder_swap_pointer_16(unsigned char *p) { std::reverse(p, p + 2); }
void byteorder_swap_pointer_32(unsigned char *p) { std::reverse(p, p + 4); }
void byteorder_swap_pointer_64(unsigned char *p) { std::reverse(p, p + 8); }

void byteorder_swap_pointer_16_copy(const unsigned char *src, unsigned char *dst)
{
    std::reverse_copy(src, src + 2, dst);
}

void byteorder_swap_pointer_32_copy(const unsigned char *src, unsigned char *dst)
{
    std::reverse_copy(src, src + 4, dst);
}

void byteorder_swap_pointer_64_copy(const unsigned char *src, unsigned char *dst)
{
    std::reverse_copy(src, src + 8, dst);
}

float byteorder_swap_pointer_32_to_float32(const unsigned char *p)
{
    unsigned char b[4];
    byteorder_swap_pointer_32_copy(p, b);
    float f;
    memcpy(&f, b, sizeof f);
    return f;
}

double byteorder_swap_pointer_64_to_float64(const unsigned char *p)
{
    unsigned char b[8];
    byteorder_swap_pointer_64_copy(p, b);
    double d;
    memcpy(&d, b, sizeof d);
    return d;
}

float swapf32(float f)
{
    // The value travels as bytes and memcpy keeps its bits exact. On a little-endian machine 1.0f
    // lies as 00 00 80 3F and comes back as 3F 80 00 00.
    unsigned char b[4];
    memcpy(b, &f, sizeof b);
    return byteorder_swap_pointer_32_to_float32(b);
}

double swapf64(double f)
{
    unsigned char b[8];
    memcpy(b, &f, sizeof b);
    return byteorder_swap_pointer_64_to_float64(b);
}
