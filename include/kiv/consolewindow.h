/* The console window's side of the console (the application shell): the
   queue every post goes through on its way to the window, the rows the
   window keeps, the window's commands, and the echo of lines before the
   window exists. The posting calls themselves are kiv/console.h's. */
#ifndef KIV_CONSOLEWINDOW_H
#define KIV_CONSOLEWINDOW_H

#include "kiv/types.h"

KIV_BEGIN_C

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
