// A colour cell's popup in a real patcher window (the test runs itself again
// under Xvfb): a click on the colour cell of a "jdatatest" box opens the
// colour popup under the cell, a swatch chosen in it reaches the client as
// the cell's value, and a click in the view closes the popup and takes the
// hidden colour well it used out of the patcher again. With KIV_SCREENSHOTS
// set, the popup over the window is written there as colorcell_popup.png
// (committed beside this file).

#include "kiv/console.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jfill.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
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

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

void click(object *view, double x, double y)
{
    patcherview_mouseevent(view, "down", x, y, 0, 1);
    patcherview_mouseevent(view, "up", x, y, 0, 1);
}

TEST(ColourCellPopupWindow, ChoosingASwatchWritesTheCellAndClosingFreesTheHiddenWell)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::ConsoleCapture console;
    kivtest::TempTree dir;
    auto file = dir.dir("patch") / "colorcell.kivpat";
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
    const long boxes = jpatcher_get_count(patcher);

    click(view, kCellX, kCellY);
    kivtest::run_for(300);
    object *popup = colorpopup_getopen();
    ASSERT_NE(popup, nullptr) << "the click opened no popup";
    EXPECT_EQ(jpatcher_get_count(patcher), boxes + 1) << "the popup's hidden colour well";
    char out[256] = "";
    ASSERT_GT(colorpopup_probe(popup, "describe", out, sizeof out), 0);
    EXPECT_EQ(std::string(out).substr(0, 35), "Standard flags=0 mode=0 filltype=0 ");

    const char *keep = std::getenv("KIV_SCREENSHOTS");
    const std::string shot =
        (keep ? std::filesystem::path(keep) : dir.dir("shots")) / "colorcell_popup.png";
    EXPECT_EQ(colorpopup_probe(popup, ("shot " + shot).c_str(), out, sizeof out), 0);
    EXPECT_GT(std::filesystem::file_size(shot), 5000u);

    // The client posts the value it is given for this row.
    console.clear();
    EXPECT_EQ(colorpopup_probe(popup, "swatch 4", out, sizeof out), 0);
    const auto posted = console.texts(CONSOLE_POST);
    EXPECT_NE(std::find(posted.begin(), posted.end(), "some other value row 4"), posted.end());

    // The click screen over the view takes the next click: the popup goes,
    // and its hidden well with it.
    click(view, 100, 100);
    kivtest::run_for(300);
    EXPECT_EQ(colorpopup_getopen(), nullptr);
    EXPECT_EQ(jpatcher_get_count(patcher), boxes);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    object_method(patcher, gensym("wclose"));
    kivtest::run_for(100);
}

}  // namespace
