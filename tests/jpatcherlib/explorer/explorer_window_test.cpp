// The Object Explorer over a real, unlocked patcher window (the tests run
// themselves again under Xvfb): its tag buttons and filter text narrow the
// classes it lists, the tags wrap in a narrow window, a double-click on an
// icon makes exactly one box in the target patcher and closes the window,
// reopening keeps the tags and empties the filter, and a freed explorer
// leaves nothing behind that its window or its target could still tell.

#include "jpatcherlib/browser/browser_shots.h"
#include "support/object_lookup.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"

#include "kiv/attribute_access.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/explorer.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(ExplorerSearchText, MatchesNamesAndDescriptions)
{
    struct Case {
        const char *text, *pattern;
        long asname, expected;
    };
    const Case cases[] = {
        {"metro", "m", 1, 1},
        {"Metro", "m", 1, 1},
        {"rvl.matrix", "m", 1, 1},
        {"rvl.Matrix", "m", 1, 0},
        {"a.b.m", "m", 1, 0},
        {"ab.", "b", 1, 0},
        {"Make a metronome", "m", 0, 0},
        {"timer", "met", 1, 0},
        {"metronome", "MET", 1, 1},
        {"A METRONOME", "met", 0, 1},
        {"anything", "", 1, 1},
        {"", "m", 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(obc_searchtext(c.text, c.pattern, c.asname), c.expected)
            << '"' << c.text << "\" with \"" << c.pattern << '"';
}

// Flags come from the categories: "Velk" is an audio class, "Ravlen" a
// matrix one, a palette entry a user-interface one.
const char *kLookup = R"({
  "newobj": {"category": ["Basic"], "digest": "Make an object",
             "palette": {"category": ["Basic"], "caption": "Object"}},
  "message": {"category": ["Basic"], "palette": {"category": ["Basic"], "caption": "Message"}},
  "slider": {"category": ["Interface"], "digest": "Move to output <numbers>",
             "palette": {"category": ["Interface"], "caption": "Slider"}},
  "metro": {"category": ["Timing"], "digest": "Output a bang at regular intervals"},
  "cycle~": {"category": ["Velk"], "digest": "Sinusoidal oscillator"},
  "rvl.matrix": {"category": ["Ravlen"], "digest": "The data container"}
})";

// A category too long to show whole at first: 25 classes.
std::string many_lookup()
{
    std::string json = kLookup;
    json.erase(json.rfind('}'));
    for (int i = 1; i <= 25; i++)
        json += ",\n  \"many" + std::to_string(i) + "\": {\"category\": [\"Many\"]}";
    return json + "\n}";
}

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [60.0, 60.0, 500.0, 300.0],
  "boxes": [], "lines": []}})";

std::vector<std::string> box_classes(object *patcher)
{
    std::vector<std::string> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        out.push_back(jbox_get_kivclass(b)->name);
    return out;
}

struct ExplorerWindow : ::testing::Test {
    virtual const char *lookup() { return kLookup; }
    void SetUp() override
    {
        if (!kivtest::with_display())
            GTEST_SKIP() << "needs a display";
        ASSERT_EQ(kivtest::load_object_lookup(tree, lookup()), 0);
        window = std::make_unique<kivtest::LockedWindow>(kPatch);
        ASSERT_NE(window->view, nullptr);
        explorer = (object *)object_new_typed(gensym("box"), gensym("explorer"), 0, nullptr);
        ASSERT_NE(explorer, nullptr);
        double pt[2] = {120, 80};
        object_method(explorer, gensym("settarget"), window->view, pt);
        view = (object *)object_method(explorer, gensym("show"), (void *)0);
        ASSERT_NE(view, nullptr);
        kivtest::run_for(400);
        // The view's own lock command: the attribute keeps the lock made.
        if (patcherview_get_locked(window->view))
            object_method(window->view, gensym("lock"));
        ASSERT_EQ(patcherview_get_locked(window->view), 0);
    }
    void TearDown() override
    {
        if (explorer)
            object_free(explorer);
        if (window) {
            kivtest::run_for(100);
            window->close();
        }
    }
    object *part(const char *what, long i = 0) { return explorer_probe(explorer, what, i); }
    long tagstate(long i) { return (long)(intptr_t)part("tagstate", i); }
    long count() { return (long)(intptr_t)object_method(part("content"), gensym("count")); }
    t_rect rect_of(object *box)
    {
        t_rect r{};
        jbox_get_rect_for_sym(box, _sym_patching_rect, &r);
        return r;
    }
    // A real click in the middle of a box of the explorer's window.
    void click(object *box)
    {
        const t_rect r = rect_of(box);
        patcherview_mouseevent(view, "down", r.x + r.width / 2, r.y + r.height / 2, 0, 1);
        patcherview_mouseevent(view, "up", r.x + r.width / 2, r.y + r.height / 2, 0, 1);
        kivtest::run_for(100);
    }
    void type(const char *text)
    {
        object_notify(part("search"), gensym("searchtext"), gensym(text));
        kivtest::run_for(50);
    }
    std::vector<std::string> categories()
    {
        long n = 0;
        symbol **names = nullptr;
        object_method(part("content"), gensym("getcategories"), &n, &names);
        std::vector<std::string> out;
        for (long i = 0; i < n; i++)
            out.push_back(names[i]->name);
        if (names)
            sysmem_freeptr(names);
        return out;
    }
    void command(const char *name)
    {
        atom rv;
        object_handlecommand(explorer, gensym(name), 0, nullptr, &rv);
        kivtest::run_for(100);
    }
    std::string header(long section)
    {
        char text[256] = "";
        obc_probe(part("content"), "header", section, text, sizeof text);
        return text;
    }
    std::string details()
    {
        char report[2048] = "";
        markup_layoutprobe(part("details"), report, sizeof report);
        return report;
    }

