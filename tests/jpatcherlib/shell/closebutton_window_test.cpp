// A "closebutton" box in a patcher's window (the test runs itself again
// under Xvfb): the window's view shows the button of a box read with the
// document and of one made while the window is open, locked or not.

#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CloseButtonWindow, ThePatcherWindowShowsEachBoxsButton)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    for (const char *locked : {"0", "1"}) {
        SCOPED_TRACE(std::string("locked ") + locked);
        object *patcher =
            kivtest::load_document(std::string(R"({"patcher":{"locked":)") + locked +
                                   R"(,"boxes":[{"box":{"kivclass":"closebutton","id":"obj-1",)"
                                   R"("patching_rect":[10.0,10.0,13.0,13.0]}}],"lines":[]}})");
        ASSERT_NE(patcher, nullptr);
        object_method(patcher, gensym("vis"));
        kivtest::run_for(200);
        object *view = jpatcher_get_firstview(patcher);
        ASSERT_NE(view, nullptr);
        object *read = jpatcher_get_firstobject(patcher);
        EXPECT_NE(kivtest::contained_component(view, read), nullptr);
        object *made = kivtest::make_box(patcher, R"({"kivclass":"closebutton"})");
        ASSERT_NE(made, nullptr);
        kivtest::run_for(50);
        EXPECT_NE(kivtest::contained_component(view, made), nullptr);
        object_free(patcher);
        kivtest::run_for(50);
    }
    kivapplication_free();
}

}  // namespace
