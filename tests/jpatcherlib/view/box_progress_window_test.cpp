// The progress bar of a box in a real window (the test runs itself again
// under Xvfb): the view's "startprogress" lays a bar over the box, filled
// to the value it was given, and "stopprogress" takes it away. With
// KIV_SCREENSHOTS set, the window is written there with the bar showing
// (box_progress.png).

#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/path.h"

#include "jpatcherlib/view/keys_support.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"
#include "probes/probes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kivtest;

std::string shot(const char *name)
{
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    const char *tmp = std::getenv("TMPDIR");
    return std::string(keep ? keep : tmp ? tmp : "/tmp") + "/" + name;
}

TEST(BoxProgressWindow, ABoxShowsItsProgressBarUntilStopped)
{
    if (!with_display())
        return;
    kivapplication_init();
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path file =
        std::filesystem::path(tmp ? tmp : "/tmp") / "box_progress_patcher.kivpat";
    std::ofstream(file)
        << R"({"patcher": {"rect": [80.0, 80.0, 320.0, 160.0], "locked": 1, "boxes": [)"
        << R"({"box": {"kivclass": "message", "id": "load", "text": "read loops.aiff",)"
        << R"( "patching_rect": [40.0, 40.0, 200.0, 40.0]}}], "lines": []}})";
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    ASSERT_EQ(path_frompathname(file.c_str(), &folder, name), 0);
    object *patcher = fileload(name, folder);
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    run_for(300);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    ASSERT_GE(jwind_getcount(), 1);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    object *box = jpatcher_getboxfromid(patcher, gensym("load"));
    ASSERT_NE(box, nullptr);

    double progress = 0.6;
    object_method(view, gensym("startprogress"), box, &progress);
    double io[8] = {0};
    ASSERT_EQ(patcherview_boxevents_probe(view, box, "progress", io, 8, nullptr, 0), 6);
    EXPECT_EQ(io[0], 1);
    // The bar eases towards its value on the toolkit's timer.
    run_for(600);
    EXPECT_EQ(jwind_writeimage(w, shot("box_progress.png").c_str()), 0);

    object_method(view, gensym("stopprogress"), box);
    EXPECT_EQ(patcherview_boxevents_probe(view, box, "progress", io, 8, nullptr, 0), 1);
    EXPECT_EQ(io[0], 0);
    object_method(patcher, gensym("wclose"));
    run_for(100);
}

}  // namespace
