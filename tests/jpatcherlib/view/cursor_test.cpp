// The mouse pointer moved to canvas and box points of a real patcher window,
// the object found under it, and cursors set on views and boxes.

#include "kiv/atom.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

namespace {

const char *kFixture =
    R"({"patcher": {"rect": [120.0, 120.0, 400.0, 300.0],
  "boxes": [
   {"box": {"kivclass": "message", "id": "obj-1", "text": "hello", "patching_rect": [30.0, 40.0, 60.0, 22.0]}}]}})";

void expect_pointer_at(object *view, double cx, double cy)
{
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, cx, cy, &sx, &sy);
    int x = -1, y = -1;
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, sx);
    EXPECT_EQ(y, sy);
}

TEST(ViewMouse, ThePointerGoesToCanvasAndBoxPointsAndFindsWhatIsUnderIt)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *patcher = kivtest::load_document(kFixture);
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    kivtest::run_for(300);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    object *box = jpatcher_getboxfromid(patcher, gensym("obj-1"));
    ASSERT_NE(box, nullptr);

    // A box point is the box's rectangle in that view plus the offset.
    jmouse_setposition_box(view, box, 10, 5);
    kivtest::run_for(100);
    expect_pointer_at(view, 40, 45);
    EXPECT_EQ(jmouse_getobject(), box);

    // Empty canvas: the patcher behind it.
    jmouse_setposition_view(view, 250, 200);
    kivtest::run_for(100);
    expect_pointer_at(view, 250, 200);
    EXPECT_EQ(jmouse_getobject(), patcher);

    // No view: the pointer stays where it is.
    jmouse_setposition_view(nullptr, 10, 10);
    jmouse_setposition_box(nullptr, box, 1, 1);
    kivtest::run_for(50);
    expect_pointer_at(view, 250, 200);

    // Cursors for the canvas, one box in one view, the box in every view,
    // from a surface and from a type out of range; both null does nothing.
    jmouse_setcursor(view, nullptr, 4);
    jmouse_setcursor(view, box, 7);
    jmouse_setcursor(nullptr, box, 25);
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16, 16);
    jmouse_setcursor_surface(view, box, surface, 8, 8);
    jmouse_setcursor_surface(view, nullptr, nullptr, 0, 0);
    jgraphics_surface_destroy(surface);
    jmouse_setcursor(nullptr, nullptr, 1);
    kivtest::run_for(50);
    object_method(patcher, gensym("wclose"));
    kivtest::run_for(100);
}

}  // namespace
