// System time and date formatting. Instants come from JUCE's Time, local
// calendar fields from the C library's time zone (TZ included); localised text
// comes from ICU in the user's default locale, in a zone of the offset the C
// library gives for that instant, so the text always shows the same wall
// clock as the fields. No state is shared beyond the clock hooks, which only
// tests set.

#include "core/base/sysdate.h"

#include "kiv/console.h"
#include "core/base/dynlib.h"

#include <juce_core/juce_core.h>
#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::atomic<int64_t (*)(void)> g_now_hook{nullptr};
std::atomic<uint32_t (*)(void)> g_counter_hook{nullptr};

// The toolkit makes a local instant with mktime, which rereads the time
// zone and replaces the C library's zone text each time. The library's own
// lock around that is invisible to the thread checker, and the file
// database's scan makes dates on its worker while the main thread does:
// every local conversion here goes through this lock.
std::mutex &zone_lock()
{
    static std::mutex lock;
    return lock;
}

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
    {
        std::lock_guard<std::mutex> held(zone_lock());
        localtime_r(&t, &fields);
    }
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
    std::lock_guard<std::mutex> held(zone_lock());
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
UDateFormatStyle icu_style(int style)
{
    switch (style) {
    case 0:
        return UDAT_NONE;
    case 1:
        return UDAT_SHORT;
    default:
        return UDAT_MEDIUM;
    }
}

// ICU's formatting half (libicui18n), loaded with the first date formatted or
// calendar asked rather than at start-up. Its C names carry ICU's version.
#define ICU_NAME_TEXT(name) #name
#define ICU_NAME(name) ICU_NAME_TEXT(name)
struct icu_i18n {
    decltype(&::udat_open) open;
    decltype(&::udat_format) format;
    decltype(&::udat_close) close;
    decltype(&::ucal_open) cal_open;
    decltype(&::ucal_getAttribute) cal_attribute;
    decltype(&::ucal_close) cal_close;
};

const icu_i18n *icu_i18n_load()
{
    static icu_i18n c;
    static const bool loaded = [] {
        void *lib =
            dlopen("libicui18n.so." ICU_NAME(U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL);
        bool ok = lib && dynlib_resolve(lib, ICU_NAME(udat_open), &c.open) &&
                  dynlib_resolve(lib, ICU_NAME(udat_format), &c.format) &&
                  dynlib_resolve(lib, ICU_NAME(udat_close), &c.close) &&
                  dynlib_resolve(lib, ICU_NAME(ucal_open), &c.cal_open) &&
                  dynlib_resolve(lib, ICU_NAME(ucal_getAttribute), &c.cal_attribute) &&
                  dynlib_resolve(lib, ICU_NAME(ucal_close), &c.cal_close);
        if (!ok)
            error("dates as text need ICU's libicui18n: %s", dlerror());
        return ok;
    }();
    return loaded ? &c : nullptr;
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
    const icu_i18n *icu = icu_i18n_load();
    if (!icu)
        return {};
    // A zone of the offset the C library gives, without daylight rules, as
    // ICU's custom zone name ("GMT+05:30:00").
    long offset = local_offset_at(ms);
    char zone[32];
    snprintf(zone, sizeof zone, "GMT%c%02ld:%02ld:%02ld", offset < 0 ? '-' : '+',
             std::labs(offset) / 3600, std::labs(offset) / 60 % 60, std::labs(offset) % 60);
    UChar zone_id[32];
    int32_t zone_length = 0;
    for (; zone[zone_length]; zone_length++)
        zone_id[zone_length] = (UChar)zone[zone_length];
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat *formatter = icu->open(UDAT_SHORT, icu_style(date_style), nullptr, zone_id,
                                       zone_length, nullptr, 0, &status);
    if (U_FAILURE(status) || !formatter)
        return {};
    std::vector<UChar> text(64);
    int32_t length =
        icu->format(formatter, (UDate)ms, text.data(), (int32_t)text.size(), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        text.resize((size_t)length + 1);
        length =
            icu->format(formatter, (UDate)ms, text.data(), (int32_t)text.size(), nullptr, &status);
    }
    icu->close(formatter);
    if (U_FAILURE(status))
        return {};
    std::string utf8((size_t)length * 3 + 1, '\0');
    int32_t written = 0;
    u_strToUTF8(utf8.data(), (int32_t)utf8.size(), &written, text.data(), length, &status);
    if (U_FAILURE(status))
        return {};
    utf8.resize((size_t)written);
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
    std::lock_guard<std::mutex> held(zone_lock());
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
    const icu_i18n *icu = icu_i18n_load();
    if (!icu)
        return 1;
    UErrorCode status = U_ZERO_ERROR;
    UCalendar *calendar = icu->cal_open(nullptr, 0, nullptr, UCAL_DEFAULT, &status);
    if (U_FAILURE(status) || !calendar)
        return 1;
    long first = (long)icu->cal_attribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
    icu->cal_close(calendar);
    return first;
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
