/* Kernel-only string helpers: the platform's debugger-string output. The
   sized quoted copy (quotestring_copy_sized), for destinations of known size
   where the exported call takes one of unknown size, is with the kernel's
   shared helpers (core/internal/callcast.h). Same threading rules as
   kiv/strings.h. */
#ifndef KIV_CORE_STRINGS_H
#define KIV_CORE_STRINGS_H

#include <stddef.h>

#include "kiv/strings.h"

#include "core/internal/callcast.h"

/* The platform's debugger-string output: writes the length-prefixed text and
   a line feed to standard error. */
void DebugStr(const unsigned char *pstr);

#endif
