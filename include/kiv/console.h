/* Console output: printf-style posting of messages, errors, warnings and
   internal bugs, optionally attributed to an object, and the low-level debug
   output to the system log (standard error). Callable from any thread; a line
   holds at most 2047 characters. */
#ifndef KIV_CONSOLE_H
#define KIV_CONSOLE_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Kinds of console line. */
enum { CONSOLE_POST = 0, CONSOLE_ERROR = 1, CONSOLE_WARNING = 2, CONSOLE_BUG = 3 };

/* Posts one formatted line of the kind: a message, an error (counted), a
   warning, an internal bug; a text longer than a line is cut. */
KIV_EXPORT void post(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void error(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void warn(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void bug(const char *fmt, ...) KIV_PRINTF(1, 2);
/* Sets both to 0, for older externals. */
KIV_EXPORT void post_getpos(short *x, short *y);

/* As post, error, warn and bug, the line attributed to x (null: to none). */
KIV_EXPORT void object_post(object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void object_error(object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void object_warn(object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void object_bug(object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
/* An error shown in the window of the patcher the object stands in; an
   object in no patcher posts it as object_error does. */
KIV_EXPORT void object_error_obtrusive(object *x, const char *fmt, ...) KIV_PRINTF(2, 3);

/* Unformatted helpers built on post. */
KIV_EXPORT void poststring(const char *s);
KIV_EXPORT void postlong(long n);
/* A line holding one line feed. */
KIV_EXPORT void xsetpost(void);
/* Kept for old callers: posts an internal-bug line saying so. */
KIV_EXPORT void post_displayrecent(void);

/* Formats and writes to the system log only, never to the console window. */
KIV_EXPORT void cpost(const char *fmt, ...) KIV_PRINTF(1, 2);

/* The number of error lines posted since start-up or the last
   errorcount_set, and setting it. */
KIV_EXPORT long errorcount_get(void);
KIV_EXPORT void errorcount_set(long count);

/* Bring the console window to the front (post_mayshow: only while the
   console-at-startup option is on). There is no console window yet, so
   both do nothing. */
KIV_EXPORT void post_show(void);
KIV_EXPORT void post_mayshow(void);
KIV_EXPORT void post_init(void);

/* The mirror flag: while set, every posted line is also written to the
   system log. The "kiv" receiver's "setmirrortoconsole" and
   "getmirrortoconsole" messages set and read it. */
KIV_EXPORT void console_setmirror(long on);
KIV_EXPORT long console_getmirror(void);

KIV_END_C

/* The console window's queue and rows are the shell's (kiv/consolewindow.h),
   the posting of an atom the values' (kiv/atom.h); code outside the kernel
   gets them here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/atom.h"
#include "kiv/consolewindow.h"
#endif

#endif
