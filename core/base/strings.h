/* Kernel-only string helpers: the sized forms the kernel uses where the
   exported calls take a destination of unknown size. Same threading rules as
   kiv/strings.h. */
#ifndef KIV_CORE_STRINGS_H
#define KIV_CORE_STRINGS_H

#include <stddef.h>

#include "kiv/strings.h"

/* quotestring_copy into a destination of size bytes: the text is cut so the
   quoting and the terminating zero always fit. Null for size 0. */
char *quotestring_copy_sized(const char *s, char *dst, size_t size, long escape);

/* The platform's debugger-string output: writes the length-prefixed text and
   a line feed to standard error. */
void DebugStr(const unsigned char *pstr);

#endif
