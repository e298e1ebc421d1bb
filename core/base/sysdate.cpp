// System time and date formatting. Instants come from JUCE's Time, local
// calendar fields from the C library's time zone (TZ included); localised text
// comes from ICU in the user's default locale, in a zone of the offset the C
// library gives for that instant, so the text always shows the same wall
// clock as the fields. No state is shared beyond the clock hooks, which only
// tests set.

#include "core/base/sysdate.h"

#include <juce_core/juce_core.h>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/unistr.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

std::atomic<int64_t (*)(void)> g_now_hook{nullptr};
std::atomic<uint32_t (*)(void)> g_counter_hook{nullptr};

int64_t now_ms()
{
    auto hook = g_now_hook.load(std::memory_order_acquire);
    return hook ? hook() : juce::Time::currentTimeMillis();
}

// The local calendar fields of an instant. JUCE's field getters take the
// seconds and milliseconds modulo with the sign of the instant, which breaks
// dates before 1970 (the seconds count from 1904), so the fields come from
// the C library's local time of the floored second, as JUCE's own do.
void local_fields(int64_t ms, t_datetime *out)
{
    int64_t seconds = ms / 1000, rest = ms % 1000;
    if (rest < 0) {
        seconds -= 1;
        rest += 1000;
    }
    time_t t = (time_t)seconds;
    std::tm fields{};
    localtime_r(&t, &fields);
    out->year = (uint32_t)(fields.tm_year + 1900);
    out->month = (uint32_t)fields.tm_mon + 1;
    out->day = (uint32_t)fields.tm_mday;
    out->hour = (uint32_t)fields.tm_hour;
    out->minute = (uint32_t)fields.tm_min;
    out->second = (uint32_t)fields.tm_sec;
    out->millisecond = (uint32_t)rest;
}

// A calendar field held to the range the toolkit's day arithmetic takes
// without overflowing its integers.
int field(uint32_t v, int low, int high)
{
    return v < (uint32_t)low ? low : v > (uint32_t)high ? high : (int)v;
}

// The instant of local calendar fields (month 1 to 12); each field is held to
// its calendar range (years up to 9999; a 0 month or day still counts back).
juce::Time local_instant(const t_datetime *d)
{
    return juce::Time(field(d->year, 0, 9999), field(d->month, 0, 12) - 1, field(d->day, 0, 31),
                      field(d->hour, 0, 23), field(d->minute, 0, 59), field(d->second, 0, 59),
                      field(d->millisecond, 0, 999), true);
}

bool is_last_day_of_month(const t_datetime &d)
{
    if (d.day == 31)
        return true;  // any month: 31 is always the last
    switch (d.month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return d.day == 30;
    case 2:
        return d.day == (d.year % 4 == 0 ? 29u : 28u);
    default:
        return false;
    }
}

// The platform date styles (none 0, short 1, medium 2) in ICU's terms.
icu::DateFormat::EStyle icu_style(int style)
{
    switch (style) {
    case 0:
        return icu::DateFormat::kNone;
    case 1:
        return icu::DateFormat::kShort;
    default:
        return icu::DateFormat::kMedium;
    }
}

// The local offset from UTC in effect at the instant, in seconds east.
long local_offset_at(int64_t ms)
{
    time_t seconds = (time_t)(ms / 1000);
    std::tm t{};
    localtime_r(&seconds, &t);
    return t.tm_gmtoff;
}

