// One connect gesture on a real patcher window (the test runs itself again
// under Xvfb): a press on an outlet, a drag and a release on an inlet, all
// at screen positions, make one cord as one undo step; undo takes it away.
// Pictures before, during, after and after the undo are written to
// KIV_SCREENSHOTS (else the temporary folder).

#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "probes/probes.h"
#include "kiv/symbol.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string shot(const char *name)
{
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    const char *tmp = std::getenv("TMPDIR");
    return std::string(keep ? keep : tmp ? tmp : "/tmp") + "/" + name;
}

long cords(object *patcher)
{
    long n = 0;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box1(l) && jpatchline_get_box2(l))
            n++;
    return n;
}

TEST(MouseWindow, AConnectGestureOnARealWindowMakesOneCordThatUndoTakesAway)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *patcher = kivtest::load_document(
        R"({"patcher": {"rect": [100.0, 100.0, 360.0, 260.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "a", "text": "+ 1", "patching_rect": [40.0, 40.0, 60.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "b", "text": "print sum", "patching_rect": [140.0, 150.0, 80.0, 22.0]}}],
  "lines": []}})");
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    kivtest::run_for(400);
    ASSERT_GE(jwind_getcount(), 1);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(patcherview_get_locked(view), 0);
    EXPECT_EQ(jwind_writeimage(w, shot("mouse_connect_before.png").c_str()), 0);

    // Outlet 0 of "+ 1" sits at its bottom-left, inlet 0 of "print sum" at
    // its top-left, each 6 units in.
    auto screen = [&](double cx, double cy, long &sx, long &sy) {
        patcherview_canvas_to_screen(view, cx, cy, &sx, &sy);
    };
    long sx, sy;
    screen(49.5, 61.5, sx, sy);
    ASSERT_EQ(patcherview_mouseevent(view, "screendown", (double)sx, (double)sy, 0, 1), 0);
    double out[2] = {0, 0};
    ASSERT_EQ(patcherview_mouseprobe(view, "pending", nullptr, out, 1), 1);
    EXPECT_EQ(out[0], 1);
    for (int i = 1; i <= 10; i++) {
        screen(49.5 + (149.5 - 49.5) * i / 10, 61.5 + (150.5 - 61.5) * i / 10, sx, sy);
        ASSERT_EQ(patcherview_mouseevent(view, "screendrag", (double)sx, (double)sy, 0, 1), 0);
        if (i == 7) {
            kivtest::run_for(100);
            EXPECT_EQ(jwind_writeimage(w, shot("mouse_connect_dragging.png").c_str()), 0);
        }
    }
    ASSERT_EQ(patcherview_mouseevent(view, "screenup", (double)sx, (double)sy, 0, 1), 0);
    kivtest::run_for(300);
    EXPECT_EQ(cords(patcher), 1);
    object *cord = jpatcher_get_firstline(patcher);
    ASSERT_NE(cord, nullptr);
    EXPECT_EQ(jpatchline_get_box1(cord), jpatcher_getboxfromid(patcher, gensym("a")));
    EXPECT_EQ(jpatchline_get_box2(cord), jpatcher_getboxfromid(patcher, gensym("b")));
    object *c = jpatcher_get_controller(patcher);
    EXPECT_EQ(jpatchercontroller_getundosize(c), 1);
    EXPECT_EQ(jwind_writeimage(w, shot("mouse_connect_after.png").c_str()), 0);

    jpatchercontroller_undo(c);
    kivtest::run_for(300);
    EXPECT_EQ(cords(patcher), 0);
    // Taking a cord away leaves the window open.
    ASSERT_EQ(jwind_getat(jwind_getcount() - 1), w);
    EXPECT_EQ(jwind_writeimage(w, shot("mouse_connect_undone.png").c_str()), 0);
    jpatcher_markclean(patcher);
    object_method(patcher, gensym("wclose"));
    kivtest::run_for(100);
}

}  // namespace
