// Lessons: step times as numbers and as "m:s:h" texts, the steps' ends, the
// lesson file read with its defaults, status from the history (newest
// completion first, else the oldest start), topics, the catalogue order, and
// the playing rules on lessons without steps or movies of no length, which
// must neither index a missing step nor divide by zero; "openlesson" opening
// a lesson by its file name.

#include "../../../jpatcherlib/lessons/lesson_record.h"
#include "jpatcherlib/lessons/history_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/atom.h"
#include "kiv/calendar.h"
#include "kiv/fileops.h"
#include "kiv/attribute_access.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/kivcache.h"
#include "kiv/lesson.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(LessonTime, NumbersAndTimeTexts)
{
    // Numbers are milliseconds already; texts are minutes, seconds and hundredths, with the later
    // parts optional. "0:5:50" is 5 * 1000 + 50 * 10 = 5500, "1:30" is 60000 + 30000 and "2" is
    // two whole minutes. One bad part voids the whole text: "1:x" gives 0, not 60000.
    struct Case {
        atom a;
        double ms;
    } cases[] = {
        {{ATOM_LONG, {.integer = 5500}}, 5500},        {{ATOM_FLOAT, {.real = 2.5}}, 2.5},
        {{ATOM_SYM, {.sym = gensym("0:5:50")}}, 5500}, {{ATOM_SYM, {.sym = gensym("1:30")}}, 90000},
        {{ATOM_SYM, {.sym = gensym("2")}}, 120000},    {{ATOM_SYM, {.sym = gensym("soon")}}, 0},
        {{ATOM_SYM, {.sym = gensym("1:x")}}, 0},       {{ATOM_OBJ, {.obj = nullptr}}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lesson_parsetime(&c.a), c.ms) << atom_gettype(&c.a);
    EXPECT_EQ(lesson_parsetime(nullptr), 0);
}

TEST(LessonTime, TimeTextAndScrubberSurviveNoLengthAndNoSteps)
{
    // Texts show whole seconds, so 500 ms reads 00:00. With no duration a plain division would
    // give NaN for 0 / 0 or infinity for 500 / 0, and neither equals the 0 expected here. A time
    // before the start counts as 0 in both the text and the fraction.
    struct Case {
        double time, duration;
        const char *text;
        double fraction;
    } cases[] = {
        {65000, 600000, "01:05 / 10:00", 65000.0 / 600000},
        {0, 0, "00:00 / 00:00", 0},
        {500, 0, "00:00 / 00:00", 0},
        {-20, 1000, "00:00 / 00:01", 0},
    };
    for (const Case &c : cases) {
        char text[32];
        lesson_timetext(c.time, c.duration, text, sizeof text);
        EXPECT_STREQ(text, c.text);
        EXPECT_DOUBLE_EQ(lesson_timefraction(c.time, c.duration), c.fraction);
    }
}

// Gives each test a temp folder, its path id for lesson_new, and an empty history. The history is
// emptied once more after TearDown, when no_history is destroyed.
class Lessons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = kivtest::make_temp_folder("lessons");
        // A failed assertion here makes the test fail without running its body, so no test works
        // with an unset path id.
        ASSERT_EQ(path_fromnativefolder(folder.c_str(), &path), 0);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Writes the lesson file and reads it back, giving null when it does not parse. Using a name
    // again overwrites the earlier file. The stream is closed before lesson_new runs because it is
    // a temporary.
    t_lesson *make(const char *name, const std::string &json)
    {
        std::ofstream(folder / name) << json;
        return lesson_new(name, path, 0);
    }

    kivtest::EmptyHistory no_history;
    const std::filesystem::path history = kivtest::history_file();
    std::filesystem::path folder;
    short path = 0;
};