std::string format_instant(int64_t ms, int date_style)
{
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateTimeInstance(
        icu_style(date_style), icu::DateFormat::kShort, icu::Locale::getDefault()));
    if (!formatter)
        return {};
    formatter->adoptTimeZone(new icu::SimpleTimeZone((int32_t)(local_offset_at(ms) * 1000),
                                                     icu::UnicodeString("local")));
    icu::UnicodeString text;
    formatter->format((UDate)ms, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

// Copies as much of the text as fits in size - 1 bytes, never cutting a
// UTF-8 sequence, and terminates.
void copy_bounded(const std::string &text, char *out, long size)
{
    size_t n = std::min(text.size(), (size_t)size - 1);
    if (n < text.size())
        while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80)
            --n;
    memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

extern "C" KIV_EXPORT void kiv_internal_systime_setclocks(int64_t (*now)(void),
                                                          uint32_t (*counter)(void))
{
    g_now_hook.store(now, std::memory_order_release);
    g_counter_hook.store(counter, std::memory_order_release);
}

// ---- Clocks ----

KIV_EXPORT uint32_t systime_ms(void)
{
    auto hook = g_counter_hook.load(std::memory_order_acquire);
    return hook ? hook() : juce::Time::getMillisecondCounter();
}

KIV_EXPORT long systime_ticks(void) { return (long)((double)systime_ms() * 0.06); }

KIV_EXPORT int64_t systime_datetime_milliseconds(void) { return now_ms(); }

// Measured on every call: the same fields read as local time and as UTC.
KIV_EXPORT long systime_seconds_behind_utc(void)
{
    int64_t local = juce::Time(2012, 0, 0, 0, 0, 0, 0, true).toMilliseconds();
    int64_t utc = juce::Time(2012, 0, 0, 0, 0, 0, 0, false).toMilliseconds();
    return (long)(int32_t)((local - utc) / 1000);
}

KIV_EXPORT uint64_t systime_seconds(void)
{
    return (uint64_t)(now_ms() / 1000 + (int64_t)SYSTIME_SECONDS_1904_TO_1970 -
                      systime_seconds_behind_utc());
}

KIV_EXPORT void systime_datetime(t_datetime *out)
{
    if (out)
        local_fields(now_ms(), out);
}

KIV_EXPORT void systime_secondstodate(uint64_t seconds, t_datetime *out)
{
    if (!out)
        return;
    int64_t ms = ((int64_t)seconds + systime_seconds_behind_utc()) * 1000 -
                 (int64_t)SYSTIME_SECONDS_1904_TO_1970 * 1000;
    local_fields(ms, out);
}

KIV_EXPORT uint64_t systime_datetoseconds(const t_datetime *date)
{
    if (!date)
        return 0;
    return (uint64_t)(local_instant(date).toMilliseconds() / 1000 +
                      (int64_t)SYSTIME_SECONDS_1904_TO_1970 - systime_seconds_behind_utc());
}

// ---- Dates as text ----

KIV_EXPORT void sysdateformat_strftimetodatetime(const char *text, t_datetime *out)
{
    if (!out)
        return;
    *out = t_datetime{};
    if (!text)
        return;
    int f[6] = {};
    sscanf(text, "%d-%d-%d %d:%d:%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    out->year = (uint32_t)f[0];
    out->month = (uint32_t)f[1];
    out->day = (uint32_t)f[2];
    out->hour = (uint32_t)f[3];
    out->minute = (uint32_t)f[4];
    out->second = (uint32_t)f[5];
}

KIV_EXPORT long sysdateformat_firstweekday(void)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !calendar)
        return 1;
    long first = (long)calendar->getFirstDayOfWeek(status);
    return U_FAILURE(status) ? 1 : first;
}

KIV_EXPORT void sysdateformat_adjustfortimezone(t_datetime *date)
{
    if (!date)
        return;
    juce::Time utc((int)date->year, (int)date->month - 1, (int)date->day, (int)date->hour,
                   (int)date->minute, (int)date->second, 0, false);
    local_fields(utc.toMilliseconds(), date);
    date->millisecond = 0;
}

// The date is taken as local time, as the formatter reads it and as the
// dates made by systime_secondstodate are.
KIV_EXPORT long sysdateformat_relative(const t_datetime *date)
{
    if (!date)
        return 0;
    t_datetime today;
    systime_datetime(&today);
    const t_datetime &d = *date;
    if (today.year == d.year && today.month == d.month) {
        if (today.day == d.day)
            return 1;
        return today.day == d.day + 1 ? -1 : 0;
    }
    if (today.year == d.year && today.month == d.month + 1 && today.day == 1)
        return d.month <= 11 && is_last_day_of_month(d) ? -1 : 0;
    if (today.year == d.year + 1 && today.month == 1 && today.day == 1 && d.month == 12 &&
        d.day == 31)
        return -1;
    return 0;
}

KIV_EXPORT void sysdateformat_formatdatetime(const t_datetime *date, long flags, void *, char *text,
                                             long size)
{
    if (!text || size <= 0)
        return;
    text[0] = 0;
    if (!date)
        return;
    long relative = (flags & SYSDATEFORMAT_FLAGS_RELATIVE) ? sysdateformat_relative(date) : 0;
    int date_style = relative ? 0 : 2;
    std::string formatted;
    try {
        formatted = format_instant(local_instant(date).toMilliseconds(), date_style);
    } catch (const std::bad_alloc &) {
        return;
    }
    if (relative == 1)
        formatted = "Today " + formatted;
    else if (relative == -1)
        formatted = "Yesterday " + formatted;
    copy_bounded(formatted, text, size);
}
