// A drag that becomes active in a patcher view shrinks the browser panel
// open on it (a shrunk panel closes when the mouse comes up), and a view
// without a panel takes the drag as before.

#include "jpatcherlib/styles/locked_window_support.h"

#include "kiv/object.h"
#include "kiv/patcherbrowser.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 420.0, 420.0],
  "boxes": [], "lines": []}})";

TEST(BrowserPanelDrag, ADragInTheViewShrinksItsPanel)
{
    if (!kivtest::with_display())
        GTEST_SKIP() << "needs a display";
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    object_method(window.view, gensym("dragactive"), (void *)1);
    object_method(window.view, gensym("dragactive"), (void *)0);
    EXPECT_EQ(patcherbrowser_findforview(window.view), nullptr) << "no panel, nothing to shrink";

    ASSERT_EQ(patcherbrowser_toggle(window.view, gensym("box"), gensym("browsemorldsp")), 1);
    kivtest::run_for(200);
    object *panel = patcherbrowser_findforview(window.view);
    ASSERT_NE(panel, nullptr);
    object_method(window.view, gensym("dragactive"), (void *)0);
    object_method(panel, gensym("mouseup"));
    kivtest::run_for(200);
    ASSERT_EQ(patcherbrowser_findforview(window.view), panel) << "a drag ending alone: it stays";

    object_method(window.view, gensym("dragactive"), (void *)1);
    object_method(panel, gensym("mouseup"));
    kivtest::run_for(300);
    EXPECT_EQ(patcherbrowser_findforview(window.view), nullptr) << "shrunk, it closes";
    window.close();
    kivtest::run_for(300);
}

}  // namespace
