/* The 80-bit IEEE 754 extended format of sound-file headers (the sample rate
   of AIFF files): 10 big-endian bytes, sign and 15-bit exponent biased by
   16383, then a 64-bit mantissa with an explicit leading bit. Pure functions,
   callable from any thread. */
#ifndef KIV_SF_SUPPORT_IEEE80_H
#define KIV_SF_SUPPORT_IEEE80_H

#include <stdint.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* Writes the value into the 10 bytes at dest. Zero (also -0.0) is ten zero
   bytes; infinities and NaN get the all-ones exponent. */
KIV_EXPORT void double_to_ieee_80(unsigned char *dest, double value);

/* The value truncated to an unsigned 32-bit integer, for 0 to 4294967295;
   below that (and NaN) 0, above it 4294967295. */
KIV_EXPORT uint32_t myDoubleToUlong(double value);

KIV_END_C

#endif