TEST_F(Lessons, ReadsStepsAndDefaults)
{
    // The first step has its own stop, 0:2:0 or 2000 ms; the second has none but is followed by a
    // start at 7000; the third has neither. That leaves a gap between 2000 and 3000 that belongs
    // to no step.
    t_lesson *x = make("steps.kivlesson", R"({
      "metadata": {"title": "Sines", "level": "intermediate", "sequence": 3,
                   "topics": ["audio", "synthesis"], "id": "sines"},
      "files": {"start_patcher": "sines.kivpat", "movie": "sines.mov"},
      "steps": [{"start": 0, "stop": "0:2:0", "description": "one", "comment": "c1"},
                {"start": "0:3:0", "description": "two"},
                {"start": 7000, "description": "three"}]})");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->title, gensym("Sines"));
    EXPECT_EQ(x->level, 1);
    EXPECT_EQ(x->sequence, 3);
    EXPECT_EQ(x->estimatedtime, 0);
    EXPECT_STREQ(x->description, "");
    EXPECT_EQ(x->endpatcher, nullptr) << "no answer patcher";
    EXPECT_EQ(x->coverimage, nullptr);
    ASSERT_EQ(x->stepcount, 3);
    EXPECT_EQ(x->steps[0].stop, 2000);
    EXPECT_EQ(x->steps[1].stop, 7000) << "a middle step ends where the next starts";
    // With no next step the stop stays -1 in the record, since the end depends on the movie's
    // length; lesson_stepstop works it out once given a duration.
    EXPECT_EQ(x->steps[2].stop, -1);
    EXPECT_STREQ(x->steps[1].comment, "");
    EXPECT_EQ(lesson_stepstop(x, 2, 10000), 9999) << "the last ends 1 ms before the movie";
    // 3500 lies between the second step's start at 3000 and its stop at 7000, so its index, 1,
    // comes back.
    EXPECT_EQ(lesson_stepat(x, 3500, 10000), 1);
    EXPECT_EQ(lesson_stepat(x, 2500, 10000), -1) << "between steps";
    EXPECT_TRUE(lessontopics_contains(gensym("synthesis"), x));
    EXPECT_FALSE(lessontopics_contains(gensym("video"), x));
    long count = 0;
    symbol **topics = nullptr;
    lessontopics_getsorted(&count, &topics);
    // Only a lower bound, because the list is not asked for by lesson and can hold topics of
    // others read in the same process.
    ASSERT_GE(count, 2);
    // Strictly rising order shows both the sorting and that no topic is listed twice.
    for (long i = 1; i < count; i++)
        EXPECT_LT(strcmp(topics[i - 1]->name, topics[i]->name), 0);
    // The array is the caller's to free; the symbols it points to are shared and stay.
    sysmem_freeptr(topics);

    t_lesson *empty = make("empty.kivlesson", R"({"metadata": {"level": "expert"}})");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->level, 0) << "an unknown level word changes nothing";
    EXPECT_EQ(empty->stepcount, 0);
    // Index 0 is already past the end here and -1 is what lesson_stepat gives for no step, so its
    // result can be passed on without a check.
    EXPECT_EQ(lesson_stepstop(empty, 0, 1000), -1);
    EXPECT_EQ(lesson_stepstop(empty, -1, 1000), -1);
    EXPECT_EQ(lesson_stepat(empty, 0, 0), -1);

    // Captured only from here, so the lines checked are those of the broken file.
    kivtest::ConsoleCapture console;
    EXPECT_EQ(make("broken.kivlesson", "{\"metadata\": "), nullptr);
    EXPECT_TRUE(console.contains("lesson broken.kivlesson: can't open"));
}

TEST_F(Lessons, StatusFollowsTheHistory)
{
    t_lesson *x = make("status.kivlesson", R"({"metadata": {"title": "Status"}})");
    ASSERT_NE(x, nullptr);
    // Asks anew each time, so every check below sees the lesson's fields and the history as they
    // are at that moment.
    auto status = [&] {
        long code = -1;
        t_datetime date = {};
        lesson_getstatus(x, &date, &code);
        return code;
    };
    EXPECT_EQ(status(), LESSON_NOTSTARTED);
    // The second argument tells a completion (1) from a start (0).
    lesson_addtohistory(x, 0);
    EXPECT_EQ(status(), LESSON_STARTED);
    lesson_addtohistory(x, 1);
    EXPECT_EQ(status(), LESSON_COMPLETED);
    // From here each state overrides the one before while the completion stays in the history: an
    // open patcher hides it, remote hides that, and downloading shows only once it is set on top
    // of remote.
    x->patcher = (object *)x;  // any open patcher
    EXPECT_EQ(status(), LESSON_INPROGRESS);
    // Cleared at once, since the pointer is no real patcher and must not be left for other code to
    // use.
    x->patcher = nullptr;
    x->remote = 1;
    EXPECT_EQ(status(), LESSON_NOTDOWNLOADED);
    x->downloading = 1;
    EXPECT_EQ(status(), LESSON_DOWNLOADING);
    x->remote = x->downloading = 0;
    EXPECT_STREQ(lesson_statustext(LESSON_COMPLETED), "Completed");
    // A code without a text gives an empty string rather than null, so callers can print the
    // result directly.
    EXPECT_STREQ(lesson_statustext(9), "");
}

