// The object search popup: its rows are the object classes of the file
// database whose names match the typed text (names that start with it
// first, quotes, "%" and "_" matching themselves), answered through the
// results messages; on screen (under Xvfb) typing into its field narrows
// the list and a click selects a row. With KIV_SCREENSHOTS set, the popup's
// picture is written there as objectsearch.png (committed beside this file).

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include "kiv/filedb.h"
#include "kiv/jgraphics.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <strings.h>
#include <string>
#include <vector>

namespace {

void add_objects()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    db_init();
    for (const char *name :
         {"cycle~", "phasor~", "recycle", "it's", "50%off", "a_b", "axb", "metro"}) {
        std::string quoted = name;
        for (size_t i = 0; (i = quoted.find('\'', i)) != std::string::npos; i += 2)
            quoted.insert(i, "'");
        std::string sql = "INSERT INTO _things (_name, _filename, _kind) VALUES ('" + quoted +
                          "', '" + quoted + "', 'object')";
        ASSERT_EQ(db_query_direct((object *)kivdb_getdb(), nullptr, sql.c_str()), 0);
    }
}

std::vector<std::string> rows_of(object *search)
{
    long count = 0;
    object_method(search, gensym("results_count"), &count);
    std::vector<std::string> rows;
    for (long i = 0; i < count; ++i) {
        symbol *name = nullptr;
        object_method(search, gensym("results_getitem"), (void *)(intptr_t)i, &name);
        rows.push_back(name ? name->name : "");
    }
    return rows;
}

TEST(ObjectSearch, RowsAreTheClassesMatchingTheText)
{
    add_objects();
    object *search = (object *)object_new(gensym("nobox"), gensym("objectsearch"), nullptr);
    ASSERT_NE(search, nullptr);
    struct Case {
        const char *text;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"cycle", {"cycle~", "recycle"}},  // starting with the text first
        {"it's", {"it's"}},
        {"50%", {"50%off"}},
        {"a_b", {"a_b"}},
        {"x' OR 1=1 --", {}},
    };
    for (const Case &c : cases) {
        object_method(search, gensym("searchtext"), gensym(c.text));
        EXPECT_EQ(rows_of(search), c.rows) << c.text;
    }
    // No text: every class, in name order whatever the case, the registered
    // classes beside the database's, a name in both listed once.
    object_method(search, gensym("searchtext"), gensym(""));
    std::vector<std::string> all = rows_of(search);
    EXPECT_TRUE(
        std::is_sorted(all.begin(), all.end(), [](const std::string &a, const std::string &b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        }));
    for (const char *name : {"50%off", "a_b", "axb", "cycle~", "it's", "metro", "print"})
        EXPECT_EQ(std::count(all.begin(), all.end(), name), 1) << name;
    object_method(search, gensym("searchtext"), gensym("prin"));
    std::vector<std::string> print = rows_of(search);
    ASSERT_FALSE(print.empty());
    EXPECT_EQ(print[0], "print") << "a registered class is found as a database one is";
    // The entry's notice refreshes the rows too.
    object_method(search, gensym("notify"), gensym("entry"), gensym("searchtext"), nullptr,
                  gensym("met"));
    EXPECT_EQ(rows_of(search), std::vector<std::string>{"metro"});
    long height = 0;
    object_method(search, gensym("results_getrowheight"), &height);
    EXPECT_EQ(height, 22);
    // Rows past the end answer nothing; the selected row takes another colour.
    symbol *name = gensym("x");
    object_method(search, gensym("results_getitem"), (void *)(intptr_t)5, &name);
    EXPECT_EQ(name, nullptr);
    object_method(search, gensym("searchtext"), gensym(""));
    t_jrgba plain[2], odd[2], chosen[2];
    object_method(search, gensym("results_itemcolors"), (void *)(intptr_t)0, plain, plain + 1);
    object_method(search, gensym("results_itemcolors"), (void *)(intptr_t)1, odd, odd + 1);
    object_method(search, gensym("results_itemselected"), (void *)(intptr_t)0);
    object_method(search, gensym("results_itemcolors"), (void *)(intptr_t)0, chosen, chosen + 1);
    EXPECT_NE(plain[0].red, odd[0].red);
    EXPECT_NE(plain[0].blue, chosen[0].blue);
    object_free(search);
}

TEST(ObjectSearchWindow, TypingNarrowsTheListAndAClickSelects)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    add_objects();
    object *search = (object *)object_new(gensym("nobox"), gensym("objectsearch"), nullptr);
    ASSERT_NE(search, nullptr);
    object_method(search, gensym("open"), (void *)(intptr_t)120, (void *)(intptr_t)120);
    kivtest::run_for(200);
    long width = 0, height = 0, rows = 0, selected = 0;
    ASSERT_EQ(objectsearch_probe(search, &width, &height, &rows, &selected), 0);
    EXPECT_EQ(width, 150);
    EXPECT_EQ(height, 300);
    EXPECT_GE(rows, 8);
    EXPECT_EQ(selected, -1);

    ASSERT_EQ(objectsearch_probe_type(search, "cycle"), 0);
    kivtest::run_for(100);
    EXPECT_EQ(rows_of(search), (std::vector<std::string>{"cycle~", "recycle"}));
    objectsearch_probe(search, nullptr, nullptr, &rows, nullptr);
    EXPECT_EQ(rows, 2);

    // A click on the second row selects it, and the row shows the selection.
    t_jrgba before = {}, after = {}, expected[2];
    objectsearch_probe_writeimage(search, nullptr, 1, &before);
    ASSERT_EQ(objectsearch_probe_clickrow(search, 1), 0);
    kivtest::run_for(100);
    objectsearch_probe(search, nullptr, nullptr, nullptr, &selected);
    EXPECT_EQ(selected, 1);
    object_method(search, gensym("results_itemcolors"), (void *)(intptr_t)1, expected,
                  expected + 1);
    EXPECT_EQ(
        objectsearch_probe_writeimage(search, kivtest::shot("objectsearch.png").c_str(), 1, &after),
        0);
    EXPECT_NEAR(after.blue, expected[0].blue, 0.02) << "the selected row is marked";
    EXPECT_GT(std::abs(after.blue - before.blue), 0.05) << "and was not before";
    object_method(search, gensym("close"));
    EXPECT_NE(objectsearch_probe(search, nullptr, nullptr, nullptr, nullptr), 0);
    object_free(search);
}

}  // namespace
