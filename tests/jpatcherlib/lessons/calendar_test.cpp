// The calendar: the month arithmetic of the grids (leap years, first
// weekdays, the six-week grid for weeks starting on Sunday or Monday) and
// the history file: one entry per file and day at its latest place, day
// states, date categories, entries read without a time or with a folder
// that is gone, the file reading back to the same history, and the files
// the user opens recorded by kind, with no file yet being no fault.

#include "jpatcherlib/lessons/history_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/calendar.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jsonfile.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

TEST(CalendarMonth, LengthsAndFirstWeekdays)
{
    // The weekday counts from Sunday as 0 and the last number is the length of the month before:
    // February 2016 starts on a Monday (1), has 29 days and follows 31 days of January. 1900 and
    // 2100 divide by 100 but not by 400, so they are no leap years, while 2000 is one.
    struct Case {
        long year, month, first, days, before;
    } cases[] = {
        {2016, 2, 1, 29, 31}, {2024, 2, 4, 29, 31},  {2100, 2, 1, 28, 31},
        {2000, 2, 2, 29, 31}, {2020, 3, 0, 31, 29},  {2023, 3, 3, 31, 28},
        {2024, 1, 1, 31, 31}, {2026, 12, 2, 31, 30}, {1900, 2, 4, 28, 31},
    };
    for (const Case &c : cases) {
        // Starting at -1 makes a result the call leaves unwritten fail its comparison.
        long first = -1, days = -1, before = -1;
        calendar_monthinfo(c.year, c.month, &first, &days, &before);
        EXPECT_EQ(first, c.first) << c.year << "-" << c.month;
        EXPECT_EQ(days, c.days) << c.year << "-" << c.month;
        EXPECT_EQ(before, c.before) << c.year << "-" << c.month;
    }
    long first = -1, days = -1, before = -1;
    calendar_monthinfo(2024, 13, &first, &days, &before);
    EXPECT_EQ(days, 0) << "no month 13";
}

TEST(CalendarMonth, GridCells)
{
    // Cells count from 0, seven to a row; weekstart is 1 for Sunday and 2 for Monday, and the last
    // number of the day is 1 only inside the month asked for. December 2023 starts on a Friday, so
    // with Sunday weeks five cells precede it; cell 41, the last of six weeks, is day 41 - 5 + 1 =
    // 37, and 37 - 31 gives 6 January.
    struct Case {
        long year, month, cell, weekstart;
        t_calendar_day day;
    } cases[] = {
        {2020, 3, 0, 1, {2020, 3, 1, 1}},    // March 2020 starts on a Sunday
        {2020, 3, 6, 2, {2020, 3, 1, 1}},    // ... the seventh column when weeks start on Monday
        {2020, 3, 5, 2, {2020, 2, 29, 0}},   // the leap day before it, grey
        {2024, 1, 0, 1, {2023, 12, 31, 0}},  // December of the year before
        {2024, 1, 0, 2, {2024, 1, 1, 1}},    // a Monday first
        {2023, 12, 41, 1, {2024, 1, 6, 0}},  // January of the next year
        {2026, 2, 28, 1, {2026, 3, 1, 0}},   // February 2026 fills exactly four weeks
        {2026, 2, 27, 1, {2026, 2, 28, 1}},
    };
    for (const Case &c : cases) {
        t_calendar_day d = {};
        calendar_cellday(c.year, c.month, c.cell, c.weekstart, &d);
        EXPECT_EQ(d.year, c.day.year) << c.year << "-" << c.month << " cell " << c.cell;
        EXPECT_EQ(d.month, c.day.month) << c.year << "-" << c.month << " cell " << c.cell;
        EXPECT_EQ(d.day, c.day.day) << c.year << "-" << c.month << " cell " << c.cell;
        EXPECT_EQ(d.inmonth, c.day.inmonth) << c.year << "-" << c.month << " cell " << c.cell;
    }
}

using kivtest::daykey;

t_datetime today()
{
    t_datetime d = {};
    systime_datetime(&d);
    return d;
}

