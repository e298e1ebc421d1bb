// The receiver's "hidemenubar" and "showmenubar" (the test runs itself again
// under Xvfb): the menu bar leaves every open window and comes back, and a
// window opened while it is hidden opens without it.

#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void kiv_message(const char *selector)
{
    object_method_typed(gensym("kiv")->thing, gensym(selector), 0, nullptr, nullptr);
}

object *open_patcher()
{
    t_dictionary *d = dictionary_new();
    object *patcher = jpatcher_new_fromdictionary(d);
    object_free(d);
    if (patcher)
        object_method(patcher, gensym("vis"));
    return patcher;
}

// Whether each open window shows the menu bar, in window order.
std::vector<long> bars()
{
    std::vector<long> out;
    for (long i = 0; i < jwind_getcount(); ++i)
        out.push_back(jwind_hasmenubar(jwind_getat(i)));
    return out;
}

TEST(MenuBar, HideAndShowReachEveryWindowAndWindowsOpenedMeanwhile)
{
    kivtest::ConsoleCapture console;
    kiv_message("hidemenubar");
    EXPECT_EQ(jwind_menubarisshown(), 0);
    kiv_message("showmenubar");
    EXPECT_EQ(jwind_menubarisshown(), 1);
    EXPECT_FALSE(console.contains("hidemenubar: not available in this build"));
    EXPECT_FALSE(console.contains("showmenubar: not available in this build"));
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *first = open_patcher();
    ASSERT_NE(first, nullptr);
    kivtest::run_for(200);
    ASSERT_EQ(jwind_getcount(), 1);
    EXPECT_EQ(bars(), std::vector<long>({1}));

    kiv_message("hidemenubar");
    object *second = open_patcher();
    ASSERT_NE(second, nullptr);
    kivtest::run_for(200);
    EXPECT_EQ(bars(), std::vector<long>({0, 0}));

    kiv_message("hidemenubar");  // a second hide changes nothing
    kiv_message("showmenubar");
    EXPECT_EQ(bars(), std::vector<long>({1, 1}));
    for (object *p : {first, second})
        object_method(p, gensym("wclose"));
    kivtest::run_for(100);
    kivapplication_free();
}

}  // namespace
