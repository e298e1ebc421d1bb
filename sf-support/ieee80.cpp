// Double to 80-bit extended, for writing sound-file headers. The exponent is
// found exactly from the binary form (frexp) rather than from a logarithm,
// which can come out one too low for extreme values.

#include "sf-support/ieee80.h"

#include <cmath>

KIV_EXPORT uint32_t myDoubleToUlong(double value)
{
    if (!(value >= 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 4294967295u;
    return (uint32_t)value;
}

KIV_EXPORT void double_to_ieee_80(unsigned char *dest, double value)
{
    if (!dest)
        return;
    unsigned sign = 0;
    if (std::signbit(value) && value != 0.0) {
        sign = 0x8000;
        value = -value;
    }
    unsigned exponent = 0;
    uint32_t hi = 0, lo = 0;
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        hi = 0xC0000000u;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        hi = 0x80000000u;
    } else if (value != 0.0) {
        int e2 = 0;
        double m = std::frexp(value, &e2);  // value = m * 2^e2, m in [0.5, 1)
        exponent = (unsigned)(e2 - 1 + 16383);
        double scaled = std::ldexp(m, 32);  // the leading bit at bit 31
        hi = myDoubleToUlong(scaled);
        lo = myDoubleToUlong(std::ldexp(scaled - hi, 32));
    }
    unsigned top = sign | exponent;
    dest[0] = (unsigned char)(top >> 8);
    dest[1] = (unsigned char)top;
    for (int i = 0; i < 4; i++) {
        dest[2 + i] = (unsigned char)(hi >> (24 - 8 * i));
        dest[6 + i] = (unsigned char)(lo >> (24 - 8 * i));
    }
}