    kivtest::TempTree tree;
    std::unique_ptr<kivtest::LockedWindow> window;
    object *explorer = nullptr;
    object *view = nullptr;
};

TEST_F(ExplorerWindow, TagsAndFilterTextNarrowTheList)
{
    object_method(part("content"), gensym("disclosecategory"), gensym(""));
    kivtest::run_for(100);
    EXPECT_EQ(categories(),
              (std::vector<std::string>{"Basic", "Interface", "Ravlen", "Timing", "Velk"}));
    EXPECT_EQ(count(), 6);
    kivtest::save_view_png(view, {0, 0, 600, 400}, "explorer.png");

    // A click turns a tag on and every other off; a click on a tag already
    // on keeps it on, whatever the button's own toggle did.
    struct Step {
        long tag;
        const char *typed;
        std::vector<std::string> shown;
    };
    const Step steps[] = {
        {3, nullptr, {"Velk"}},
        {3, nullptr, {"Velk"}},
        {1, nullptr, {"Basic", "Interface"}},
        {2, nullptr, {"Basic", "Interface", "Timing"}},
        {0, "m", {"Basic", "Ravlen", "Timing"}},  // message, rvl.matrix, metro
        {0, "met", {"Timing"}},
        {0, "OSCILL", {"Velk"}},  // the digest, case ignored
        {0, "", {"Basic", "Interface", "Ravlen", "Timing", "Velk"}},
    };
    for (const Step &s : steps) {
        click(part("tag", s.tag));
        if (s.typed)
            type(s.typed);
        for (long i = 0; i < 6; i++)
            EXPECT_EQ(tagstate(i), i == s.tag ? 1 : 0) << "tag " << i << " after " << s.tag;
        EXPECT_EQ(object_attr_getlong(part("tag", s.tag), gensym("state")), 1)
            << "the button shows its tag on";
        EXPECT_EQ(categories(), s.shown)
            << "tag " << s.tag << " typed " << (s.typed ? s.typed : "-");
    }
}

TEST_F(ExplorerWindow, TagsWrapInANarrowWindowAndTheDetailsTakeTheBottom)
{
    for (double width : {600., 260.}) {
        t_rect r{};
        patcherview_get_rect(view, &r);
        r.width = width;
        r.height = 400;
        patcherview_set_rect(view, &r);
        kivtest::run_for(200);
        patcherview_get_rect(view, &r);
        std::set<double> rows;
        for (long i = 0; i < 6; i++) {
            const t_rect t = rect_of(part("tag", i));
            rows.insert(t.y);
            EXPECT_LE(t.x + t.width, std::max(r.width, 50 + t.width)) << "tag " << i;
            if (i > 0 && t.y > rect_of(part("tag", i - 1)).y) {
                EXPECT_EQ(t.x, 50) << "a wrapped tag starts a row at 50";
            }
        }
        const double added = 24. * (double)(rows.size() - 1);
        EXPECT_EQ(*rows.begin(), 4);
        if (width < 300) {
            EXPECT_GT(rows.size(), 1u) << "six tags do not fit in " << width;
        }
        const t_rect content = rect_of(part("content"));
        EXPECT_EQ(content.y, 48 + added);
        EXPECT_EQ(content.y + content.height, r.height - 90);
        EXPECT_EQ(rect_of(part("details")).y, r.height - 90);
    }
    atom rv;
    object_handlecommand(explorer, gensym("showdetails"), 0, nullptr, &rv);
    t_rect r{};
    patcherview_get_rect(view, &r);
    const t_rect content = rect_of(part("content"));
    EXPECT_EQ(content.y + content.height, r.height) << "hidden details leave the bottom free";
    EXPECT_EQ(object_attr_getlong(part("details"), _sym_hidden), 1);
}