TEST_F(Lessons, CompletedEarlierStaysCompletedAndSameNamesShareStatus)
{
    // The history below names only this second file, never the one the lesson is read from, so any
    // status found must come from matching the file name. The file is real because entries in
    // missing folders are not listed.
    std::filesystem::create_directory(folder / "other");
    std::ofstream(folder / "other" / "shared.kivlesson") << "{}";
    t_lesson *x = make("shared.kivlesson", R"({"metadata": {"title": "Shared"}})");
    ASSERT_NE(x, nullptr);
    using kivtest::daykey;
    auto entry = [&](const char *kind) {
        return "{\"pathname\": \"" + (folder / "other" / "shared.kivlesson").string() +
               "\", \"type\": \"lesson\", \"kind\": \"" + kind + "\"}";
    };
    // The start, two days back, is newer than the completion, four days back; the completion still
    // decides both the status and the date.
    std::ofstream(history) << "{\"" + daykey(4) + "\": [" + entry("completed_lesson") + "], \"" +
                                  daykey(2) + "\": [" + entry("lesson") + "]}";
    // The file was written behind the calendar's back, so the history in memory has to be read
    // again.
    calendar_load();
    long code = -1;
    t_datetime date = {};
    EXPECT_TRUE(lesson_getstatus(x, &date, &code));
    EXPECT_EQ(code, LESSON_COMPLETED) << "a file of the same name in another folder";
    char k[32];
    snprintf(k, sizeof k, "%04u-%02u-%02u", date.year, date.month, date.day);
    EXPECT_EQ(k, daykey(4)) << "dated by the completion";
}

// Covers load from the cache folder before the search path, replace an
// earlier picture, and stay away when the lesson names none or a picture
// that is not there or does not read.
TEST_F(Lessons, CoversComeFromTheCacheFolderFirst)
{
    // Writes a blank picture whose width later tells which file was loaded. The writer takes a
    // folder id and a name, so the path is split first, by the call for paths that need not exist
    // yet. The assertion returns from this lambda only, not from the test.
    auto png = [](const fs::path &file, int width) {
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width, 4);
        char name[KIV_PATH_MAX] = "";
        short where = 0;
        ASSERT_EQ(path_frompotentialpathname(file.c_str(), &where, name), 0);
        EXPECT_EQ(jgraphics_image_surface_writepng(s, name, where, 72), 0);
        jgraphics_surface_destroy(s);
    };
    char cache[KIV_PATH_MAX] = "";
    ASSERT_EQ(path_tonativefolder(kivcache_getpath(), cache, sizeof cache), 0);
    // One name is in the lesson's folder only and one is in both, 8 wide there and 5 wide in the
    // cache, so a width of 5 shows that the cache was asked first.
    png(folder / "cover.png", 8);
    png(folder / "shadowed.png", 8);
    png(fs::path(cache) / "shadowed.png", 5);
    std::ofstream(folder / "broken.png") << "not a picture";
    // Without this the covers outside the cache folder would not be on the search path.
    path_addsearchpath(path, 0);
    const struct {
        const char *cover;
        long width;  // 0: no cover
    } cases[] = {
        {"cover.png", 8}, {"shadowed.png", 5}, {"missing.png", 0}, {"broken.png", 0}, {nullptr, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cover ? c.cover : "none");
        const std::string files =
            c.cover ? std::string(R"("files": {"coverimage": ")") + c.cover + "\"}"
                    : "\"files\": {}";
        // Each turn rewrites the same lesson file, so a picture kept from the case before would
        // give a wrong width: "missing.png" follows one that loaded at 5 and must end at 0.
        t_lesson *x = make("covered.kivlesson", "{" + files + "}");
        ASSERT_NE(x, nullptr);
        lessoncover_load(x);
        t_jsurface *image = lessoncover_get(x);
        EXPECT_EQ(image ? jgraphics_image_surface_get_width(image) : 0, c.width);
    }
    // The cache folder lies outside the temp folder, so TearDown does not remove this picture.
    fs::remove(fs::path(cache) / "shadowed.png");
}

