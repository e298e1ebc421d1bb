// The reference list: sections and rows from a categories dictionary
// (placeholder digests dropped, "OBJARG_NAME" skipped, every row an
// object), the two filters and hidden headers, a click reporting the name
// before the item, drags, and replacing the categories without leaking the
// old rows.

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include "kiv/attribute_access.h"
#include "kiv/creation.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Hears which attributes of the list change, in order.
struct Watcher {
    object ob;
};
std::vector<std::string> g_changes;

long watcher_notify(Watcher *, symbol *, symbol *msg, void *, void *data)
{
    if (msg == S("attr_modified") && data)
        g_changes.push_back(((symbol *)object_method((object *)data, S("getname")))->name);
    return 0;
}

object *new_watcher()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("refbartest.watcher", nullptr, nullptr, sizeof(Watcher), nullptr, 0);
        class_addmethod(k, kivtest::as_method(watcher_notify), "notify", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

// A categories dictionary: each category a dictionary of items, each item
// a dictionary with its digest (or, given as a symbol, an alias).
t_dictionary *make(std::initializer_list<
                   std::pair<const char *, std::vector<std::pair<const char *, const char *>>>>
                       spec)
{
    t_dictionary *d = dictionary_new();
    for (const auto &category : spec) {
        t_dictionary *items = dictionary_new();
        for (const auto &item : category.second) {
            if (!strncmp(item.second, "=", 1)) {
                dictionary_appendsym(items, S(item.first), S(item.second + 1));
                continue;
            }
            t_dictionary *entry = dictionary_new();
            dictionary_appendsym(entry, S("digest"), S(item.second));
            dictionary_appenddictionary(items, S(item.first), (object *)entry);
        }
        dictionary_appenddictionary(d, S(category.first), (object *)items);
    }
    dictionary_appendlong(d, S("Empty"), 7);
    return d;
}

t_dictionary *categories()
{
    return make(
        {{"Math", {{"plus", "add two numbers"}, {"minus", "TEXT HERE"}, {"OBJARG_NAME", "x"}}},
         {"Logic", {{"and", "both true"}, {"or", "TEXT_HERE"}}}});
}

class Refbar : public kivtest::OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        box = newobject_sprintf(patcher, "@kivclass refbar @patching_rect 0 0 200 300");
        ASSERT_NE(box, nullptr);
    }
    std::string rows()
    {
        char text[2048];
        refbar_rowsprobe(box, text, sizeof text);
        return text;
    }
    void feed(t_dictionary *d)
    {
        object_method(jbox_get_object(box), S("dictionary_categories"), d);
        object_free(d);
    }
    void filter(const char *how, const char *text)
    {
        atom a;
        atom_setsym(&a, S(text));
        object_method_typed(jbox_get_object(box), S(how), 1, &a, nullptr);
    }
    object *box = nullptr;
};

TEST_F(Refbar, RowsComeFromTheCategoriesWithUsableDigestsOnly)
{
    EXPECT_EQ(object_attr_getsym(jbox_get_object(box), S("classnamespace")), S("box"));
    feed(categories());
    filter("perform_filter_contains", "");
    EXPECT_EQ(rows(), "# Math (2)\n"
                      "  plus|add two numbers|object\n"
                      "  minus||object\n"
                      "# Logic (2)\n"
                      "  and|both true|object\n"
                      "  or||object\n"
                      "- Empty\n");
}

TEST_F(Refbar, FiltersMarkRowsAndHideEmptySections)
{
    feed(categories());
    // Longer than any fixed filter buffer would hold: it is matched whole.
    const std::string longer = "and" + std::string(200, 'x');
    struct Case {
        const char *how, *text, *rows;
    } cases[] = {
        {"perform_filter_startswith", longer.c_str(), "- Math\n- Logic\n- Empty\n"},
        {"perform_filter_contains", "true",
         "- Math\n# Logic (1)\n  and|both true|object\n- Empty\n"},
        // A placeholder digest is no digest: only the name can match.
        {"perform_filter_contains", "TEXT", "- Math\n- Logic\n- Empty\n"},
        // The contains test reads digests too, the starts-with test names only.
        {"perform_filter_contains", "n",
         "# Math (2)\n  plus|add two numbers|object\n  minus||object\n"
         "# Logic (1)\n  and|both true|object\n- Empty\n"},
        {"perform_filter_startswith", "a",
         "- Math\n# Logic (1)\n  and|both true|object\n- Empty\n"},
        {"perform_filter_startswith", "",
         "# Math (2)\n  plus|add two numbers|object\n  minus||object\n"
         "# Logic (2)\n  and|both true|object\n  or||object\n- Empty\n"},
    };
    for (const Case &c : cases) {
        filter(c.how, c.text);
        EXPECT_EQ(rows(), c.rows) << c.how << " " << c.text;
    }
}

TEST_F(Refbar, AClickReportsTheNameBeforeTheItem)
{
    feed(categories());
    filter("perform_filter_startswith", "");
    object *w = new_watcher();
    object_attach_byptr(w, jbox_get_object(box));
    g_changes.clear();
    ASSERT_EQ(refbar_clickprobe(box, 1, 1), 0);
    EXPECT_EQ(g_changes, (std::vector<std::string>{"selectedname", "selecteditem"}));
    EXPECT_EQ(object_attr_getsym(jbox_get_object(box), S("selectedname")), S("or"));
    long count = 0;
    atom *item = nullptr;
    object_attr_getvalueof(jbox_get_object(box), S("selecteditem"), &count, &item);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(atom_getsym(item), S("Logic"));
    EXPECT_EQ(atom_getsym(item + 1), S("or"));
    sysmem_freeptr(item);
    EXPECT_EQ(refbar_clickprobe(box, 2, 0), -1);
    object_detach_byptr(w, jbox_get_object(box));
    object_free(w);
}

TEST_F(Refbar, ADragCarriesTheRowOnlyWhenOneIsSelected)
{
    feed(categories());
    filter("perform_filter_startswith", "");
    char text[64];
    EXPECT_EQ(refbar_dragprobe(box, 0, -1, text, sizeof text), 0);
    EXPECT_GT(refbar_dragprobe(box, 0, 0, text, sizeof text), 0);
}

// Feeding again replaces every section; the old rows are freed (the leak
// checker of the test build sees any that are not).
TEST_F(Refbar, NewCategoriesReplaceTheOld)
{
    feed(categories());
    feed(make({{"seealsos", {{"metro", "a clock"}, {"delay", "=later"}}}}));
    filter("perform_filter_contains", "");
    EXPECT_EQ(rows(), "# seealsos (2)\n  metro|a clock|object\n  later||object\n- Empty\n");
}

}  // namespace
