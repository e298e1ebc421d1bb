/* The calendar: month arithmetic for the month grids, and the history of
   what the user opened and completed, one list of entries per day, kept in
   "kivcalendar.json" in the preferences folder and rewritten after every
   addition. Lessons take their status from it. Main thread. */
#ifndef KIV_CALENDAR_H
#define KIV_CALENDAR_H

#include "kiv/sysdate.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* A day in a month grid. */
typedef struct _calendar_day {
  long year;
  long month;   /* 1 to 12 */
  long day;     /* 1 to 31 */
  long inmonth; /* 1 when the day belongs to the month shown */
} t_calendar_day;

/* One history entry, as the history holds it; the texts stay valid until
   the history changes. */
typedef struct _calendar_entry {
  int64_t time; /* seconds since 1970-01-01 UTC */
  symbol *kind; /* "document", "project", "helpfile", "lesson", "completed_lesson" */
  const char *pathname;
  const char *name;
  symbol *type;
} t_calendar_entry;

/* calendar_findlatest flags. */
#define CALENDAR_FIND_OLDESTFIRST 1
#define CALENDAR_FIND_WANTKIND 2

/* The month's first weekday (0 Sunday to 6 Saturday), its number of days
   and the number of days of the month before it, by the Gregorian calendar
   for every year. A month outside 1 to 12 gives zeros. */
KIV_EXPORT void calendar_monthinfo(long year, long month, long *firstweekday, long *days,
                                   long *daysbefore);
/* The day shown in cell 0 to 41 of the six-week grid of a month, for weeks
   starting on weekstart (1 Sunday, 2 Monday). */
KIV_EXPORT void calendar_cellday(long year, long month, long cell, long weekstart,
                                 t_calendar_day *out);

/* Records that the file was opened now (or, for lessons, completed): a
   file keeps one entry per day, at its latest place. Nothing is recorded
   for a path outside the search path's folders. */
KIV_EXPORT void calendar_additem(const char *pathname, const char *name, symbol *type,
                                 symbol *kind);
/* The newest (or with CALENDAR_FIND_OLDESTFIRST the oldest) day's entry of
   that type whose last path component is filename; with
   CALENDAR_FIND_WANTKIND the search goes on until an entry of *kind is
   found, leaving the last one examined. Fills date and *kind; true when an
   entry was found. With none *kind is null and the date zero. */
KIV_EXPORT long calendar_findlatest(const char *filename, symbol *type, long flags,
                                    t_datetime *date, symbol **kind);
/* Entries of the days of a date category ("today", "yesterday", "2daysago"
   ... "7daysago", "last2weeks", "last30days"; anything else has no days). */
KIV_EXPORT long calendar_numitemsinrange(symbol *category);
/* The n-th of them, most recent day first and oldest first within a day;
   false past the end. */
KIV_EXPORT long calendar_getnthiteminrange(symbol *category, long n, t_calendar_entry *out);
/* 0 no entries that day, 1 entries, 2 a completed lesson among them. */
KIV_EXPORT long calendar_daystate(long year, long month, long day);
/* The entries of one day in the order kept, up to max; the count there is. */
KIV_EXPORT long calendar_dayentries(long year, long month, long day, t_calendar_entry *out,
                                    long max);
/* Reads the history file again, replacing what the history holds; the
   first use of any call above reads it once. */
KIV_EXPORT void calendar_load(void);
/* The object whose clients hear "modified" after each addition. */
KIV_EXPORT object *calendar_history(void);
/* Registers the class "calendar" of that object (nobox); once. */
KIV_EXPORT void calendar_initclass(void);

KIV_END_C

#endif
