// A colour cell's popup in a real patcher window (the test runs itself again
// under Xvfb): a click on the colour cell of a "jdatatest" box opens the
// colour popup under the cell, a swatch chosen in it reaches the client as
// the cell's value, and a click in the view closes the popup and takes the
// hidden colour well it used out of the patcher again; a window closed with
// the popup open takes the popup along. With KIV_SCREENSHOTS
// set, the popup over the window is written there as colorcell_popup.png
// (committed beside this file).

#include "kiv/console.h"
#include "kiv/jfill.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "support/console_capture.h"

#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [60.0, 60.0, 420.0, 330.0],
  "boxes": [
    {"box": {"kivclass": "jdatatest", "patching_rect": [15.0, 15.0, 330.0, 260.0],
             "id": "obj-1", "numinlets": 1, "numoutlets": 0}}
  ], "lines": []}})";

// The colour cell: column "five" of the row "1--4" (canvas pixels).
constexpr double kCellX = 240, kCellY = 154;

TEST(ColourCellPopupWindow, ChoosingASwatchWritesTheCellAndClosingFreesTheHiddenWell)
{
    if (!kivtest::with_display())
        return;
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(kPatch);
    object *patcher = window.patcher;
    ASSERT_NE(window.view, nullptr);
    const long boxes = jpatcher_get_count(patcher);

    window.click(kCellX, kCellY);
    kivtest::run_for(300);
    object *popup = colorpopup_getopen();
    ASSERT_NE(popup, nullptr) << "the click opened no popup";
    EXPECT_EQ(jpatcher_get_count(patcher), boxes + 1) << "the popup's hidden colour well";
    char out[256] = "";
    ASSERT_GT(colorpopup_probe(popup, "describe", out, sizeof out), 0);
    EXPECT_EQ(std::string(out).substr(0, 35), "Standard flags=0 mode=0 filltype=0 ");

    const char *keep = std::getenv("KIV_SCREENSHOTS");
    const std::string shot =
        (keep ? std::filesystem::path(keep) : window.dir.dir("shots")) / "colorcell_popup.png";
    EXPECT_EQ(colorpopup_probe(popup, ("shot " + shot).c_str(), out, sizeof out), 0);
    EXPECT_GT(std::filesystem::file_size(shot), 5000u);

    // The client posts the value it is given for this row.
    console.clear();
    EXPECT_EQ(colorpopup_probe(popup, "swatch 4", out, sizeof out), 0);
    const auto posted = console.texts(CONSOLE_POST);
    EXPECT_NE(std::find(posted.begin(), posted.end(), "some other value row 4"), posted.end());

    // The click screen over the view takes the next click: the popup goes,
    // and its hidden well with it.
    window.click(100, 100);
    kivtest::run_for(300);
    EXPECT_EQ(colorpopup_getopen(), nullptr);
    EXPECT_EQ(jpatcher_get_count(patcher), boxes);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});

    // Closed with a popup open, the window takes the popup and the well along.
    kivtest::run_for(600);
    window.click(kCellX, kCellY);
    kivtest::run_for(300);
    ASSERT_NE(colorpopup_getopen(), nullptr);
    window.close();
    EXPECT_EQ(colorpopup_getopen(), nullptr);
}

}  // namespace
