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
/* The atom's appendatom text, trailing blank included; nothing for atoms
   without a text form. */
KIV_EXPORT void postatom(const atom *a);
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

/* The flags of a post: start a new line (or only when the object differs
   from the line being assembled), add the text to the line, end the line and
   show it. The posting functions above pass all of 1, 2 and 4. */
enum {
  CONSOLE_FLAG_NEWLINE = 1,
  CONSOLE_FLAG_ADD = 2,
  CONSOLE_FLAG_END = 4,
  CONSOLE_FLAG_NEWOBJECT = 8
};

/* The console's post queue: one post for the object (or null) of the given
   kind, from any thread. The text is plain text, never a format; one final
   line feed is dropped. Until console_open the posts are kept (the latest
   10000); afterwards they wait in a ring of 10000 that the main thread
   drains, and posts beyond it are dropped until it is empty, which the
   console then reports in an error line. */
KIV_EXPORT void object_poststring(object *x, long kind, long flags, const char *text);

/* The console exists from now on: the kept posts become its first rows.
   Main thread. */
KIV_EXPORT void console_open(void);
KIV_EXPORT long console_isopen(void);
/* Turns up to 10000 waiting posts into rows and answers how many; the
   console's queue element calls it on the main thread (at most once per
   200 ms under a steady stream of posts), tests call it directly. */
KIV_EXPORT long console_drain(void);

/* A row of the console: its object (null when there is none or it was freed
   since), kind, the name shown beside it and its text. */
typedef struct t_console_row {
  object *x;
  long kind;
  char source[256];
  char text[2050];
} t_console_row;
KIV_EXPORT long console_rowcount(void);
/* Copies row index (0 the oldest): 0, or -1 when there is no such row. */
KIV_EXPORT long console_getrow(long index, t_console_row *row);
KIV_EXPORT void console_clearrows(void);
/* Removes the rows at the indices (any order; indices that are no row are
   skipped) and answers how many went. */
KIV_EXPORT long console_removerows(const long *indices, long count);
/* Told on the main thread after a drain added or extended rows. */
typedef void (*console_rows_fn)(void *ctx);
KIV_EXPORT void console_setrowslistener(console_rows_fn fn, void *ctx);

/* The console window ("kivwindow", Window > Console): whether it is shown. */
KIV_EXPORT long console_window_isvisible(void);
/* The window's commands by name: "copy", "cut", "clr", "selectall",
   "sortbytime", "showonlyerrors", "reveal", "dialog", "kivclearall",
   "windsave", "windsaveas". 0 when it ran, -1 when the window is not made,
   the command is unknown or not enabled now. */
KIV_EXPORT long console_window_command(const char *name);
/* 1 when the command is enabled now, 0 when not, -1 when unknown. */
KIV_EXPORT long console_window_commandenabled(const char *name);
/* The rows the window lists (all rows, or only those that are not posts
   while "showonlyerrors" is on): their number, and row i of them as
   console_getrow gives it. Selecting first .. first + count - 1 of them
   replaces the selection (count 0 clears it). */
KIV_EXPORT long console_window_rowcount(void);
KIV_EXPORT long console_window_getrow(long index, t_console_row *row);
KIV_EXPORT void console_window_selectrows(long first, long count);
/* Writes the listed rows' text ("name: text", one line a row) to the file
   name in the folder path; 0, or -1 when there is no text or the file cannot
   be written. */
KIV_EXPORT long console_window_saveto(const char *name, short path);

/* Until the console window exists, lines can be echoed to a function: the
   headless program prints them, tests collect them. `source` is the name the
   console shows beside the line: the object's "postname" answer or its class
   name, the empty text for none. Null stops the echo. */
typedef void (*console_echo_fn)(void *ctx, object *x, long kind, const char *source,
                                const char *text);
KIV_EXPORT void console_setecho(console_echo_fn fn, void *ctx);

KIV_END_C

#endif