TEST_F(ExplorerWindow, ADoubleClickOnAnIconMakesOneBoxAndClosesTheWindow)
{
    click(part("tag", 1));
    type("slider");
    ASSERT_EQ(categories(), (std::vector<std::string>{"Interface"}));
    object *content = part("content");
    // The only icon: the first cell under the one header.
    ASSERT_EQ(iconpalette_probe(content, "click", 48 + 34, 45, 0), 0);
    EXPECT_EQ(object_attr_getsym(content, gensym("selectedname")), gensym("slider"));
    const std::string shown = details();
    EXPECT_NE(shown.find("T|slider|"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Move to output <numbers>"), std::string::npos)
        << "a digest shows as text: " << shown;
    EXPECT_EQ(object_commandenabled(explorer, gensym("makeone")), 1);
    kivtest::save_view_png(view, {0, 0, 600, 400}, "explorer_selected.png");

    EXPECT_EQ(iconpalette_probe(content, "dblclick", 48 + 34, 45, 0), 0);
    kivtest::run_for(300);
    EXPECT_EQ(box_classes(window->patcher), (std::vector<std::string>{"slider"}));
    EXPECT_EQ(part("patcher"), nullptr) << "the window closes after making one";

    // Shown again: the tags stay, the filter text is gone.
    view = (object *)object_method(explorer, gensym("show"), (void *)0);
    ASSERT_NE(view, nullptr);
    kivtest::run_for(200);
    EXPECT_EQ(tagstate(1), 1);
    EXPECT_EQ(tagstate(0), 0);
    object_method(part("content"), gensym("disclosecategory"), gensym(""));
    EXPECT_EQ(categories(), (std::vector<std::string>{"Basic", "Interface"}));
    EXPECT_EQ(object_commandenabled(explorer, gensym("makeone")), 0) << "nothing selected";
}

TEST_F(ExplorerWindow, ALockedTargetTakesNoBox)
{
    object_method(window->view, gensym("lock"));
    ASSERT_EQ(patcherview_get_locked(window->view), 1);
    object *content = part("content");
    object_attr_setsym(content, gensym("selectedname"), gensym("metro"));
    EXPECT_EQ(object_commandenabled(explorer, gensym("makeone")), 0);
    object_notify(content, gensym("action"), gensym("makeone"));
    kivtest::run_for(200);
    EXPECT_TRUE(box_classes(window->patcher).empty());
    EXPECT_NE(part("patcher"), nullptr) << "nothing made, the window stays";
}

// Freed while its window is open and its target alive: the target's and
// the window's going afterwards must not reach it (clean under ASan).
TEST_F(ExplorerWindow, AFreedExplorerIsDetachedFromEverything)
{
    object *patcher = part("patcher");
    ASSERT_NE(patcher, nullptr);
    object_free(explorer);
    explorer = nullptr;
    kivtest::run_for(200);
    window->close();
    window.reset();
    kivtest::run_for(200);
}

// The view by name: one section per category with a row per class, the
// same filtering as the icons, and the rows select, tell and make boxes.
TEST_F(ExplorerWindow, TheViewByNameListsTheClassesUnderTheirCategories)
{
    command("viewbyname");
    object *content = part("content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(object_classname(content), gensym("obc"));
    EXPECT_EQ(categories(),
              (std::vector<std::string>{"Basic", "Interface", "Ravlen", "Timing", "Velk"}));
    EXPECT_EQ(count(), 6) << "rows, headers not counted";
    EXPECT_EQ(header(0), "Basic (2)");
    kivtest::save_view_png(view, {0, 0, 600, 400}, "explorer_byname.png");

    click(part("tag", 1));
    ASSERT_EQ(categories(), (std::vector<std::string>{"Basic", "Interface"}));
    EXPECT_EQ(count(), 3);
    // Rows: the "Basic" header, message, newobj, the "Interface" header, slider.
    ASSERT_EQ(obc_probe(content, "click", 4, nullptr, 0), 0);
    EXPECT_EQ(object_attr_getsym(content, gensym("selectedname")), gensym("slider"));
    EXPECT_NE(details().find("Move to output <numbers>"), std::string::npos) << details();
    EXPECT_EQ(obc_probe(content, "dblclick", 4, nullptr, 0), 0);
    kivtest::run_for(300);
    EXPECT_EQ(box_classes(window->patcher), (std::vector<std::string>{"slider"}));

    // The mode is kept for the next window.
    view = (object *)object_method(explorer, gensym("show"), (void *)0);
    ASSERT_NE(view, nullptr);
    kivtest::run_for(200);
    EXPECT_EQ(object_classname(part("content")), gensym("obc"));
    command("viewbyicon");
    EXPECT_EQ(object_classname(part("content")), gensym("iconpalette"));
}

// Which sections are open is kept by name across filterings and windows;
// the category menu opens all of them or one alone.
TEST_F(ExplorerWindow, SectionsStayAsTheyWereLeftAndTheMenuDisclosesThem)
{
    for (const char *mode : {"viewbyicon", "viewbyname"}) {
        SCOPED_TRACE(mode);
        command(mode);
        // Item 1 opens everything; item 2 and on are the categories in order.
        explorer_probe(explorer, "choosecategory", 5);  // "Timing"
        EXPECT_EQ(count(), 1) << "only metro shows";
        click(part("tag", 2));  // filtering again
        click(part("tag", 0));
        EXPECT_EQ(count(), 1) << "the closed sections stay closed";
        explorer_probe(explorer, "choosecategory", 1);
        EXPECT_EQ(count(), 6);
        explorer_probe(explorer, "choosecategory", 99);
        EXPECT_EQ(count(), 6) << "no such item: nothing changes";
    }
    // A name no section has: the list changes nothing (the icons close all).
    object_method(part("content"), gensym("disclosecategory"), gensym("Nowhere"));
    EXPECT_EQ(count(), 6);
}

struct ExplorerManyWindow : ExplorerWindow {
    const char *lookup() override
    {
        static const std::string json = many_lookup();
        return json.c_str();
    }
};

TEST_F(ExplorerManyWindow, ALongSectionCountsTheRowsItShows)
{
    command("viewbyname");
    const std::vector<std::string> names = categories();
    const long many = std::find(names.begin(), names.end(), "Many") - names.begin();
    ASSERT_LT(many, (long)names.size());
    EXPECT_EQ(header(many), "Many (25)") << "a new section shows all";
    EXPECT_EQ(count(), 6 + 25);
    ASSERT_EQ(obc_probe(part("content"), "showfew", many, nullptr, 0), 0);
    EXPECT_EQ(header(many), "Many (10 of 25)");
    EXPECT_EQ(count(), 6 + 10);
    ASSERT_EQ(obc_probe(part("content"), "showall", many, nullptr, 0), 0);
    EXPECT_EQ(count(), 6 + 25);
}

// The query menu's choice turns the Patchers tag on alone, under the
// query's label.
TEST_F(ExplorerWindow, ChoosingAQueryRelabelsThePatchersTag)
{
    object *tag = part("tag", 5);
    const t_rect before = rect_of(tag);
    explorer_probe(explorer, "choosequery", 3);
    kivtest::run_for(100);
    symbol *text = object_attr_getsym(tag, gensym("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->name), "Abstractions \u25BC");
    EXPECT_EQ(object_attr_getsym(tag, gensym("texton")), text);
    for (long i = 0; i < 6; i++)
        EXPECT_EQ(tagstate(i), i == 5 ? 1 : 0) << "tag " << i;
    const t_rect after = rect_of(tag);
    EXPECT_EQ(after.x, before.x) << "the button keeps its place";
    EXPECT_GT(after.width, before.width) << "and fits its longer text";
    explorer_probe(explorer, "choosequery", 0);
    EXPECT_EQ(object_attr_getsym(tag, gensym("text")), text) << "no choice: nothing changes";
}

TEST_F(ExplorerWindow, HelpAndOptionCommands)
{
    EXPECT_EQ(object_commandenabled(explorer, gensym("help")), 0) << "nothing selected";
    EXPECT_EQ(object_commandenabled(explorer, gensym("reference")), 0);
    object_attr_setsym(part("content"), gensym("selectedname"), gensym("metro"));
    EXPECT_EQ(object_commandenabled(explorer, gensym("help")), 1);
    for (const char *option : {"explorer_option_hideaftercreate", "explorer_option_listexamples"})
        EXPECT_EQ(object_commandenabled(explorer, gensym(option)), 1) << option;
    // Turned off, the window stays after a box is made.
    command("explorer_option_hideaftercreate");
    object_notify(part("content"), gensym("action"), gensym("makeone"));
    kivtest::run_for(300);
    EXPECT_EQ(box_classes(window->patcher), (std::vector<std::string>{"newobj"}));
    EXPECT_NE(part("patcher"), nullptr);
    command("explorer_option_hideaftercreate");
}

}  // namespace
