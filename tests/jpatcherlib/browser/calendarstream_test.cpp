// The calendar stream's data model over a history file: eleven date
// categories in order, an item listed only under the most recent category
// that holds it, categories without days (and "morethan30days") empty, an
// unknown category reading "today", and a change of the history sorted in
// at once. Its box, made in a patcher, owns one model and frees it.

#include "jpatcherlib/lessons/history_support.h"
#include "support/temp_tree.h"

#include "kiv/calendar.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string entry(const std::filesystem::path &file, const char *name)
{
    return "{\"pathname\": \"" + file.string() + "\", \"name\": \"" + name +
           "\", \"kind\": \"document\", \"type\": \"JSON\"}";
}

// The names listed under each category, by category name.
std::vector<std::pair<std::string, std::vector<std::string>>> listed(object *model)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    const long n = (long)(intptr_t)object_method(model, gensym("getnumcategories"));
    for (long c = 0; c < n; ++c) {
        auto *category = (symbol *)object_method(model, gensym("getcategoryreference"), (void *)c);
        const long items =
            (long)(intptr_t)object_method(model, gensym("getnumitemsforcategory"), category);
        std::vector<std::string> names;
        for (long i = 0; i < items; ++i) {
            const char *name = nullptr;
            symbol *kind = nullptr;
            object_method(model, gensym("getitemincategory"), category, (void *)i, &name, &kind);
            names.push_back(name ? name : "");
        }
        if (!names.empty())
            out.push_back({category->name, names});
    }
    return out;
}

class CalendarStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kivapplication_init();
        song = files.dir("docs") / "song.kivpat";
        beat = files.dir("docs") / "beat.kivpat";
        for (const auto &f : {song, beat})
            std::ofstream(f) << R"({"patcher": {"boxes": [], "lines": []}})";
        std::ofstream(kivtest::history_file())
            << "{\"" + kivtest::daykey(0) + "\": [" + entry(song, "song") + "], \"" +
                   kivtest::daykey(2) + "\": [" + entry(song, "song") + ", " + entry(beat, "beat") +
                   "], \"" + kivtest::daykey(7) + "\": [" + entry(beat, "beat") + "]}";
        calendar_load();
    }

    kivtest::EmptyHistory no_history;
    kivtest::TempTree files;
    std::filesystem::path song, beat;
};

}  // namespace

TEST_F(CalendarStream, ListsEachFileUnderItsMostRecentDay)
{
    object *model =
        (object *)object_new(gensym("nobox"), gensym("calendarstream_datamodel"), nullptr);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ((long)(intptr_t)object_method(model, gensym("getnumcategories")), 11);
    const char *order[] = {"today",      "yesterday",  "2daysago",      "3daysago",
                           "4daysago",   "5daysago",   "6daysago",      "7daysago",
                           "last2weeks", "last30days", "morethan30days"};
    for (long i = 0; i < 11; ++i)
        EXPECT_EQ(object_method(model, gensym("getcategoryreference"), (void *)i),
                  gensym(order[i]));

    // song (today and 2 days ago) only under today; beat (2 and 7 days ago)
    // only under 2 days ago, not again under 7 days ago or the last two weeks.
    using Listing = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(listed(model), (Listing{{"today", {"song"}}, {"2daysago", {"beat"}}}));
    EXPECT_EQ(
        (long)(intptr_t)object_method(model, gensym("getnumitemsforcategory"), gensym("nosuchday")),
        1)
        << "an unknown category reads today";

    // A file opened now is sorted in at once.
    const auto pad = files.dir("docs") / "pad.kivpat";
    std::ofstream(pad) << "{}";
    calendar_additem(pad.string().c_str(), "pad", gensym("JSON"), gensym("document"));
    const Listing after = listed(model);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0].first, "today");
    EXPECT_EQ(after[0].second.size(), 2u);
    object_free(model);
}

TEST_F(CalendarStream, WithoutHistoryThereAreNoHeaders)
{
    kivtest::EmptyHistory::reset();
    object *model =
        (object *)object_new(gensym("nobox"), gensym("calendarstream_datamodel"), nullptr);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(listed(model).empty());
    const char *name = "unset";
    symbol *kind = nullptr;
    object_method(model, gensym("getitemincategory"), gensym("today"), (void *)0, &name, &kind);
    EXPECT_EQ(name, nullptr);
    object_method(model, gensym("categoryitemdoubleclicked"), gensym("today"), (void *)0);
    object_free(model);
}

TEST_F(CalendarStream, TheBoxIsMadeFromItsAttributesAndFreesItsModel)
{
    t_dictionary *d = dictionary_sprintf("@defrect 10 10 300 300");
    object *patcher = jpatcher_new_fromdictionary(d);
    object_free(d);
    ASSERT_NE(patcher, nullptr);
    object *box = newobject_sprintf(patcher, "@kivclass calendarstream @patching_rect 0 0 200 "
                                             "240 @stripe1 0.1 0.2 0.3 1");
    ASSERT_NE(box, nullptr);
    object *stream = jbox_get_object(box);
    object_method(stream, gensym("refresh"));
    symbol *name = nullptr;
    object_method(stream, gensym("getname"), &name);
    EXPECT_EQ(name, gensym(""));
    object_method(stream, gensym("setname"), gensym("recent"));
    object_method(stream, gensym("getname"), &name);
    EXPECT_EQ(name, gensym("recent"));
    object_free(patcher);
}
