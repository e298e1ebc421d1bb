// A colour well in a real patcher window (the test runs itself again under
// Xvfb): a click opens its popup under it, and a click on the well while the
// popup is open closes the popup without opening it again. A fill well's
// popup shows the fill bar and, behind its gear, the gradient editor; with
// KIV_SCREENSHOTS set both are written there (colorpopup_fill.png,
// colorpopup_gradient_editor.png, committed beside this file).

#include "kiv/console.h"
#include "kiv/jfill.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "support/console_capture.h"

#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 300.0, 300.0],
  "boxes": [
    {"box": {"kivclass": "colorwell", "patching_rect": [40.0, 40.0, 30.0, 30.0], "id": "obj-1",
             "color": [0.2, 0.4, 0.6, 1.0], "captiontext": "Fill"}},
    {"box": {"kivclass": "colorwell", "patching_rect": [120.0, 30.0, 30.0, 30.0], "id": "obj-2",
             "isfillattr": 1, "filltype": 1, "color1": [0.95, 0.56, 0.1, 1.0],
             "color2": [0.32, 0.65, 0.98, 1.0], "angle": 270.0, "proportion": 0.39,
             "captiontext": "Background"}}
  ], "lines": []}})";

// A click on a well at a canvas point: the popup it opened (null for none)
// and the popup's description.
object *click_open(kivtest::LockedWindow &window, double x, double y, std::string &described)
{
    window.click(x, y);
    kivtest::run_for(300);
    object *popup = colorpopup_getopen();
    char out[256] = "";
    if (popup && colorpopup_probe(popup, "describe", out, sizeof out) > 0)
        described = out;
    return popup;
}

TEST(ColourWellWindow, AClickOpensThePopupUnderTheWellAndTheNextClosesIt)
{
    if (!kivtest::with_display())
        return;
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(kPatch);
    object *view = window.view;
    ASSERT_NE(view, nullptr);

    std::string described;
    ASSERT_NE(click_open(window, 55, 55, described), nullptr);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(described.c_str() + described.find("filltype=0 ") + 11, "%d %d %d %d", &x,
                          &y, &w, &h),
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

    window.click(55, 55);
    kivtest::run_for(300);
    EXPECT_EQ(colorpopup_getopen(), nullptr) << "the click closed the popup, and did not reopen it";
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    window.close();
}

TEST(ColourWellWindow, AFillWellsPopupShowsTheFillBarAndTheGradientEditor)
{
    if (!kivtest::with_display())
        return;
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    std::string described;
    object *popup = click_open(window, 135, 45, described);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(described.substr(0, 35), "Standard flags=11 mode=0 filltype=1") << described;
    char out[256] = "";

    const char *keep = std::getenv("KIV_SCREENSHOTS");
    const std::filesystem::path shots =
        keep ? std::filesystem::path(keep) : window.dir.dir("shots");
    for (const char *name : {"colorpopup_fill.png", "colorpopup_gradient_editor.png"}) {
        if (std::string(name) == "colorpopup_gradient_editor.png") {
            EXPECT_EQ(colorpopup_probe(popup, "gear", out, sizeof out), 0);
            kivtest::run_for(200);
        }
        const std::string shot = (shots / name).string();
        EXPECT_EQ(colorpopup_probe(popup, ("shot " + shot).c_str(), out, sizeof out), 0);
        EXPECT_GT(std::filesystem::file_size(shot), 3000u) << name;
    }
    ASSERT_GT(colorpopup_probe(popup, "editor", out, sizeof out), 0);
    EXPECT_EQ(std::string(out).substr(0, 6), "shown ");
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    window.close();
    EXPECT_EQ(colorpopup_getopen(), nullptr);
}

}  // namespace
