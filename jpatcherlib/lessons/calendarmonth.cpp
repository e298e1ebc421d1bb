// Month arithmetic of the calendar's month grids (the calendar window's and
// the toolbar's): weekdays, month lengths and the day each of a grid's 42
// cells shows. Pure functions, any thread.

#include "kiv/calendar.h"

namespace {

bool leap(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

long month_length(long year, long month)
{
    static const long days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Sakamoto's rule: the weekday (0 Sunday) of a Gregorian date.
long weekday(long year, long month, long day)
{
    static const long offset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        year -= 1;
    long w = (year + year / 4 - year / 100 + year / 400 + offset[month - 1] + day) % 7;
    return w < 0 ? w + 7 : w;
}

}  // namespace

KIV_EXPORT void calendar_monthinfo(long year, long month, long *firstweekday, long *days,
                                   long *daysbefore)
{
    bool valid = month >= 1 && month <= 12;
    if (firstweekday)
        *firstweekday = valid ? weekday(year, month, 1) : 0;
    if (days)
        *days = valid ? month_length(year, month) : 0;
    if (daysbefore)
        *daysbefore = !valid ? 0 : month == 1 ? 31 : month_length(year, month - 1);
}

KIV_EXPORT void calendar_cellday(long year, long month, long cell, long weekstart,
                                 t_calendar_day *out)
{
    if (!out)
        return;
    long first = 0, days = 0, before = 0;
    calendar_monthinfo(year, month, &first, &days, &before);
    if (weekstart == 2)
        first = first == 0 ? 6 : first - 1;
    *out = {year, month, 0, 0};
    if (cell >= first) {
        long d = cell - first + 1;
        if (d <= days) {
            out->day = d;
            out->inmonth = 1;
        } else {
            out->day = d - days;
            out->month = month == 12 ? 1 : month + 1;
            out->year = month == 12 ? year + 1 : year;
        }
    } else {
        out->day = cell + before + 1 - first;
        out->month = month == 1 ? 12 : month - 1;
        out->year = month == 1 ? year - 1 : year;
    }
}