TEST(LessonCatalog, Order)
{
    // Everything but the sequence and the title stays zero, so only these two can decide the
    // order.
    auto lesson = [](long sequence, const char *title) {
        t_lesson x = {};
        x.sequence = sequence;
        x.title = gensym(title);
        return x;
    };
    // The lower sequence goes first, whatever the titles: Zeta at -1 comes before Alpha at 0. At
    // equal sequences the titles compare without regard to case, so "alpha" precedes "Beta", which
    // a byte comparison would turn round. Titles that differ only in case are still ordered,
    // "Same" before "same".
    struct Case {
        long seq_a;
        const char *title_a;
        long seq_b;
        const char *title_b;
        bool before;
    } cases[] = {
        {-1, "Zeta", 0, "Alpha", true},  {0, "Alpha", -1, "Zeta", false},
        {-1, "alpha", -1, "Beta", true}, {-1, "Beta", -1, "alpha", false},
        {-1, "Same", -1, "same", true},  {1, "A", 2, "A", true},
        {2, "A", 1, "A", false},
    };
    for (const Case &c : cases) {
        t_lesson a = lesson(c.seq_a, c.title_a), b = lesson(c.seq_b, c.title_b);
        EXPECT_EQ((bool)lessoncatalog_before(&a, &b), c.before)
            << c.seq_a << " " << c.title_a << " / " << c.seq_b << " " << c.title_b;
    }
}

}  // namespace

TEST_F(Lessons, OpenLessonOpensTheNamedFileAndIsSilentOtherwise)
{
    std::ofstream(folder / "tiny.kivpat") << R"({"patcher": {"boxes": [], "lines": []}})";
    std::ofstream(folder / "tiny.kivlesson")
        << R"({"metadata": {"title": "Tiny"}, "files": {"start_patcher": "tiny.kivpat"},
              "steps": [{"start": 0, "description": "one"}]})";
    // The command gets a bare file name, so the folder has to be on the search path.
    path_addsearchpath(path, 0);
    // The program's own object, reached through the symbol it is bound to; the command is sent to
    // it as a message.
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);

    const std::string too_long(3000, 'x');
    // Holds a number where a name belongs; the "no name" case passes the same atom with a count of
    // 0.
    atom none[1];
    atom_setlong(none, 7);
    const struct {
        const char *label;
        long argc;
        const char *name;
    } silent[] = {{"no name", 0, nullptr},
                  {"a number", 1, nullptr},
                  {"no such file", 1, "missing.kivlesson"},
                  {"a name too long to hold", 1, too_long.c_str()}};
    for (const auto &c : silent) {
        SCOPED_TRACE(c.label);
        // A new capture for each case, checked for lines of any kind and not just errors.
        kivtest::ConsoleCapture console;
        atom a[1];
        if (c.name)
            atom_setsym(a, gensym(c.name));
        object_method_typed(kiv, gensym("openlesson"), c.argc, c.name ? a : none, nullptr);
        EXPECT_TRUE(console.texts().empty()) << ::testing::PrintToString(console.texts());
    }

    kivtest::ConsoleCapture console;
    atom a[1];
    atom_setsym(a, gensym("tiny.kivlesson"));
    object_method_typed(kiv, gensym("openlesson"), 1, a, nullptr);
    object_method_typed(kiv, gensym("openlesson"), 1, a, nullptr);  // the same lesson again
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty()) << ::testing::PrintToString(console.texts());
    // Opening it recorded it in the history: a fresh read of the file sees it started.
    long code = -1;
    // A status of started, not in progress, also shows that reading with 0 as the last argument
    // gives a record without an open patcher. The null date must be accepted from a caller that
    // only wants the code.
    EXPECT_TRUE(lesson_getstatus(lesson_new("tiny.kivlesson", path, 0), nullptr, &code));
    EXPECT_EQ(code, LESSON_STARTED);

    // The lesson's patcher has neither the start patcher's file nor its
    // folder, so saving it asks for a name instead of writing over the
    // lesson's own file.
    t_lesson *opened = lesson_new("tiny.kivlesson", path, 1);
    // With 1 as the last argument the lesson comes back with its patcher open, which the checks
    // below need.
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->patcher, nullptr);
    // No path may be told by a null symbol or by an empty one; both pass.
    symbol *file = jpatcher_get_filepath(opened->patcher);
    EXPECT_STREQ(file ? file->name : "", "");
    EXPECT_EQ(object_attr_getsym(opened->patcher, gensym("name")), gensym("lesson Tiny"));
    // The patcher was opened by this test, so it is closed here, before TearDown removes the
    // folder it was read from.
    object_free(opened->patcher);
}
