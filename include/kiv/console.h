/* Console output: printf-style posting of messages, errors, warnings and
   internal bugs, optionally attributed to an object. Callable from any thread;
   a line holds at most 2047 characters. */
#ifndef KIV_CONSOLE_H
#define KIV_CONSOLE_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Kinds of console line. */
enum { CONSOLE_POST = 0, CONSOLE_ERROR = 1, CONSOLE_WARNING = 2, CONSOLE_BUG = 3 };

KIV_EXPORT void post(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void error(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void warn(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void bug(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void object_post(object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void object_error(object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void object_warn(object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void object_bug(object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void poststring(const char *s);
KIV_EXPORT void cpost(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT long errorcount_get(void);
KIV_EXPORT void errorcount_set(long count);
KIV_EXPORT void post_init(void);

/* The console window's line queue: one line for the object (or null) of the
   given kind. The text is plain text, never a format. */
KIV_EXPORT void object_poststring(object *x, long kind, long flags, const char *text);

/* Until the console window exists, lines can be echoed to a function: the
   headless program prints them, tests collect them. Null stops the echo. */
typedef void (*console_echo_fn)(void *ctx, object *x, long kind, const char *text);
KIV_EXPORT void console_setecho(console_echo_fn fn, void *ctx);

KIV_END_C

#endif
