/* Byte order: reversing 16-, 32- and 64-bit values for big-endian data on a
   little-endian processor. Pure functions; any thread. */
#ifndef KIV_BYTEORDER_H
#define KIV_BYTEORDER_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Reverse the 2, 4 or 8 bytes at p in place. */
KIV_EXPORT void byteorder_swap_pointer_16(unsigned char *p);
KIV_EXPORT void byteorder_swap_pointer_32(unsigned char *p);
KIV_EXPORT void byteorder_swap_pointer_64(unsigned char *p);
/* Write the reversed bytes of src to dst (which must not overlap src). */
KIV_EXPORT void byteorder_swap_pointer_16_copy(const unsigned char *src, unsigned char *dst);
KIV_EXPORT void byteorder_swap_pointer_32_copy(const unsigned char *src, unsigned char *dst);
KIV_EXPORT void byteorder_swap_pointer_64_copy(const unsigned char *src, unsigned char *dst);
/* Read 4 or 8 big-endian bytes as a number. */
KIV_EXPORT float byteorder_swap_pointer_32_to_float32(const unsigned char *p);
KIV_EXPORT double byteorder_swap_pointer_64_to_float64(const unsigned char *p);
/* A float or double with its bytes reversed. */
KIV_EXPORT float swapf32(float f);
KIV_EXPORT double swapf64(double f);

KIV_END_C

#endif
