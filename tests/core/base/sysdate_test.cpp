// System time and dates under fixed clocks and chosen time zones: 1904-based
// seconds, their conversion to and from local dates (also under daylight
// saving), the relative-day rules, the localised text with "Today " and
// "Yesterday ", and reading dates from text.

#include "kiv/sysdate.h"

#include "../../../core/base/sysdate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Milliseconds since 1970 in UTC. The fixed clock reads it anew at each call, so a test moves the
// time by plain assignment. SetUp does not reset it, so a test that depends on the time sets it
// first.
int64_t g_now = 0;
uint32_t g_counter = 0;
int64_t fixed_now() { return g_now; }
uint32_t fixed_counter() { return g_counter; }

// Milliseconds since 1970 of a UTC calendar time.
int64_t utc_ms(int year, int month, int day, int hour = 0, int minute = 0)
{
    // tm counts years from 1900 and months from 0. timegm reads the fields as UTC whatever TZ
    // says, so the result does not shift with zone(); mktime would apply the chosen zone.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return (int64_t)timegm(&t) * 1000;
}

t_datetime date(uint32_t y, uint32_t mo, uint32_t d, uint32_t h = 0, uint32_t mi = 0,
                uint32_t s = 0)
{
    return t_datetime{y, mo, d, h, mi, s, 0};
}

// Compares the whole struct byte by byte, so the millisecond takes part too, and a field left
// unset makes two dates differ.
bool same(const t_datetime &a, const t_datetime &b) { return memcmp(&a, &b, sizeof a) == 0; }

// The date comes by value so that a temporary from date() can be passed on by address.
long relative(t_datetime d) { return sysdateformat_relative(&d); }
uint64_t seconds_of(t_datetime d) { return systime_datetoseconds(&d); }

std::string formatted(t_datetime d, long flags)
{
    char text[128];
    sysdateformat_formatdatetime(&d, flags, nullptr, text, sizeof text);
    return text;
}

std::string show(const t_datetime &d)
{
    char text[64];
    snprintf(text, sizeof text, "%u-%u-%u %u:%u:%u.%u", d.year, d.month, d.day, d.hour, d.minute,
             d.second, d.millisecond);
    return text;
}

// Each test runs in its own process: the zone and locale chosen here are
// the ones the C library and ICU start with.
class SysDate : public testing::Test
{
protected:
    void zone(const char *tz)
    {
        // POSIX zone strings count west of UTC as positive: "EST5" is five hours behind and
        // "CET-1" one hour ahead. The C library rereads TZ at tzset, so both calls belong
        // together.
        setenv("TZ", tz, 1);
        tzset();
    }
    void SetUp() override
    {
        setenv("LC_ALL", "en_US.UTF-8", 1);
        zone("UTC0");
        kiv_internal_systime_setclocks(fixed_now, fixed_counter);
    }
    void TearDown() override { kiv_internal_systime_setclocks(nullptr, nullptr); }
    void today(int year, int month, int day, int hour = 12)
    {
        g_now = utc_ms(year, month, day, hour);
    }
};

}  // namespace

TEST_F(SysDate, SecondsCountFrom1904OnTheLocalClock)
{
    g_now = 0;  // 1970-01-01 00:00:00 UTC
    // From 1904 to 1970 there are 66 years with 17 leap days, 24107 days in all; times 86400 that
    // makes 2082844800 seconds.
    EXPECT_EQ(systime_seconds(), 2082844800u);
    zone("EST5");
    EXPECT_EQ(systime_seconds_behind_utc(), 18000);
    EXPECT_EQ(systime_seconds(), 2082844800u - 18000u);
    zone("CET-1");
    EXPECT_EQ(systime_seconds_behind_utc(), -3600);
    g_now = 1999;
    EXPECT_EQ(systime_datetime_milliseconds(), 1999);
    // 1999 milliseconds hold one whole second, the rest is cut and not rounded; the 3600 is the
    // hour by which the zone is ahead of UTC.
    EXPECT_EQ(systime_seconds(), 2082844800u + 3600u + 1u);
}

TEST_F(SysDate, MillisecondCounterGivesSixtiethsOfASecond)
{
    g_counter = 1000;
    EXPECT_EQ(systime_ms(), 1000u);
    // 1000 milliseconds times 60 / 1000 is 60 ticks. The 16 milliseconds below make 0.96 of a
    // tick, which is cut to 0.
    EXPECT_EQ(systime_ticks(), 60);
    g_counter = 16;
    EXPECT_EQ(systime_ticks(), 0);
    kiv_internal_systime_setclocks(nullptr, nullptr);
    uint32_t a = systime_ms();
    EXPECT_GE(systime_ms(), a);
}

