// The patcher browser panel over a real patcher window (the tests run
// themselves again under Xvfb), fed by a file category of the file
// database: the browse command opens, replaces and closes the panel; typing
// in its search field narrows the rows; rows whose names hold quotes, "@"
// and ";" show as themselves; rows outside the results answer nothing; a
// click outside and the owner window's going close it. With KIV_SCREENSHOTS
// set, the panel's picture is written there as patcherbrowser.png
// (committed beside this file).

#include "jpatcherlib/browser/browser_shots.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"
#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/categoryowner.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include "kiv/patcherbrowser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What quitting frees first: every patcher window (the shell's).
#include "kiv/patcherwindow.h"

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 420.0, 420.0],
  "boxes": [], "lines": []}})";

std::string quoted(std::string s)
{
    for (size_t i = s.find('\''); i != std::string::npos; i = s.find('\'', i + 2))
        s.insert(i, "'");
    return "'" + s + "'";
}

void add_file(const std::string &name)
{
    auto *db = (object *)kivdb_getdb();
    ASSERT_NE(db, nullptr);
    const std::string sql = "INSERT INTO _things (_name, _filename, _kind, _path) VALUES (" +
                            quoted(name) + ", " + quoted(name) + ", 'morldsp', '')";
    ASSERT_EQ(db_query_direct(db, nullptr, sql.c_str()), 0) << sql;
}

object *box_of(object *patcher, const char *classname, symbol *prefix = nullptr)
{
    for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
         b = jbox_get_nextobject(b)) {
        object *o = jbox_get_object(b);
        if (object_classname(o) == gensym(classname) &&
            (!prefix || object_attr_getsym(o, gensym("prefix")) == prefix))
            return o;
    }
    return nullptr;
}

// The rows the panel gives its results list, as the list reads them.
std::vector<std::string> shown_rows(object *panel)
{
    long count = 0;
    object_method(panel, gensym("results_count"), &count);
    std::vector<std::string> rows;
    for (long r = 0; r < count; ++r) {
        char *text = nullptr, mustfree = 0;
        object_method(panel, gensym("results_getitem"), (void *)r, (void *)0, &text, nullptr,
                      nullptr, &mustfree);
        rows.push_back(text ? text : "");
    }
    return rows;
}

// Types the text as the search field reports it and lets the model's
// deferred search run.
void type_search(object *panel, const char *text)
{
    object *search = box_of(patcherbrowser_patcherprobe(panel), "searchentry");
    ASSERT_NE(search, nullptr);
    object_method(panel, gensym("notify"), gensym("nobox"), gensym("searchtext"), search,
                  gensym(text));
    kivtest::run_for(200);
}

// Opens the panel of the files' category over the view and lets it run for
// ms; the panel, null when none opened.
object *open_panel(object *view, int ms)
{
    if (patcherbrowser_toggle(view, gensym("box"), gensym("browsemorldsp")) != 1)
        return nullptr;
    kivtest::run_for(ms);
    return patcherbrowser_findforview(view);
}

class PatcherBrowser : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        db_init();
        for (const char *name :
             {"filter.morl.dsp", "flanger.morl.dsp", "delay.morl.dsp", "a \"b\" @c; d.morl.dsp"})
            add_file(name);
    }
};

}  // namespace

