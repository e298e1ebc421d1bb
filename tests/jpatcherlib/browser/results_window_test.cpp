// The results list in a real, locked patcher window (the tests run
// themselves again under Xvfb), fed by a test controller: rows painted in
// the controller's colours, presses, double clicks and the submenu edge
// reaching the controller under the box's prefix, the "selected" attribute,
// and a list whose views and controller go before it. With KIV_SCREENSHOTS
// set, the window's picture is written there as results.png (committed
// beside this file).

#include "jpatcherlib/browser/browser_shots.h"
#include "jpatcherlib/browser/results_controller.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/kivapplication.h"
#include "kiv/sysmem.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string document(const char *prefix, const char *controller)
{
    return std::string(R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 260.0, 140.0],
  "boxes": [
    {"box": {"kivclass": "results", "patching_rect": [0.0, 0.0, 240.0, 110.0], "id": "obj-1",
             "fontname": "Arial", "fontsize": 11, "prefix": ")") +
           prefix + R"(", "controllername": ")" + controller + R"("}}
  ], "lines": []}})";
}

object *results_of(object *patcher)
{
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym("results"))
            return jbox_get_object(b);
    return nullptr;
}

std::vector<long> selected(object *box)
{
    long count = 0;
    atom *atoms = nullptr;
    std::vector<long> rows;
    if (object_attr_getvalueof(box, gensym("selected"), &count, &atoms) == 0)
        for (long i = 0; i < count; i++)
            rows.push_back(atom_getlong(atoms + i));
    sysmem_freeptr(atoms);
    return rows;
}

void set_selected(object *box, std::vector<long> rows)
{
    std::vector<atom> atoms(rows.size() + 1);
    for (size_t i = 0; i < rows.size(); i++)
        atom_setlong(&atoms[i], rows[i]);
    object_attr_setvalueof(box, gensym("selected"), (long)rows.size(), atoms.data());
}

// What the controller heard besides painting's questions.
std::vector<std::string> actions(kivtest::ResultsController *c)
{
    std::vector<std::string> out;
    for (const std::string &s : *c->heard)
        if (s != "count")
            out.push_back(s);
    c->heard->clear();
    return out;
}

// Rows are 22 high; a press at x on row r.
struct Press {
    double x;
    long row, clicks;
    std::vector<std::string> heard;
};

// The list of one prefix; the controller answers under that prefix only.
void rows_and_presses(const char *prefix)
{
    symbol *name = gensym("kivtest_results_rows");
    kivtest::ResultsController *controller = kivtest::new_results_controller(prefix, name, 4);
    controller->submenus->insert(1);
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(document(prefix, name->name).c_str());
    name->thing = nullptr;
    ASSERT_NE(window.view, nullptr);
    object *box = results_of(window.patcher);
    ASSERT_NE(box, nullptr);
    object_method(box, gensym("refresh"));
    kivtest::run_for(200);
    EXPECT_NE(std::find(controller->heard->begin(), controller->heard->end(), "count"),
              controller->heard->end())
        << "the list asked its row count under the prefix " << prefix;

    // The controller's colours: odd rows darker than even ones, and a
    // submenu row's arrows at x 7 to 13 in its text colour.
    const t_rect area = {0, 0, 240, 110};
    EXPECT_NEAR(kivtest::pixel_at(window.view, area, 200, 11).red, 0.3, 0.03);
    EXPECT_NEAR(kivtest::pixel_at(window.view, area, 200, 33).red, 0.2, 0.03);
    EXPECT_GT(kivtest::pixel_at(window.view, area, 10, 22 + 11 - 4).red, 0.8)
        << "the up arrow of row 1's submenu";
    EXPECT_NEAR(kivtest::pixel_at(window.view, area, 10, 11 - 4).red, 0.3, 0.03)
        << "no arrows on a row without submenu entries";

    if (prefix == std::string("results")) {
        set_selected(box, {2});
        kivtest::run_for(100);
        kivtest::save_view_png(window.view, area, "results.png");
        actions(controller);
        set_selected(box, {});
    }
    actions(controller);
    const Press presses[] = {
        {100, 2, 1, {"itemselected 2"}},
        // The second press of a double click opens; it selects nothing more.
        {100, 3, 1, {"itemselected 3"}},
        {100, 3, 2, {"itemdblclick 3"}},
        // The submenu edge lies below x 15, and only on rows with entries.
        {14, 1, 1, {"submenu 1", "itemselected 1"}},
        {15, 2, 1, {"itemselected 2"}},
        {15, 1, 1, {"itemselected 1"}},
        {5, 0, 1, {"itemselected 0"}},
    };
    for (const Press &p : presses) {
        const double y = p.row * 22 + 11;
        ASSERT_EQ(patcherview_mouseevent(window.view, "down", p.x, y, 0, p.clicks), 0);
        patcherview_mouseevent(window.view, "up", p.x, y, 0, p.clicks);
        kivtest::run_for(50);
        EXPECT_EQ(actions(controller), p.heard) << "press at " << p.x << " on row " << p.row;
    }

    // "selected": rows past the end are dropped, a single-selection list
    // keeps the first, and clearing it tells the controller nothing.
    set_selected(box, {2, 5});
    EXPECT_EQ(selected(box), std::vector<long>{2});
    EXPECT_EQ(actions(controller), std::vector<std::string>{"itemselected 2"});
    set_selected(box, {});
    EXPECT_EQ(selected(box), std::vector<long>{});
    EXPECT_EQ(actions(controller), std::vector<std::string>{});
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    window.close();
    object_free(controller);
}

