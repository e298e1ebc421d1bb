// The run-only patcher view in a real window (the tests run themselves
// again under Xvfb): an edit step beginning or ending puts off the status
// bar's next reading of the hover help, and the object palette commands
// either open the drawer's object explorer (of the view the patcher is
// associated with, when it is) or, with the explorer set to make object
// boxes, make one and aim the explorer at it.

#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"

#include "kiv/attribute_access.h"
#include "kiv/commands.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_views.h"
#include "kiv/kivapplication.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 500.0, 300.0],
  "boxes": [], "lines": []}})";

std::vector<object *> boxes_of(object *patcher)
{
    std::vector<object *> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        out.push_back(b);
    return out;
}

// The explorer's option is one for every explorer, toggled by its command.
long g_makesboxes = 0;
void set_makesboxes(long on)
{
    if (g_makesboxes == on)
        return;
    object *explorer = (object *)object_new_typed(gensym("box"), gensym("explorer"), 0, nullptr);
    ASSERT_NE(explorer, nullptr);
    object_handlecommand(explorer, gensym("explorer_option_createobjectbox"), 0, nullptr, nullptr);
    object_free(explorer);
    g_makesboxes = on;
}

class RunOnlyWindow : public ::testing::Test
{
protected:
    void SetUp() override { kiv_setrunonly(1); }
    void TearDown() override
    {
        set_makesboxes(0);
        kiv_setrunonly(0);
    }
};

}  // namespace

TEST_F(RunOnlyWindow, EditStepsPutOffTheStatusBarsNextReading)
{
    if (!kivtest::with_display())
        GTEST_SKIP() << "needs a display";
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    // 1: the bar is to read the hover help again; 0: not; -1: no bar.
    auto pending = [&](long update = 0) { return runonly_statusbar_probe(window.view, update); };
    ASSERT_EQ(pending(), 0);

    // Other news of the patcher leaves the bar alone.
    object_notify(window.view, gensym("dirty"), window.patcher);
    EXPECT_EQ(pending(), 0);

    // A step through the edit controller, as an edit in the view makes it,
    // and the patcher's own news of a step's end.
    object *controller = jpatcher_get_controller(window.patcher);
    ASSERT_NE(controller, nullptr);
    jpatchercontroller_setpatcherview(controller, window.view);
    ASSERT_EQ(jpatchercontroller_begintransaction(controller, "move"), 0);
    jpatchercontroller_setpatcherview(controller, nullptr);
    EXPECT_EQ(pending(), 1);
    EXPECT_EQ(pending(1), 0);
    jpatcher_notifyendtransaction(window.patcher, window.view);
    EXPECT_EQ(pending(), 1);
    jpatchercontroller_endtransaction(controller);
    EXPECT_EQ(pending(1), 0);
    window.close();
}

TEST_F(RunOnlyWindow, ObjectPaletteCommandsGoThroughTheExplorerEntry)
{
    if (!kivtest::with_display())
        GTEST_SKIP() << "needs a display";
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    patcherview_set_locked(window.view, 0);
    kivtest::run_for(100);
    t_rect visible{};
    object_method(window.view, gensym("getvisiblecanvasrect"), &visible);
    ASSERT_GT(visible.width, 0);

    // An ordinary patcher with the explorer not making boxes: the drawer
    // opens its explorer, no box is made.
    EXPECT_EQ(patcherview_explorer(window.view, 30, 40), 1);
    EXPECT_TRUE(boxes_of(window.patcher).empty());
    EXPECT_EQ(object_attr_getobj(window.view, gensym("explorertarget")), nullptr);

    // Set to make object boxes: each call makes one, (0, 0) standing for the
    // middle of what the view shows, and the newest is the target.
    set_makesboxes(1);
    struct Case {
        const char *how;
        double x, y;  // where the box is asked for
        double atx, aty;
    } cases[] = {
        {"entry", 30, 40, 30, 40},
        {"basicobjects", 0, 0, visible.x + visible.width / 2, visible.y + visible.height / 2},
        {"uiobjects", 0, 0, visible.x + visible.width / 2, visible.y + visible.height / 2},
    };
    size_t count = 0;
    for (const Case &c : cases) {
        if (std::string(c.how) == "entry")
            EXPECT_EQ(patcherview_explorer(window.view, c.x, c.y), 0) << c.how;
        else
            object_method_typed(window.view, gensym(c.how), 0, nullptr, nullptr);
        kivtest::run_for(50);
        std::vector<object *> boxes = boxes_of(window.patcher);
        ASSERT_EQ(boxes.size(), ++count) << c.how;
        object *made = boxes.back();
        t_rect r{};
        jbox_get_patching_rect(made, &r);
        EXPECT_NEAR(r.x, c.atx, 1) << c.how;
        EXPECT_NEAR(r.y, c.aty, 1) << c.how;
        EXPECT_EQ(object_attr_getobj(window.view, gensym("explorertarget")), made) << c.how;
    }

    // The view watches its target: the target's end clears it.
    object *target = (object *)object_attr_getobj(window.view, gensym("explorertarget"));
    ASSERT_NE(target, nullptr);
    patcherview_set_locked(window.view, 1);
    kivtest::run_for(50);
    object_free(target);
    EXPECT_EQ(object_attr_getobj(window.view, gensym("explorertarget")), nullptr);
    window.close();
}

TEST_F(RunOnlyWindow, TheExplorerEntryOpensTheDrawerOfTheAssociatedView)
{
    if (!kivtest::with_display())
        GTEST_SKIP() << "needs a display";
    // Both windows open with their drawers shut, so that the one the entry
    // opens is told from the other.
    kivapplication_init();
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    object_attr_setlong(kiv, gensym("newpatchershowsdrawer"), 0);
    kivtest::LockedWindow window(kPatch), other(kPatch);
    object_attr_setlong(kiv, gensym("newpatchershowsdrawer"), 1);
    ASSERT_NE(window.view, nullptr);
    ASSERT_NE(other.view, nullptr);
    patcherview_set_locked(window.view, 0);
    kivtest::run_for(100);
    auto shown = [](object *view) {
        object *drawer = (object *)object_attr_getobj(view, gensym("drawercontroller"));
        return drawer ? object_attr_getobj(drawer, gensym("activeview")) != nullptr : false;
    };
    ASSERT_FALSE(shown(other.view));
    // The patcher's associate is the other window's view: its drawer shows
    // the explorer, this window's does not.
    object_method(window.patcher, gensym("setassoc"), other.view);
    EXPECT_EQ(patcherview_explorer(window.view, 30, 40), 1);
    kivtest::run_for(100);
    EXPECT_TRUE(shown(other.view));
    EXPECT_FALSE(shown(window.view));
    EXPECT_TRUE(boxes_of(window.patcher).empty());
    object_method(window.patcher, gensym("setassoc"), nullptr);
    window.close();
    other.close();
}
