/* Kernel-only parts of console output: the size of a line. The mirror of
   lines to the system log (console_mirrorline) is with the kernel's shared
   helpers (core/internal/callcast.h), the seam through which posted errors
   reach the error-listening objects (console_seterrordispatch) with the
   calls upward (core/internal/layerhooks.h). */
#ifndef KIV_CORE_CONSOLE_H
#define KIV_CORE_CONSOLE_H

#include "kiv/console.h"

#include <cstddef>

#include "core/internal/callcast.h"
#include "core/internal/layerhooks.h"

/* The bytes of one console line: at most 2047 characters and the terminator. */
constexpr size_t kConsoleLineBytes = 2048;

#endif
