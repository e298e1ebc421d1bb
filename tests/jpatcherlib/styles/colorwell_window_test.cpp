// A colour well in a real patcher window (the test runs itself again under
// Xvfb): a click opens its popup under it, and a click on the well while the
// popup is open closes the popup without opening it again.

#include "kiv/console.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jfill.h"
#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_mouse.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 300.0, 300.0],
  "boxes": [
    {"box": {"kivclass": "colorwell", "patching_rect": [40.0, 40.0, 30.0, 30.0], "id": "obj-1",
             "color": [0.2, 0.4, 0.6, 1.0], "captiontext": "Fill"}}
  ], "lines": []}})";

void click(object *view, double x, double y)
{
    patcherview_mouseevent(view, "down", x, y, 0, 1);
    patcherview_mouseevent(view, "up", x, y, 0, 1);
}

TEST(ColourWellWindow, AClickOpensThePopupUnderTheWellAndTheNextClosesIt)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::ConsoleCapture console;
    kivtest::TempTree dir;
    auto file = dir.dir("patch") / "colorwell.kivpat";
    std::ofstream(file) << kPatch;
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    ASSERT_EQ(path_frompathname(file.c_str(), &folder, name), 0);
    object *patcher = fileload(name, folder);
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    kivtest::run_for(600);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    patcherview_set_locked(view, 1);
    kivtest::run_for(100);

    click(view, 55, 55);
    kivtest::run_for(300);
    object *popup = colorpopup_getopen();
    ASSERT_NE(popup, nullptr);
    char out[256] = "";
    ASSERT_GT(colorpopup_probe(popup, "describe", out, sizeof out), 0);
    int x = 0, y = 0, w = 0, h = 0;
    const std::string described = out;
    ASSERT_EQ(std::sscanf(described.c_str() + described.find("filltype=0 ") + 11, "%d %d %d %d",
                          &x, &y, &w, &h),
              4)
        << described;
    EXPECT_EQ(described.substr(0, 17), "Standard flags=3 ");
    EXPECT_EQ(w, 210);
    EXPECT_EQ(h, 161);
    // Centred under the well, its offset below it, in screen pixels.
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, 55, 70, &sx, &sy);
    EXPECT_NEAR(x + w / 2, sx, 2);
    EXPECT_NEAR(y, sy + 4, 2);

    click(view, 55, 55);
    kivtest::run_for(300);
    EXPECT_EQ(colorpopup_getopen(), nullptr) << "the click closed the popup, and did not reopen it";
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    object_method(patcher, gensym("wclose"));
    kivtest::run_for(100);
}

}  // namespace
