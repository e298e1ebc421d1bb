/* Lessons: a patcher to start from, a movie that shows the work and its
   steps, read from ".kivlesson" files in the "lessons" folders of packages
   or offered by a remote lesson server; their status from the calendar
   history, the topic index, and the headmaster whose clients hear
   "lesson_status_changed" (data: the lesson, or null when the set of lessons
   changed). The catalogue lists them all in browser order. Main thread. */
#ifndef KIV_LESSON_H
#define KIV_LESSON_H

#include "kiv/sysdate.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _lesson t_lesson;
typedef struct _dictionary t_dictionary;

/* Status codes. */
enum {
  LESSON_NOTSTARTED = 0,
  LESSON_STARTED = 1,
  LESSON_COMPLETED = 2,
  LESSON_INPROGRESS = 3,
  LESSON_NOTDOWNLOADED = 4,
  LESSON_DOWNLOADING = 5
};

/* Registers "lesson" and "headmaster" and makes the topic table; once. */
KIV_EXPORT void lesson_initclass(void);
/* Reads a lesson file ("lesson %s: can't open" and null when it does not
   read) and opens it when open is non-zero. */
KIV_EXPORT t_lesson *lesson_new(const char *filename, short path, long open);
/* Fills a lesson from its dictionary, which the lesson keeps. A remote
   entry takes only its description and download addresses. */
KIV_EXPORT void lesson_read(t_lesson *x, t_dictionary *d, long remote);
/* A step time: a number of milliseconds, or "minutes:seconds:hundredths";
   anything else 0. */
KIV_EXPORT double lesson_parsetime(const atom *a);
/* The status code; true with the history day in date when it came from the
   history. */
KIV_EXPORT long lesson_getstatus(t_lesson *x, t_datetime *date, long *code);
/* The status's translated text ("" for an unknown code) and its interface
   colour's name. */
KIV_EXPORT const char *lesson_statustext(long code);
KIV_EXPORT const char *lesson_statuscolorname(long code);
/* Records the lesson as opened (or completed) today and notifies. */
KIV_EXPORT void lesson_addtohistory(t_lesson *x, long completed);
/* Opens the lesson's start patcher, or brings the open one to the front. */
KIV_EXPORT void lesson_open(t_lesson *x);
/* All topics, sorted; the caller frees the array with sysmem_freeptr. */
KIV_EXPORT long lessontopics_getsorted(long *count, symbol ***topics);
KIV_EXPORT long lessontopics_contains(symbol *topic, t_lesson *x);
KIV_EXPORT object *headmaster_get(void);
/* The width of the lesson drawer: 38 % of the first display's work area,
   at most 500. */
KIV_EXPORT long lesson_drawerwidth(void);

/* Step timing of a lesson being played, safe for lessons without steps and
   movies of no length. The end of step k: its stop, or for a last step
   without one the movie's duration less 1 ms; -1 when there is no step k. */
KIV_EXPORT double lesson_stepstop(t_lesson *x, long k, double duration);
/* The step whose start <= time < stop, or -1. */
KIV_EXPORT long lesson_stepat(t_lesson *x, double time, double duration);
/* "mm:ss / mm:ss" of the time and the duration. */
KIV_EXPORT void lesson_timetext(double time, double duration, char *text, long size);
/* Where the scrubber stands for the time: 0 to 1, 0 for a movie of no
   length. */
KIV_EXPORT double lesson_timefraction(double time, double duration);

/* The catalogue: every local lesson of the packages' "lessons" folders and
   the remote list's entries, in browser order. Loaded once. */
KIV_EXPORT void lessoncatalog_load(void);
KIV_EXPORT void lessoncatalog_add(t_lesson *x);
/* The catalogue's lessons in order, up to max; the count there is. */
KIV_EXPORT long lessoncatalog_get(t_lesson **out, long max);
/* Loads the lesson's cover picture, from the cache folder when it is there,
   else from the search path, in place of an earlier one; nothing when the
   lesson names none or it does not load. */
KIV_EXPORT void lessoncover_load(t_lesson *x);
/* The lesson's cover picture (the catalogue keeps it), or null. */
KIV_EXPORT struct _jsurface *lessoncover_get(t_lesson *x);
/* True when a comes before b in the catalogue. */
KIV_EXPORT long lessoncatalog_before(t_lesson *a, t_lesson *b);

/* The remote lesson server's base address: the user's preference
   "remotelessonurl" (in the simple preferences), else "disabled". Only
   https addresses are ever fetched; no message sets it. */
KIV_EXPORT const char *remotelessons_baseurl(void);
/* Starts fetching the remote list; its entries are merged into the
   catalogue on the main thread once it is in. */
KIV_EXPORT void remotelessons_fetchlist(void);
/* Merges the text of a remote list into the catalogue, as a fetch does
   (without fetching covers). */
KIV_EXPORT void remotelessons_mergelist(const char *text, long size);
/* Starts downloading a remote lesson, to be checked and installed on the
   main thread once it is in (the lesson is then local); true when the
   download started. */
KIV_EXPORT long remotelesson_download(t_lesson *x);
/* The number of remote transfers not yet taken in. */
KIV_EXPORT long remotelessons_busy(void);
/* Stops every remote transfer and waits for their threads; the answers are
   taken in as cancelled, or dropped when closing (at quit). */
KIV_EXPORT void remotelessons_cancel(long closing);
/* The name kept of a remote text for a file or folder: the text when it is
   a plain name of letters, digits, ".", "_" and "-" that does not start with
   "."; else the empty text. */
KIV_EXPORT const char *remotelessons_safename(const char *text, char *out, long size);

/* The lesson browser: a new browser (the catalogue loaded first when it is
   not) with its patcher and a patcher view of it made with the name (the
   empty symbol: a view without a window of its own, for a sidebar drawer).
   The view's "owner" is the browser, which the caller frees when done; null
   when no browser could be made. */
KIV_EXPORT object *lessonbrowser_getview(symbol *name);

/* The lesson window of a lesson opened in ownerview's patcher: its view is
   shown in the owner's sidebar drawer. Without an owner view it opens as a
   window of its own. Frees itself when the owner patcher goes. */
KIV_EXPORT object *lessonwindow_new(t_lesson *lesson, object *ownerview);
/* A step popup for the step numbered number (from 1; -1 the introduction,
   1000 the completion panel) with its text, placed at the right of the
   owner view's patching area of width areawidth. */
KIV_EXPORT object *lessondesc_new(object *ownerview, object *window, long number, const char *text,
                                  long areawidth);
/* Starts the guided tour of the tour file named (the owner is unused);
   answers 0 whether or not the tour could be made. */
KIV_EXPORT long kiv_showtour(object *owner, symbol *name);

KIV_END_C

#endif