// The local clock keeps the winter offset all year, so converting "now" to
// seconds and back gives the local wall clock also in summer.
TEST_F(SysDate, SecondsToDateGivesTheLocalWallClockInSummerAndWinter)
{
    // Daylight saving runs from the second Sunday in March to the first Sunday in November, so of
    // the three cases the July one alone falls inside it. The last case also steps back over a
    // year's end.
    zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(systime_seconds_behind_utc(), 18000);
    struct Case {
        int64_t now;
        t_datetime local;
    } cases[] = {
        {utc_ms(2014, 1, 15, 17, 30), date(2014, 1, 15, 12, 30)},
        {utc_ms(2014, 7, 1, 17, 30), date(2014, 7, 1, 13, 30)},  // daylight saving
        {utc_ms(2014, 1, 1, 3, 0), date(2013, 12, 31, 22, 0)},
    };
    for (const Case &c : cases) {
        g_now = c.now;
        t_datetime now{}, back{};
        systime_datetime(&now);
        EXPECT_TRUE(same(now, c.local)) << show(now);
        // In the July case 17:30 UTC less 18000 seconds counts as 12:30, and the conversion has to
        // add the summer hour to reach 13:30. Turning the date into seconds, checked next, takes
        // that hour off again.
        systime_secondstodate(systime_seconds(), &back);
        EXPECT_TRUE(same(back, c.local)) << show(back);
        EXPECT_EQ(systime_datetoseconds(&c.local), systime_seconds());
    }
}

TEST_F(SysDate, DateToSecondsAndBackIsTheSameDate)
{
    for (const char *tz : {"UTC0", "EST5", "EST5EDT,M3.2.0,M11.1.0", "JST-9"}) {
        zone(tz);
        // The last date is one second past the largest signed 32-bit count from 1970, 03:14:07 on
        // that day in UTC. The July date falls under daylight saving in one of the zones.
        for (t_datetime d : {date(1904, 1, 1, 12), date(2012, 2, 29, 23, 59, 59),
                             date(2014, 7, 4, 9, 5), date(2038, 1, 19, 3, 14, 8)}) {
            t_datetime back{};
            systime_secondstodate(systime_datetoseconds(&d), &back);
            EXPECT_TRUE(same(back, d)) << tz << " " << show(d) << " -> " << show(back);
        }
    }
    // The seconds carry no fraction: 999 milliseconds are dropped and do not round up to the next
    // second.
    t_datetime with_ms = date(2014, 3, 7, 9, 5);
    with_ms.millisecond = 999;
    EXPECT_EQ(systime_datetoseconds(&with_ms), seconds_of(date(2014, 3, 7, 9, 5)));
}

TEST_F(SysDate, RelativeDaysFollowTheCalendar)
{
    // The answer is 1 for today, -1 for yesterday and 0 for other days, tomorrow included. In
    // 2012, a leap year, 29 February is the day before 1 March, so 28 February gives 0, while in
    // 2013 the 28th gives -1. The same day a year earlier gives 0 as well.
    struct Case {
        t_datetime when;
        int today[3];
        long expected;
    } cases[] = {
        {date(2014, 5, 1, 9), {2014, 5, 1}, 1}, {date(2014, 5, 3, 23), {2014, 5, 4}, -1},
        {date(2014, 5, 2), {2014, 5, 4}, 0},    {date(2014, 4, 30), {2014, 5, 1}, -1},
        {date(2014, 3, 30), {2014, 4, 1}, 0},   {date(2014, 3, 31), {2014, 4, 1}, -1},
        {date(2014, 6, 30), {2014, 7, 1}, -1},  {date(2014, 1, 30), {2014, 2, 1}, 0},
        {date(2012, 2, 29), {2012, 3, 1}, -1},  {date(2012, 2, 28), {2012, 3, 1}, 0},
        {date(2013, 2, 28), {2013, 3, 1}, -1},  {date(2013, 12, 31), {2014, 1, 1}, -1},
        {date(2013, 12, 30), {2014, 1, 1}, 0},  {date(2013, 5, 1), {2014, 5, 1}, 0},
        {date(2014, 5, 2), {2014, 5, 1}, 0},
    };
    for (const Case &c : cases) {
        today(c.today[0], c.today[1], c.today[2]);
        EXPECT_EQ(sysdateformat_relative(&c.when), c.expected) << show(c.when);
    }
}

// Dates are local: just after local midnight is today, not the evening
// before in UTC.
TEST_F(SysDate, RelativeDaysAreLocal)
{
    zone("EST5");
    today(2014, 5, 1, 15);  // 10:00 local
    EXPECT_EQ(relative(date(2014, 5, 1, 2)), 1);
    EXPECT_EQ(relative(date(2014, 4, 30, 23)), -1);
    today(2014, 5, 1, 3);  // still 30 April, 22:00 local
    EXPECT_EQ(relative(date(2014, 4, 30, 8)), 1);
}

