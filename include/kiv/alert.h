/* Alerts and quit checks: the kernel's modal questions that belong to no one
   window class. ouchstring and the calls built on it (memouch, memloadouch,
   memwriteouch, stackouch) may be called from any thread; off the main
   thread they queue one alert for the main thread and drop the rest until
   it has been shown. Every other call here runs on the main thread. */
#ifndef KIV_ALERT_H
#define KIV_ALERT_H

#include "kiv/types.h"

KIV_BEGIN_C

/* An alert without a window, every button enabled; the button chosen, or 0
   for a null text. */
KIV_EXPORT long advise_explain(const char *text, const char *explanation, const char *button1,
                               const char *button2, const char *button3);
/* The same, attached to the window's system window, but answered 1 for the
   first button, 3 for the second and 2 for the third; 3 also when the third
   button has no title or the alert ended without a button. */
KIV_EXPORT long wind_advise_explain(object *window, const char *text, const char *explanation,
                                    const char *button1, const char *button2, const char *button3);
/* "Yes", "No", "Cancel" over at most 255 formatted characters. */
KIV_EXPORT long advise(const char *fmt, ...) KIV_PRINTF(1, 2);
/* "Save", "Cancel", "Don't Save" over at most 2047 formatted characters,
   answered 1 for Save, 3 for Cancel (also when no one answered), 2 for
   Don't Save. "Save" is disabled after wind_advise_disablesave, and
   "Cancel" left out after wind_nocancel while Save is enabled, until the
   window's close code clears the requests. */
KIV_EXPORT long wind_advise(object *window, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void wind_nocancel(void);
KIV_EXPORT void wind_advise_disablesave(void);

/* An alert with an "OK" button over at most 255 formatted characters. */
KIV_EXPORT void ouchstring(const char *fmt, ...) KIV_PRINTF(1, 2);
/* Queues the text (at most 255 characters) as the one alert waiting for the
   main thread; dropped while another one waits. */
KIV_EXPORT void warn_defer(const char *text);
/* Shows the waiting alert, then forgets it. Main thread. */
KIV_EXPORT void warn_exec(void);

/* Posts the error "<name>: read failed". */
KIV_EXPORT void readerror(const char *name);
/* Alerts "Out of memory", "Not enough memory to open <name>" and "Not enough
   memory to write <name>". */
KIV_EXPORT void memouch(void);
KIV_EXPORT void memloadouch(const char *name);
KIV_EXPORT void memwriteouch(const char *name);
/* The alert after the outlets stopped on a runaway send; then outlets send
   again. */
KIV_EXPORT void stackouch(void);

/* Marks the window's patcher clean; nothing for a null window or patcher. */
KIV_EXPORT void wind_clean(object *window);
/* wind_clean on every window; the window class's answer, or null without
   that class. */
KIV_EXPORT void *wind_allclean(void);
/* Asks every window to close and quits when all did; a second request while
   one runs returns at once. */
KIV_EXPORT void wind_quit(void);

KIV_END_C

#endif
