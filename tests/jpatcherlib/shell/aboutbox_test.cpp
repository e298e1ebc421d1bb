// The About window (the test runs itself again under Xvfb): one window
// however often it is asked for, built without a complaint (its version line,
// button and notice are its own panel over the picture), and built again
// after it closed. With KIV_SCREENSHOTS set, the window is written there as
// about_box.png (committed beside this file).

#include "jpatcherlib/display_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/sysabout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(AboutBox, OneWindowWithItsPanelBuiltAgainAfterItCloses)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    const long before = jwind_getcount();
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        kivtest::ConsoleCapture console;
        object_method_typed(gensym("kiv")->thing, gensym("about"), 0, nullptr, nullptr);
        sysabout_show();
        kivtest::run_for(600);
        ASSERT_EQ(jwind_getcount(), before + 1);
        t_jwind *w = jwind_getat(jwind_getcount() - 1);
        EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
        if (round == 0) {
            kivtest::TempTree dir;
            const char *keep = std::getenv("KIV_SCREENSHOTS");
            std::string out =
                (keep ? std::filesystem::path(keep) : dir.dir("shots")) / "about_box.png";
            EXPECT_EQ(jwind_writeimage(w, out.c_str()), 0);
            EXPECT_GT(std::filesystem::file_size(out), 3000u);
        }
        object *owner = (object *)object_method(w, gensym("getowner"));
        ASSERT_NE(owner, nullptr);
        object_method(owner, gensym("close"));
        kivtest::run_for(100);
        EXPECT_EQ(jwind_getcount(), before);
    }
}

}  // namespace
