// A patcher of the value boxes working together: a slider drives a number
// box and a text format through patch cords, a comment labels them on a
// panel; the patcher is saved, opened again and saved once more to the same
// bytes, and painted. The picture is written to uiboxes_patcher.png beside
// this file when KIV_UIBOXES_PNG is set.

#include "internals/ctl_harness.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kiv/patcherwindow.h"

namespace {

using ctltest::Capture;
using ctltest::send;

const char *const kDoc = R"({"patcher": {"rect": [0.0, 0.0, 260.0, 180.0], "locked": 1,
  "boxes": [
   {"box": {"kivclass": "panel", "id": "obj-5", "patching_rect": [5.0, 5.0, 250.0, 170.0],
            "bgcolor": [0.85, 0.9, 0.95, 1.0], "border": 1, "rounded": 8}},
   {"box": {"kivclass": "comment", "id": "obj-4", "text": "Volume",
            "patching_rect": [15.0, 12.0, 80.0, 20.0]}},
   {"box": {"kivclass": "slider", "id": "obj-1", "patching_rect": [20.0, 35.0, 20.0, 132.0],
            "size": 101}},
   {"box": {"kivclass": "flonum", "id": "obj-2", "patching_rect": [70.0, 60.0, 70.0, 22.0],
            "numdecimalplaces": 1}},
   {"box": {"kivclass": "newobj", "id": "obj-3", "text": "sprintf %d percent",
            "patching_rect": [70.0, 110.0, 120.0, 22.0]}}],
  "lines": [
   {"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},
   {"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0]}}]}})";

TEST(ValueBoxes, DriveEachOtherSaveAndPaint)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(kDoc);
    ASSERT_NE(patcher, nullptr);
    object *slider = jpatcher_getboxfromid(patcher, gensym("obj-1"));
    object *number = jpatcher_getboxfromid(patcher, gensym("obj-2"));
    object *format = jpatcher_getboxfromid(patcher, gensym("obj-3"));
    ASSERT_TRUE(slider && number && format);
    object *inner = jbox_get_object(format);
    ASSERT_NE(inner, nullptr);
    {
        Capture cap;
        cap.watch(number, 0, "number");
        cap.watch(inner, 0, "format");  // the object the text box holds
        send(slider, "64");
        send(slider, "set 70");  // held, not sent on
        EXPECT_EQ(cap.take(),
                  (std::vector<std::string>{"format: symbol 64 percent", "number: float 64"}));
    }
    const std::string written = kivtest::write_document(patcher);
    object *again = kivtest::load_document("{\"patcher\": " + written + "}");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(kivtest::write_document(again), written);
    object_free(again);

    object *view = kivtest::new_headless_view(patcher);
    ASSERT_NE(view, nullptr);
    t_rect area = {0, 0, 260, 180};
    t_jsurface *shot = (t_jsurface *)object_method(view, gensym("getimage"), &area);
    ASSERT_NE(shot, nullptr);
    t_jrgba ground{};
    jgraphics_image_surface_get_pixel(shot, 220, 160, &ground);
    EXPECT_NEAR(ground.blue, 0.95, 0.05);  // the panel behind everything
    if (const char *out = std::getenv("KIV_UIBOXES_PNG")) {
        const std::string file = *out ? out : KIV_TEST_DATA "/../internals/ui/uiboxes_patcher.png";
        EXPECT_EQ(jgraphics_image_surface_writepng(shot, file.c_str(), 0, 72), 0);
    }
    jgraphics_surface_destroy(shot);
    object_free(view);
    object_free(patcher);
}

}  // namespace