// The member no_history is built before SetUp and destroyed after TearDown, so each test starts
// without a history file and leaves none behind, also when a check in its body fails.
class CalendarHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The files have to be real, since an entry whose folder does not exist is not listed.
        folder = kivtest::make_temp_folder("calendar");
        for (const char *name : {"a.kivpat", "b.kivpat", "tour.kivlesson"})
            std::ofstream(folder / name) << "{}";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path(const char *name) const { return (folder / name).string(); }
    // Replaces the whole history with the given JSON. The stream is a temporary, closed at the end
    // of its statement, so the text is on disk before calendar_load reads it.
    void write(const std::string &json)
    {
        std::ofstream(file) << json;
        calendar_load();
    }

    kivtest::EmptyHistory no_history;
    const std::filesystem::path file = kivtest::history_file();
    std::filesystem::path folder;
};

TEST_F(CalendarHistory, OneEntryPerFileAndDayAndTheFileReadsBack)
{
    // Four adds leave two entries: the second add of a.kivpat replaces the first, taking its new
    // name and the last place, and the path in a missing folder is dropped.
    symbol *doc = gensym("document"), *type = gensym("JSON");
    calendar_additem(path("a.kivpat").c_str(), "a", type, doc);
    calendar_additem(path("b.kivpat").c_str(), "b", type, doc);
    calendar_additem(path("a.kivpat").c_str(), "a again", type, doc);
    calendar_additem("/no/such/folder/c.kivpat", "c", type, doc);
    const t_datetime d = today();
    // Room for one more than the three entries expected at most, so a surplus entry has a place to
    // appear.
    t_calendar_entry entries[4];
    ASSERT_EQ(calendar_dayentries(d.year, d.month, d.day, entries, 4), 2);
    EXPECT_STREQ(entries[0].name, "b");
    EXPECT_STREQ(entries[1].name, "a again") << "moved to the end";
    EXPECT_EQ(calendar_daystate(d.year, d.month, d.day), 1);

    // One completed lesson raises the state of the day from 1 to 2, although the documents are
    // still there.
    calendar_additem(path("tour.kivlesson").c_str(), "Tour", gensym("lesson"),
                     gensym("completed_lesson"));
    EXPECT_EQ(calendar_daystate(d.year, d.month, d.day), 2);

    calendar_load();  // what the file says
    ASSERT_EQ(calendar_dayentries(d.year, d.month, d.day, entries, 4), 3);
    EXPECT_STREQ(entries[0].name, "b");
    EXPECT_EQ(std::string(entries[1].pathname), path("a.kivpat"));
    // Symbols are compared by pointer, which works because gensym gives the same symbol for the
    // same text, also after a reload.
    EXPECT_EQ(entries[1].type, type);
    EXPECT_EQ(entries[2].kind, gensym("completed_lesson"));
    // Entry times are seconds since 1970 in UTC, like time(); five seconds of slack cover a slow
    // run.
    EXPECT_LE(std::abs(entries[2].time - (int64_t)time(nullptr)), 5);
    EXPECT_EQ(calendar_daystate(d.year, d.month, d.day), 2);
    EXPECT_EQ(calendar_numitemsinrange(gensym("today")), 3);
    EXPECT_EQ(calendar_numitemsinrange(gensym("yesterday")), 0);

    // The file is read here as a plain dictionary, past the calendar's own reader, which pins the
    // stored form: a day key holding an array with one dictionary per entry, in list order. Three
    // stored entries also show that the one in the missing folder was never written.
    t_dictionary *stored = nullptr;
    short prefs = 0;
    preferences_path("", 1, &prefs);
    ASSERT_EQ(dictionary_read("kivcalendar.json", prefs, &stored), 0);
    const char *stamp = nullptr;
    long count = 0;
    atom *day = nullptr;
    ASSERT_EQ(dictionary_getatoms(stored, gensym(daykey(0).c_str()), &count, &day), 0);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(
        dictionary_getstring((t_dictionary *)atom_getobj(&day[0]), gensym("timestring"), &stamp),
        0);
    EXPECT_EQ(std::string(stamp), std::to_string(entries[0].time)) << "seconds as text";
    // Freed only after the last use of the atoms and the text that were read out of it.
    object_free(stored);
}

