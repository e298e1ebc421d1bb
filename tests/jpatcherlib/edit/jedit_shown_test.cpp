// Edits undone and redone in a window on screen before the message loop has
// run once: the views hear of a box that goes while its component is still
// being made (the tests run themselves again under Xvfb; ASan sees any
// freed box touched).

#include "jpatcherlib/browser/browser_shots.h"
#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/styles/locked_window_support.h"

#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"

#include <gtest/gtest.h>

namespace {

using kivtest::box_count;

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 400.0, 300.0],
  "boxes": [], "lines": []}})";

TEST(EditShownWindow, ABoxMadeAndUndoneAtOnceLeavesNothingBehind)
{
    if (!kivtest::with_display())
        GTEST_SKIP() << "needs a display";
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    patcherview_set_locked(window.view, 0);
    object *controller = jpatcher_get_controller(window.patcher);
    ASSERT_NE(controller, nullptr);
    // Each round makes a box and takes it back (and forth) with no event
    // handled in between.
    for (int round = 0; round < 3; round++) {
        t_dictionary *box = dictionary_sprintf(
            "@kivclass newobj @text \"print shown\" @patching_position 40. %d.", 40 + 30 * round);
        ASSERT_NE(box, nullptr);
        jpatchercontroller_setpatcherview(controller, window.view);
        EXPECT_NE(jpatchercontroller_createobject(controller, box, 1 | 16), nullptr);
        jpatchercontroller_setpatcherview(controller, nullptr);
        object_free(box);
        EXPECT_EQ(box_count(window.patcher), 1);
        jpatchercontroller_undo(controller);
        EXPECT_EQ(box_count(window.patcher), 0);
        jpatchercontroller_redo(controller);
        EXPECT_EQ(box_count(window.patcher), 1);
        jpatchercontroller_undo(controller);
        EXPECT_EQ(box_count(window.patcher), 0);
    }
    kivtest::run_for(300);
    EXPECT_EQ(box_count(window.patcher), 0);
    window.close();
}

}  // namespace
