// The sample data views inside a real patcher window (the test runs itself
// again under Xvfb): a patch holding "jdatatest" and "fcb" opens, both boxes
// show their tables and nothing reaches the console as an error. With
// KIV_SCREENSHOTS set, the window is written there as
// dataviews_window.png (committed beside this file).

#include "kiv/console.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [60.0, 60.0, 800.0, 330.0],
  "boxes": [
    {"box": {"kivclass": "jdatatest", "patching_rect": [15.0, 15.0, 330.0, 260.0],
             "id": "obj-1", "numinlets": 1, "numoutlets": 0}},
    {"box": {"kivclass": "fcb", "patching_rect": [360.0, 15.0, 420.0, 260.0],
             "id": "obj-2", "numinlets": 1, "numoutlets": 1, "outlettype": [""]}}
  ], "lines": []}})";

TEST(DataViewsWindow, PatcherWithBothSampleBoxesShowsTheirTables)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::ConsoleCapture console;
    kivtest::TempTree dir;
    auto file = dir.dir("patch") / "dataviews.kivpat";
    std::ofstream(file) << kPatch;
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    ASSERT_EQ(path_frompathname(file.c_str(), &folder, name), 0);
    long windows = jwind_getcount();
    object *patcher = fileload(name, folder);
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    kivtest::run_for(600);
    ASSERT_EQ(jwind_getcount(), windows + 1);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    std::string out =
        (keep ? std::filesystem::path(keep) : dir.dir("shots")) / "dataviews_window.png";
    EXPECT_EQ(jwind_writeimage(w, out.c_str()), 0);
    EXPECT_GT(std::filesystem::file_size(out), 5000u);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    object_method(patcher, gensym("wclose"));
    kivtest::run_for(100);
}

}  // namespace
