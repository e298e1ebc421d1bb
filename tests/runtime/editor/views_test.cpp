// The run-only program's views: the patcher view shows its patcher's own
// background colour, and the project window's tree takes the size of the
// view it is attached to whenever that view's visible canvas changes.

#include "jpatcherlib/view/headless_view.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

using namespace kivtest;

namespace {

class RunOnlyViews : public HeadlessViewTest
{
protected:
    void TearDown() override
    {
        HeadlessViewTest::TearDown();
        kiv_setrunonly(0);
    }
};

}  // namespace

TEST_F(RunOnlyViews, ThePatcherViewShowsItsPatchersCanvasColourInBothPrograms)
{
    struct Case {
        long runonly;
        const char *source;
    } cases[] = {{1, "locked_bgcolor"}, {0, "locked_bgcolor"}};
    open(kTwoPrintBoxes);
    for (const Case &c : cases) {
        kiv_setrunonly(c.runonly);
        double colour[4] = {0.25, 0.5, 0.75, c.runonly ? 1.0 : 0.5};
        ASSERT_EQ(object_attr_setdouble_array(view, gensym("bgcolor"), 4, colour), 0) << c.source;
        double read[4] = {};
        ASSERT_EQ(object_attr_getdouble_array(patcher, gensym(c.source), 4, read), 4) << c.source;
        for (int i = 0; i < 4; i++)
            EXPECT_DOUBLE_EQ(read[i], colour[i]) << c.source << " " << i;
        double back[4] = {};
        ASSERT_EQ(object_attr_getdouble_array(view, gensym("bgcolor"), 4, back), 4);
        EXPECT_DOUBLE_EQ(back[3], colour[3]) << c.source;
    }
}

TEST_F(RunOnlyViews, TheProjectTreeFillsTheViewItIsAttachedTo)
{
    projectview_probe_initclass();
    open(R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 1, "boxes": [
      {"box": {"kivclass": "projectview", "id": "tree", "patching_rect": [10.0, 10.0, 50.0, 40.0]}}]}})");
    object *tree = jpatcher_get_firstobject(patcher);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(object_classname(tree), gensym("projectview"));
    object *other = make_view(patcher);
    object_method(tree, gensym("patcherview_vis"), view);
    double visible[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(view, gensym("visiblecanvasrect"), 4, visible), 4);
    ASSERT_GT(visible[2], 50);
    struct Case {
        long runonly;
        object *sender;
        const char *attribute;
        bool fills;
    } cases[] = {
        {0, view, "visiblecanvasrect", false},   // the main program's tree keeps its place
        {1, other, "visiblecanvasrect", false},  // a view it is not attached to
        {1, view, "zoomfactor", false},
        {1, view, "visiblecanvasrect", true},
    };
    for (const Case &c : cases) {
        kiv_setrunonly(c.runonly);
        double start[4] = {10, 10, 50, 40};
        object_attr_setdouble_array(tree, _sym_patching_rect, 4, start);
        object_attr_touch(c.sender, gensym(c.attribute));
        t_rect r{};
        jbox_get_patching_rect(tree, &r);
        const t_rect expected =
            c.fills ? t_rect{0, 0, visible[2], visible[3]} : t_rect{10, 10, 50, 40};
        EXPECT_EQ(r.x, expected.x) << c.runonly << " " << c.attribute;
        EXPECT_EQ(r.y, expected.y) << c.runonly << " " << c.attribute;
        EXPECT_EQ(r.width, expected.width) << c.runonly << " " << c.attribute;
        EXPECT_EQ(r.height, expected.height) << c.runonly << " " << c.attribute;
    }
    // The views go before their patcher (TearDown): the tree must let go of
    // the one it is attached to then, not reach it as the patcher frees it.
}

TEST_F(RunOnlyViews, EveryWindowSharesTheDrawerWidthLastGiven)
{
    open(kTwoPrintBoxes);
    object *second = make_view(patcher);
    object_attr_setlong(view, gensym("drawerwidth"), 300);
    object *own = drawercontroller_probe_new(view);
    object *shared = drawercontroller_probe_new(second);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(shared, nullptr);
    symbol *width = gensym("drawerwidth");
    struct Case {
        long runonly, given, own, shared;
    } cases[] = {
        // The main program's view keeps its own width; the rest share one.
        {0, 250, 300, 250},
        {1, 220, 220, 220},
    };
    for (const Case &c : cases) {
        kiv_setrunonly(c.runonly);
        object_attr_setlong(shared, width, 250);
        object_attr_setlong(own, width, c.given);
        EXPECT_EQ(object_attr_getlong(own, width), c.own) << c.runonly;
        EXPECT_EQ(object_attr_getlong(shared, width), c.shared) << c.runonly;
    }
    // No value changes nothing.
    EXPECT_EQ(object_attr_setvalueof(own, width, 0, nullptr), -1);
    EXPECT_EQ(object_attr_getlong(shared, width), 220);
    object_free(own);
    object_free(shared);
}

// The class of the view takes the program it is made in: the run-only
// program's has the window bars' attributes, the status bar's being its
// patcher's so that a document keeps it.
TEST_F(RunOnlyViews, TheRunOnlyViewCarriesTheWindowBarsAttributes)
{
    kiv_setrunonly(1);
    open(kTwoPrintBoxes);
    patcherview_probe_runonlyattrs();
    ASSERT_EQ(object_attr_setlong(view, gensym("statusbarvisible"), 1), 0);
    EXPECT_EQ(object_attr_getlong(patcher, gensym("statusbarvisible")), 1);
    ASSERT_EQ(object_attr_setlong(patcher, gensym("statusbarvisible"), 0), 0);
    EXPECT_EQ(object_attr_getlong(view, gensym("statusbarvisible")), 0);
    EXPECT_EQ(object_attr_getlong(view, gensym("bookmarksbarvisible")), 0);
    ASSERT_EQ(object_attr_setlong(view, gensym("bookmarksbarvisible"), 1), 0);
    EXPECT_EQ(object_attr_getlong(view, gensym("bookmarksbarvisible")), 1);
}
