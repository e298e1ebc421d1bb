// Patcher windows show their patch (the test runs itself again under Xvfb):
// every example opens in a window that paints its boxes and cords without a
// console error, and the lock command locks and unlocks the view. With
// KIV_SCREENSHOTS set, the arithmetic example's window is written there
// unlocked and locked.

#include "kiv/console.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/view/window_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kivtest::open_window_file;
using kivtest::shot;

std::filesystem::path examples()
{
    return std::filesystem::path(KIV_TEST_DATA) / ".." / ".." / "examples";
}

TEST(PatcherViewWindow, EveryExampleOpensAndPaintsWithoutAConsoleError)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::ConsoleCapture console;
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(examples()))
        // The quitting example ends the program it opens in.
        if (entry.path().extension() == ".kivpat" && entry.path().stem() != "quit")
            files.push_back(entry.path());
    ASSERT_GE(files.size(), 4u);
    long windows = jwind_getcount();
    std::vector<object *> opened;
    for (const auto &file : files) {
        object *patcher = open_window_file(file);
        ASSERT_NE(patcher, nullptr) << file;
        opened.push_back(patcher);
        kivtest::run_for(300);
        EXPECT_EQ(jwind_getcount(), ++windows) << file;
        t_jwind *w = jwind_getat(jwind_getcount() - 1);
        EXPECT_EQ(jwind_writeimage(w, shot("example.png").c_str()), 0) << file;
        EXPECT_NE(jpatcher_get_firstview(patcher), nullptr) << file;
    }
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    for (object *patcher : opened)
        object_method(patcher, gensym("wclose"));
    kivtest::run_for(100);
}

TEST(PatcherViewWindow, ArithmeticShowsItsPatchLockedAndUnlocked)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *patcher = open_window_file(examples() / "arithmetic.kivpat");
    ASSERT_NE(patcher, nullptr);
    kivtest::run_for(400);
    ASSERT_GE(jwind_getcount(), 1);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    const long before = patcherview_get_locked(view);
    EXPECT_EQ(jwind_writeimage(
                  w, shot(before ? "arithmetic_locked.png" : "arithmetic_unlocked.png").c_str()),
              0);

    // Edit > Lock (Ctrl+E) toggles the view's lock state.
    t_jcommand *lock = jcommand_lookup(gensym("lock"));
    ASSERT_NE(lock, nullptr);
    jmenu_process(jcommand_getid(lock), w);
    kivtest::run_for(300);
    EXPECT_EQ(patcherview_get_locked(view), before ? 0 : 1);
    EXPECT_EQ(jwind_writeimage(
                  w, shot(before ? "arithmetic_unlocked.png" : "arithmetic_locked.png").c_str()),
              0);
    jmenu_process(jcommand_getid(lock), w);
    EXPECT_EQ(patcherview_get_locked(view), before);
    object_method(patcher, gensym("wclose"));
    kivtest::run_for(100);
}

}  // namespace