TEST_F(PatcherBrowser, TypingNarrowsTheRowsAndOutsideNamesShowAsThemselves)
{
    if (!kivtest::with_display())
        return;
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    object *panel = open_panel(window.view, 400);
    ASSERT_NE(panel, nullptr);
    object *patcher = patcherbrowser_patcherprobe(panel);
    ASSERT_NE(box_of(patcher, "results", gensym("results")), nullptr);
    ASSERT_NE(box_of(patcher, "results", gensym("filtertab")), nullptr);
    ASSERT_NE(box_of(patcher, "markup"), nullptr);

    // The first query runs from the low-priority queue: on a loaded machine
    // its rows may come later than the panel.
    for (int i = 0; i < 100 && shown_rows(panel).empty(); ++i)
        kivtest::run_for(100);
    EXPECT_EQ(shown_rows(panel), (std::vector<std::string>{"a \"b\" @c; d.morl", "delay.morl",
                                                           "filter.morl", "flanger.morl"}));
    kivtest::save_view_png(patcherbrowser_popupprobe(panel), {0, 0, 240, 300},
                           "patcherbrowser.png");

    const struct {
        const char *typed;
        std::vector<std::string> rows;
    } cases[] = {
        {"f", {"filter.morl", "flanger.morl"}},
        {"fla", {"flanger.morl"}},
        {"a \"b\" @c", {"a \"b\" @c; d.morl"}},
        {"it's", {}},
        {"", {"a \"b\" @c; d.morl", "delay.morl", "filter.morl", "flanger.morl"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        type_search(panel, c.typed);
        EXPECT_EQ(shown_rows(panel), c.rows);
    }
    char *file = nullptr;
    object_method(panel, gensym("results_rowfilename"), (void *)0, &file);
    EXPECT_STREQ(file, "a \"b\" @c; d.morl.dsp");

    // A drag item of a row carries its file name and kind.
    object *item = nullptr;
    object_method(panel, gensym("results_getdrag"), (void *)0, &item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(object_attr_getsym(item, gensym("dragrole")), gensym("morldsp"));
    symbol *name = nullptr;
    object_method(item, gensym("getname"), &name);
    EXPECT_EQ(name, gensym("a \"b\" @c; d.morl.dsp"));
    object_free(item);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    window.close();
    kivtest::run_for(300);
    EXPECT_EQ(patcherbrowser_findforview(window.view), nullptr);
}

TEST_F(PatcherBrowser, RowsOutsideTheResultsAnswerNothing)
{
    if (!kivtest::with_display())
        return;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    object *panel = open_panel(window.view, 300);
    ASSERT_NE(panel, nullptr);
    for (long row : {-1L, 4L, 1000L}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(object_method(panel, gensym("getnthresult"), (void *)row), nullptr);
        char *text = (char *)"unset", mustfree = 1;
        object_method(panel, gensym("results_getitem"), (void *)row, (void *)0, &text, nullptr,
                      nullptr, &mustfree);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(mustfree, 0);
        char *file = (char *)"unset";
        object_method(panel, gensym("results_rowfilename"), (void *)row, &file);
        EXPECT_EQ(file, nullptr);
        object *item = (object *)1;
        object_method(panel, gensym("results_getdrag"), (void *)row, &item);
        EXPECT_EQ(item, nullptr);
        object_method(panel, gensym("results_itemdblclick"), (void *)row);
    }
    window.close();
    kivtest::run_for(300);
}

TEST_F(PatcherBrowser, TheSameCommandClosesAnotherReplacesAClickOutsideCloses)
{
    if (!kivtest::with_display())
        return;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    EXPECT_EQ(patcherbrowser_toggle(window.view, gensym("box"), gensym("no_such_category")), 0);
    EXPECT_EQ(patcherbrowser_findforview(window.view), nullptr) << "no owner, nothing opens";

    ASSERT_EQ(patcherbrowser_toggle(window.view, gensym("box"), gensym("browsemorldsp")), 1);
    object *first = patcherbrowser_findforview(window.view);
    kivtest::run_for(200);
    ASSERT_EQ(patcherbrowser_toggle(window.view, gensym("box"), gensym("browsecollections")), 1);
    object *second = patcherbrowser_findforview(window.view);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(object_attr_getsym(second, gensym("category")), gensym("browsecollections"))
        << "one panel a view: the new category replaced the old (" << (void *)first << ")";
    kivtest::run_for(200);
    EXPECT_EQ(patcherbrowser_toggle(window.view, gensym("box"), gensym("browsecollections")), 0);
    EXPECT_EQ(patcherbrowser_findforview(window.view), nullptr) << "the same command closes it";

    ASSERT_EQ(patcherbrowser_toggle(window.view, gensym("box"), gensym("browsemorldsp")), 1);
    kivtest::run_for(200);
    object_method(patcherbrowser_findforview(window.view), gensym("clickinscreen"));
    kivtest::run_for(300);
    EXPECT_EQ(patcherbrowser_findforview(window.view), nullptr) << "a click outside closes it";

    // A shrunk panel (a drag left it) closes when the mouse comes up.
    ASSERT_EQ(patcherbrowser_toggle(window.view, gensym("box"), gensym("browsemorldsp")), 1);
    kivtest::run_for(200);
    object *panel = patcherbrowser_findforview(window.view);
    object_method(panel, gensym("mouseup"));
    kivtest::run_for(200);
    EXPECT_EQ(patcherbrowser_findforview(window.view), panel) << "not shrunk: stays";
    object_method(panel, gensym("shrink"));
    object_method(panel, gensym("mouseup"));
    kivtest::run_for(300);
    EXPECT_EQ(patcherbrowser_findforview(window.view), nullptr);
    window.close();
    kivtest::run_for(300);
}

namespace {

std::vector<object *> all_of(object *patcher, const char *classname)
{
    std::vector<object *> found;
    for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
         b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym(classname))
            found.push_back(jbox_get_object(b));
    return found;
}

// Whether a label of the switch is lit: drawn in a colour other than white.
bool lit(object *label)
{
    t_jrgba c{};
    object_attr_getjrgba(label, gensym("textcolor"), &c);
    return c.red < 1 || c.green < 1 || c.blue < 1;
}

double top_of(object *o)
{
    t_rect r{};
    jbox_get_patching_rect(o, &r);
    return r.y;
}

}  // namespace

// An owner that names two views gets the switch under the search field: a
// click on its second half shows the rows as a list with filter tabs, on its
// first half as a grid, the owner remembers the choice, and the lit half
// follows. The rows start below the switch and the owner's option row.
TEST_F(PatcherBrowser, TheViewSwitchRemakesTheResultsInTheChosenClass)
{
    if (!kivtest::with_display())
        return;
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    object *owner = nullptr;
    categoryowner_get(gensym("browser_images"), gensym("box"), &owner);
    ASSERT_NE(owner, nullptr);
    object_attr_setsym(owner, gensym("results_classname"), gensym("photogrid"));
    ASSERT_EQ(patcherbrowser_toggle(window.view, gensym("box"), gensym("browser_images")), 1);
    object *panel = patcherbrowser_findforview(window.view);
    ASSERT_NE(panel, nullptr);
    kivtest::run_for(300);
    object *patcher = patcherbrowser_patcherprobe(panel);
    const std::vector<object *> areas = all_of(patcher, "clickscreen");
    const std::vector<object *> labels = all_of(patcher, "comment");
    ASSERT_EQ(areas.size(), 2u);
    ASSERT_EQ(all_of(patcher, "svgcolor").size(), 2u);
    ASSERT_GE(labels.size(), 3u) << "the panel's label and the switch's two";

    const struct {
        int area;
        const char *shown;
        bool tabs;
    } clicks[] = {
        {1, "results", true},
        {0, "photogrid", false},
        {1, "results", true},
    };
    // As opened: the grid, its half lit.
    ASSERT_NE(box_of(patcher, "photogrid"), nullptr);
    EXPECT_TRUE(lit(labels[1]));
    EXPECT_FALSE(lit(labels[2]));
    EXPECT_EQ(top_of(box_of(patcher, "photogrid")), 54 + 29);
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.shown);
        object_method(panel, gensym("clickscreen_mousedown"), areas[(size_t)c.area]);
        kivtest::run_for(100);
        object *shown = box_of(patcher, c.shown, c.tabs ? gensym("results") : nullptr);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(box_of(patcher, c.tabs ? "photogrid" : "results"), nullptr)
            << "the other view's boxes are gone";
        EXPECT_EQ(box_of(patcher, "results", gensym("filtertab")) != nullptr, c.tabs);
        EXPECT_EQ(object_attr_getsym(owner, gensym("results_classname")), gensym(c.shown));
        EXPECT_EQ(lit(labels[1]), !c.tabs);
        EXPECT_EQ(lit(labels[2]), c.tabs);
        EXPECT_EQ(top_of(shown), 54 + 29);
    }
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    window.close();
    kivtest::run_for(300);
}

// Quitting frees the windows and then serves the queue no more: the panel,
// whose close its view's going put in the queue, must close then, telling
// its owner (which stops an audio preview), not be left on the screen.
TEST_F(PatcherBrowser, APanelWhoseWindowGoesAtQuitClosesThen)
{
    if (!kivtest::with_display())
        return;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    object *panel = open_panel(window.view, 200);
    ASSERT_NE(panel, nullptr);
    patcherwindow_freeall();
    window.patcher = window.view = nullptr;
    EXPECT_EQ(patcherbrowser_quitprobe(panel), 0);
}
