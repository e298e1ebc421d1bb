// The "preferences" command opens the Preferences window: an inspector on
// the "kiv" object, titled and sized as that object asks (the test runs
// itself again under Xvfb). With KIV_SCREENSHOTS set, the window is written
// there as preferences_window.png (committed beside this file).

#include "jpatcherlib/display_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/attribute_access.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(PreferencesWindow, TheCommandOpensAnInspectorOnTheReceiver)
{
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    symbol *title = nullptr;
    object_method(kiv, gensym("inspector_title"), &title);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->name, "Preferences");
    EXPECT_EQ(
        (long)(intptr_t)object_method(kiv, gensym("command_enable"), gensym("showprefsfolder")), 1);
    EXPECT_EQ((long)(intptr_t)object_method(kiv, gensym("command_enable"), gensym("revert")), 0);
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::ConsoleCapture console;
    object_method_typed(kiv, gensym("preferences"), 0, nullptr, nullptr);
    object_method_typed(kiv, gensym("preferences"), 0, nullptr, nullptr);
    kivtest::run_for(600);
    ASSERT_EQ(jwind_getcount(), 1) << "one window however often it is asked for";
    t_jwind *w = jwind_getat(0);
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(w, gensym("rect"), 4, r);
    EXPECT_EQ(r[2], 640.);
    kivtest::TempTree dir;
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    std::string out =
        (keep ? std::filesystem::path(keep) : dir.dir("shots")) / "preferences_window.png";
    EXPECT_EQ(jwind_writeimage(w, out.c_str()), 0);
    EXPECT_GT(std::filesystem::file_size(out), 3000u);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    if (object *owner = (object *)object_method(w, gensym("getowner")))
        object_method(owner, gensym("close"));
    kivtest::run_for(100);
}

}  // namespace