TEST(ResultsWindow, RowsAndPressesGoToTheControllerUnderThePrefix)
{
    if (!kivtest::with_display())
        return;
    for (const char *prefix : {"results", "filtertab"}) {
        SCOPED_TRACE(prefix);
        rows_and_presses(prefix);
    }
}

// A view of the patcher without a window of its own.
object *headless_view(object *patcher)
{
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym(""));
    return (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a);
}

// A box of class kind in two views, one view closed, then the controller
// freed: everything the box does afterwards reaches neither the deleted
// list nor the freed controller (ASan would report it).
TEST(ResultsLifetime, ClosedViewsAndAFreedControllerAreForgotten)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    for (const char *kind : {"results", "photogrid"}) {
        SCOPED_TRACE(kind);
        symbol *name = gensym("kivtest_results_lifetime");
        kivtest::ResultsController *controller =
            kivtest::new_results_controller("results", name, 0);
        kivtest::TempTree files;
        for (const char *file : {"one.png", "two.png", "three.png"}) {
            std::ofstream{files.dir("pictures") / file};
            kivtest::add_file_result(controller, files.dir("pictures") / file);
        }
        object *patcher = jpatcher_new_fromdictionary(nullptr);
        object *box = newobject_sprintf(
            patcher, "@kivclass %s @controllername %s @multiselect 0 @patching_rect 0 0 120 90",
            kind, name->name);
        name->thing = nullptr;
        ASSERT_NE(box, nullptr);
        object *inner = jbox_get_object(box);
        object *one = headless_view(patcher), *two = headless_view(patcher);
        ASSERT_TRUE(one && two);
        object_method(one, gensym("vis"));
        object_method(two, gensym("vis"));
        kivtest::run_for(100);

        auto exercise = [&] {
            object_method(inner, gensym("refresh"));
            kivtest::run_for(50);
            set_selected(inner, {0, 1});
            selected(inner);
            object_method(inner, gensym("repaintrow"), (void *)(intptr_t)0);
            object_method(inner, gensym("popup"), gensym("results_itemsubmenupopup"),
                          (void *)(intptr_t)0);
        };
        object_free(two);  // the newest view goes first
        exercise();
        EXPECT_EQ(selected(inner).size(), 1u) << "the view left answers";
        object_free(controller);  // before the box
        exercise();
        object_free(one);
        exercise();
        EXPECT_EQ(selected(inner), std::vector<long>{}) << "no list is left to select in";
        object_free(patcher);
    }
}

}  // namespace
