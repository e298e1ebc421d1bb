/* Kernel-only parts of console output: the seam through which posted errors
   reach the error-listening objects. Any thread may post; the seam is set
   once, by the start-up of the built-in objects, before errors are posted. */
#ifndef KIV_CORE_CONSOLE_H
#define KIV_CORE_CONSOLE_H

#include "kiv/console.h"

#include <cstddef>

/* The bytes of one console line: at most 2047 characters and the terminator. */
constexpr size_t kConsoleLineBytes = 2048;

/* Writes the text as one line ("%s\n", a line feed of its own not doubled)
   to the system log, standard error, while mirroring is on
   (console_setmirror); nothing otherwise or for null. Any thread. */
void console_mirrorline(const char *text);

/* Receives every error line with the object it is attributed to (or null),
   after the line has gone to the console and before the error is counted.
   Null (the default, while no error listener exists) stops the dispatch. */
typedef void (*console_errordispatch_fn)(object *x, const char *text);
void console_seterrordispatch(console_errordispatch_fn fn);

#endif