TEST_F(SysDate, FormatsTodayAndYesterdayAsTheTimeOnly)
{
    zone("EST5");
    // 17:00 UTC is noon in this zone, so the local date is 7 March too.
    today(2014, 3, 7, 17);
    std::string s = formatted(date(2014, 3, 7, 9, 5), SYSDATEFORMAT_FLAGS_RELATIVE);
    // rfind with position 0 can match at the very start and nowhere else, so this tests the
    // prefix.
    EXPECT_EQ(s.rfind("Today ", 0), 0u) << s;
    EXPECT_NE(s.find("9:05"), std::string::npos) << s;
    EXPECT_EQ(s.find("2014"), std::string::npos) << s;

    s = formatted(date(2014, 3, 6, 21, 30), SYSDATEFORMAT_FLAGS_RELATIVE);
    EXPECT_EQ(s.rfind("Yesterday ", 0), 0u) << s;
    EXPECT_NE(s.find("9:30"), std::string::npos) << s;

    // Without the flag, or on other days: the medium date and the short time.
    for (long flags : {0L, (long)SYSDATEFORMAT_FLAGS_RELATIVE}) {
        // With flags 0 the date is today's own, which must still be written out; with the relative
        // flag it is a day that is neither today nor yesterday.
        s = formatted(flags ? date(2014, 2, 1, 9, 5) : date(2014, 3, 7, 9, 5), flags);
        EXPECT_NE(s.find(flags ? "Feb 1, 2014" : "Mar 7, 2014"), std::string::npos) << s;
        EXPECT_NE(s.find("9:05"), std::string::npos) << s;
        EXPECT_EQ(s.find("Today"), std::string::npos) << s;
    }
}

TEST_F(SysDate, FormattedTextStaysWithinTheBuffer)
{
    today(2014, 3, 7);
    char full[128], cut[9];
    // The buffer has nine bytes and the call below is told of eight, so the last 'x' guards the
    // end. At most seven characters and the terminator fit, and they must be the start of the full
    // text.
    memset(cut, 'x', sizeof cut);
    t_datetime d = date(2014, 3, 7, 9, 5);
    sysdateformat_formatdatetime(&d, SYSDATEFORMAT_FLAGS_RELATIVE, nullptr, full, sizeof full);
    sysdateformat_formatdatetime(&d, SYSDATEFORMAT_FLAGS_RELATIVE, nullptr, cut, 8);
    EXPECT_EQ(cut[8], 'x');
    EXPECT_LE(strlen(cut), 7u);
    EXPECT_EQ(std::string(full).rfind(cut, 0), 0u);
    // A size of 1 has room for the terminator alone, so the result is an empty string.
    char one[1] = {'x'};
    sysdateformat_formatdatetime(&d, 0, nullptr, one, 1);
    EXPECT_EQ(one[0], 0);
}

TEST_F(SysDate, ReadsDatesFromTextAndZeroesWhatIsMissing)
{
    struct Case {
        const char *text;
        t_datetime expected;
    } cases[] = {
        {"2014-3-7 9:05:00", date(2014, 3, 7, 9, 5, 0)},
        {"2014-12-31 23:59:58", date(2014, 12, 31, 23, 59, 58)},
        {"2014-3", date(2014, 3, 0)},
        {"not a date", date(0, 0, 0)},
        {"", date(0, 0, 0)},
    };
    for (const Case &c : cases) {
        t_datetime d;
        // The struct is filled with a pattern first, so a field that the reader leaves alone shows
        // up as garbage where a zero is expected. "2014-3" gives day 0.
        memset(&d, 0x5a, sizeof d);
        sysdateformat_strftimetodatetime(c.text, &d);
        EXPECT_TRUE(same(d, c.expected)) << c.text << " -> " << show(d);
    }
}

TEST_F(SysDate, AdjustsUtcFieldsToTheSystemZone)
{
    zone("EST5");
    t_datetime d = date(2014, 1, 1, 3, 0, 7);
    d.millisecond = 500;
    sysdateformat_adjustfortimezone(&d);
    // 03:00 less five hours is 22:00 on the day before, here in the year before. The seconds stay,
    // while the 500 milliseconds come back as 0.
    EXPECT_TRUE(same(d, date(2013, 12, 31, 22, 0, 7))) << show(d);
}

TEST_F(SysDate, FirstWeekdayIsTheLocalesOwn)
{
    // The answer rests on the locale that SetUp puts into LC_ALL.
    EXPECT_EQ(sysdateformat_firstweekday(), 1);  // Sunday in the United States
}
