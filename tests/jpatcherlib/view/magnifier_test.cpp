// The magnifier over a patcher window (the test runs itself again under
// Xvfb): toggled on with the mouse over the window it makes its own view of
// that patcher, copies "presentation" to it and "selectedboxes" back, each
// once, and toggled off (or shut down) it lets that view go. It never
// magnifies a view with an empty "toolbarid".

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/magnifier.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

namespace {

const char *kFixture =
    R"({"patcher": {"rect": [100.0, 100.0, 400.0, 300.0],
  "boxes": [
   {"box": {"kivclass": "message", "id": "obj-1", "text": "hello", "presentation": 1, "patching_rect": [30.0, 40.0, 60.0, 22.0], "presentation_rect": [30.0, 40.0, 60.0, 22.0]}}]}})";

long view_count(object *patcher)
{
    long n = 0;
    for (object *v = jpatcher_get_firstview(patcher); v; v = patcherview_get_nextview(v))
        n++;
    return n;
}

// A patcher window with the mouse over its box; the view shown with the
// toolbar given (views with a toolbar are the ones magnified).
object *open_under_mouse(const char *toolbar)
{
    kivapplication_init();
    object *patcher = kivtest::load_document(kFixture);
    if (!patcher)
        return nullptr;
    object_method(patcher, S("vis"));
    kivtest::run_for(300);
    object *view = jpatcher_get_firstview(patcher);
    if (!view)
        return patcher;
    object_attr_setsym(view, S("toolbarid"), S(toolbar));
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, 60, 50, &sx, &sy);
    jmouse_setposition_global((int)sx, (int)sy);
    kivtest::run_for(100);
    return patcher;
}

TEST(Magnifier, MagnifiesThePatcherUnderTheMouseAndKeepsTheViewsInStep)
{
    if (!kivtest::with_display())
        return;
    object *patcher = open_under_mouse("patcher");
    ASSERT_NE(patcher, nullptr);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view_count(patcher), 1);

    magnifier_toggle();
    kivtest::run_for(200);
    ASSERT_EQ(view_count(patcher), 2) << "the magnifier's own view";
    object *lens = patcherview_get_nextview(view);
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(object_attr_getlong(lens, S("enablehscroll")), 0);

    // Presentation goes to the lens; the lens's selection comes back.
    patcherview_set_presentation(view, 1);
    EXPECT_EQ(patcherview_get_presentation(lens), 1);
    atom box;
    atom_setobj(&box, jpatcher_getboxfromid(patcher, S("obj-1")));
    object_attr_setvalueof(lens, S("selectedboxes"), 1, &box);
    long argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(view, S("selectedboxes"), &argc, &argv);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(atom_getobj(argv), atom_getobj(&box));
    sysmem_freeptr(argv);
    patcherview_set_presentation(view, 0);

    // Off, the lens's view goes.
    magnifier_toggle();
    EXPECT_EQ(view_count(patcher), 1);
    magnifier_shutdown();
    object_method(patcher, S("wclose"));
    kivtest::run_for(100);
}

TEST(Magnifier, LeavesAViewWithoutAToolbarAlone)
{
    if (!kivtest::with_display())
        return;
    object *patcher = open_under_mouse("");
    ASSERT_NE(patcher, nullptr);
    magnifier_toggle();
    kivtest::run_for(200);
    EXPECT_EQ(view_count(patcher), 1);
    magnifier_shutdown();
    object_method(patcher, S("wclose"));
    kivtest::run_for(100);
}

}  // namespace