// The history names the files the user opened: only the user reads it, even
// where the file was there before with wider bits.
TEST_F(CalendarHistory, TheFileIsTheUsersAlone)
{
    std::ofstream(file) << "{}";
    // The mode is set explicitly because the umask decides the bits of a newly made file.
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    calendar_additem(path("a.kivpat").c_str(), "a", gensym("JSON"), gensym("document"));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the nine permission
    // bits to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CalendarHistory, FilesTheUserOpensAreRecordedByKind)
{
    {
        kivtest::ConsoleCapture console;
        // The fixture has just removed the file, so this load finds none.
        calendar_load();
        EXPECT_TRUE(console.lines().empty()) << "no history file yet is an empty history";
    }
    const char *patcher = R"({"patcher":{"boxes":[],"lines":[]}})";
    std::ofstream(folder / "doc.kivpat") << patcher;
    std::ofstream(folder / "guide.kivhelp") << patcher;
    // Cut off inside the boxes array, so it does not parse as JSON.
    std::ofstream(folder / "bad.kivpat") << R"({"patcher":{"boxes":[)";
    short id = 0;
    char name[KIV_PATH_MAX] = "";
    // The id is the folder's and serves for all three files below; the name that comes back is not
    // used again.
    ASSERT_EQ(path_frompathname(path("doc.kivpat").c_str(), &id, name), 0);
    dropload_flushqueue();
    {
        kivtest::ConsoleCapture console;  // the damaged one's line
        // The order of opening is the order of the entries checked below.
        for (const char *opened : {"doc.kivpat", "guide.kivhelp", "bad.kivpat"})
            dropload(opened, id);
    }
    const t_datetime d = today();
    t_calendar_entry entries[4];
    ASSERT_EQ(calendar_dayentries(d.year, d.month, d.day, entries, 4), 2)
        << "the damaged document opened nothing to remember";
    // The expected path is rebuilt from the folder id, the same form in which the file was handed
    // to dropload, and not taken from the temp folder's own spelling.
    char full[KIV_PATH_MAX] = "";
    path_topathname(id, "doc.kivpat", full);
    EXPECT_EQ(std::string(entries[0].pathname), full);
    EXPECT_STREQ(entries[0].name, "doc");
    EXPECT_EQ(entries[0].type, gensym("JSON"));
    EXPECT_EQ(entries[0].kind, gensym("document"));
    EXPECT_STREQ(entries[1].name, "guide");
    EXPECT_EQ(entries[1].kind, gensym("helpfile"));
}

TEST_F(CalendarHistory, EntriesReadFromAFileAndTheirDateCategories)
{
    // The time argument is raw JSON with its own leading comma, so an empty string gives an entry
    // with no time at all.
    auto entry = [&](const std::string &name, const std::string &time) {
        return "{\"pathname\": \"" + path(name.c_str()) + "\", \"name\": \"" + name +
               "\", \"kind\": \"document\", \"type\": \"JSON\"" + time + "}";
    };
    // Four days, not in date order: 7 days back without a time, 30 back with a numeric time, 1
    // back with a file whose folder is gone, and 14 back with the time as text.
    write("{\"" + daykey(7) + "\": [" + entry("a.kivpat", "") + "], \"" + daykey(30) + "\": [" +
          entry("b.kivpat", ", \"time\": 1000") + "], \"" + daykey(1) + "\": [" +
          "{\"pathname\": \"/no/such/folder/gone.kivpat\", \"name\": \"gone\"}" + "], \"" +
          daykey(14) + "\": [" + entry("b.kivpat", ", \"timestring\": \"1234567890\"") + "]}");
    // Yesterday counts 0 because its only file is gone, and an unknown category counts 0 as well.
    // The single entry of "last30days" is the one 14 days back, as its time shows further down, so
    // the one 30 days back falls in neither that category nor "morethan30days".
    struct Case {
        const char *category;
        long count;
    } cases[] = {{"today", 0},      {"yesterday", 0}, {"7daysago", 1},       {"last2weeks", 1},
                 {"last30days", 1}, {"6daysago", 0},  {"morethan30days", 0}, {"nonsense", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(calendar_numitemsinrange(gensym(c.category)), c.count) << c.category;

    t_calendar_entry e = {};
    ASSERT_TRUE(calendar_getnthiteminrange(gensym("7daysago"), 0, &e));
    t_datetime local = {};
    // The date call takes local seconds since 1904 while the entry holds UTC seconds since 1970,
    // so the epoch offset is added and the zone's lag subtracted: five hours behind UTC takes off
    // 18000.
    systime_secondstodate(
        (uint64_t)e.time + SYSTIME_SECONDS_1904_TO_1970 - systime_seconds_behind_utc(), &local);
    EXPECT_EQ(local.hour, 12u) << "no time: noon of the key's day";
    EXPECT_EQ(local.minute, 0u);
    // The index counts from 0, so 1 is already past the single entry.
    EXPECT_FALSE(calendar_getnthiteminrange(gensym("7daysago"), 1, &e));
    ASSERT_TRUE(calendar_getnthiteminrange(gensym("last30days"), 0, &e));
    // This time lies in 2009, yet the entry counted as a recent one: categories go by the day key,
    // not by the entry's time.
    EXPECT_EQ(e.time, 1234567890);

    // The same arithmetic as daykey(1), so both name the same day.
    const t_datetime yesterday = [] {
        t_datetime d = {};
        systime_secondstodate(systime_seconds() - 86400, &d);
        return d;
    }();
    EXPECT_EQ(calendar_daystate(yesterday.year, yesterday.month, yesterday.day), 1)
        << "its only entry is gone, the day stays";
}

TEST_F(CalendarHistory, FindsTheLatestEntryOfAFile)
{
    auto lesson = [&](const char *kind) {
        return "{\"pathname\": \"" + path("tour.kivlesson") +
               "\", \"name\": \"Tour\", \"type\": \"lesson\", \"kind\": \"" + kind + "\"}";
    };
    // The same file on three days, with the newest day in the middle of the text, so its place in
    // the file does not give the answer away.
    write("{\"" + daykey(3) + "\": [" + lesson("completed_lesson") + "], \"" + daykey(1) + "\": [" +
          lesson("lesson") + "], \"" + daykey(5) + "\": [" + lesson("lesson") + "]}");
    // Without flags the newest entry wins, one day back, and oldest first gives five days back.
    // Asking for a completed one passes over the newer start and finds the day three back.
    struct Case {
        long flags;
        const char *want;
        int days_ago;
        const char *kind;
    } cases[] = {
        {0, nullptr, 1, "lesson"},
        {CALENDAR_FIND_OLDESTFIRST, nullptr, 5, "lesson"},
        {CALENDAR_FIND_WANTKIND, "completed_lesson", 3, "completed_lesson"},
    };
    for (const Case &c : cases) {
        // The kind goes both ways: read as the wanted kind when the flag asks for it, and set to
        // the kind of the entry found.
        symbol *kind = c.want ? gensym(c.want) : nullptr;
        t_datetime date = {};
        // The search takes a bare file name although the history stores full paths.
        EXPECT_TRUE(calendar_findlatest("tour.kivlesson", gensym("lesson"), c.flags, &date, &kind));
        char key[32];
        snprintf(key, sizeof key, "%04u-%02u-%02u", date.year, date.month, date.day);
        EXPECT_EQ(key, daykey(c.days_ago)) << c.flags;
        EXPECT_EQ(kind, gensym(c.kind)) << c.flags;
    }
    // Starts as a real kind, so the null checked below can only come from the call clearing it.
    symbol *kind = gensym("lesson");
    t_datetime date = {};
    EXPECT_FALSE(calendar_findlatest("other.kivlesson", gensym("lesson"), 0, &date, &kind));
    EXPECT_EQ(kind, nullptr);
    EXPECT_EQ(date.year, 0u);
}

}  // namespace
