/* System time and dates. systime_ reads the clocks and converts between
   seconds and calendar dates; sysdateformat_ turns a date into localised
   text for the user, with "Today" and "Yesterday" in place of the date when
   asked. Seconds count from 1904-01-01 00:00:00 on a local clock that keeps
   one fixed offset from UTC all year (the offset at the turn of 2011 to
   2012); dates are broken-down local calendar fields. Any thread. */
#ifndef KIV_SYSDATE_H
#define KIV_SYSDATE_H

#include <stddef.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* A date: local calendar fields. */
typedef struct _datetime {
  uint32_t year;  /* e.g. 2014 */
  uint32_t month; /* 1 to 12 */
  uint32_t day;   /* 1 to 31 */
  uint32_t hour;  /* 0 to 23 */
  uint32_t minute;
  uint32_t second;
  uint32_t millisecond;
} t_datetime;

KIV_STATIC_ASSERT(sizeof(t_datetime) == 28, "datetime is seven 32-bit fields");
KIV_STATIC_ASSERT(offsetof(t_datetime, millisecond) == 24, "datetime.millisecond");

/* Seconds from 1904-01-01 to 1970-01-01. */
#define SYSTIME_SECONDS_1904_TO_1970 2082844800ULL

/* sysdateformat_formatdatetime: "Today " or "Yesterday " and the time in
   place of the date for those days. */
#define SYSDATEFORMAT_FLAGS_RELATIVE 16

/* The millisecond counter since the system started (wraps). */
KIV_EXPORT uint32_t systime_ms(void);
/* Sixtieths of a second of the same counter. */
KIV_EXPORT long systime_ticks(void);
/* Now, in milliseconds since 1970-01-01 UTC. */
KIV_EXPORT int64_t systime_datetime_milliseconds(void);
/* The local clock's offset behind UTC in seconds (positive west). */
KIV_EXPORT long systime_seconds_behind_utc(void);
/* Now, as seconds since 1904 on the local clock. */
KIV_EXPORT uint64_t systime_seconds(void);
KIV_EXPORT void systime_datetime(t_datetime *out);
KIV_EXPORT void systime_secondstodate(uint64_t seconds, t_datetime *out);
KIV_EXPORT uint64_t systime_datetoseconds(const t_datetime *date);

/* Reads "%d-%d-%d %d:%d:%d" (year, month, day, hour, minute, second); the
   fields the text lacks are 0, the millisecond always. */
KIV_EXPORT void sysdateformat_strftimetodatetime(const char *text, t_datetime *out);
/* The first day of the week of the user's calendar: 1 Sunday ... 7 Saturday. */
KIV_EXPORT long sysdateformat_firstweekday(void);
/* Takes the fields as UTC and replaces them with the same instant in the
   system time zone (millisecond 0). */
KIV_EXPORT void sysdateformat_adjustfortimezone(t_datetime *date);
/* 1 when the local date is today, -1 yesterday, else 0. */
KIV_EXPORT long sysdateformat_relative(const t_datetime *date);
/* The date (medium style) and time (short style) in the user's locale, as
   UTF-8 within size bytes, always terminated. The third argument is not
   used. */
KIV_EXPORT void sysdateformat_formatdatetime(const t_datetime *date, long flags, void *unused,
                                             char *text, long size);

KIV_END_C

#endif
