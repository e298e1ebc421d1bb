// The colour and font panel windows in the running program (the test runs
// itself again under Xvfb): showing the colour panel for a client opens its
// window, closing it gives the client up; the font panel shows and hides.

#include "kiv/colorpanel.h"
#include "kiv/fontpanel.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void record(void *data, long phase, t_jrgba *) { ((std::vector<long> *)data)->push_back(phase); }

TEST(PanelWindows, TheColourPanelOpensForItsClientAndClosingGivesItUp)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    colorpanel_initclass();
    std::vector<long> phases;
    object *proxy = colorproxy_new(record, &phases);
    t_jrgba c{0.2, 0.4, 0.6, 1.0};
    colorproxy_enable(proxy, &c, 1);
    kivtest::run_for(300);
    EXPECT_EQ(colorpanel_isopen(), 1);
    EXPECT_EQ(colorpanel_getclient(), proxy);
    object_method(colorpanel_get(), gensym("panelclosing"));
    EXPECT_EQ(colorpanel_isopen(), 0);
    EXPECT_EQ(colorpanel_getclient(), nullptr);
    EXPECT_EQ(phases, std::vector<long>{4});
    object_free(proxy);

    object *fonts = fontpanel_getinstance();
    object_method(fonts, gensym("show"));
    kivtest::run_for(300);
    EXPECT_EQ(fontpanel_isvisible(), 1);
    object_method(fonts, gensym("hide"));
    EXPECT_EQ(fontpanel_isvisible(), 0);
    kivapplication_free();
}

}  // namespace
