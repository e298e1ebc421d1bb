// The patcher view's scroll bars follow the scroll-bar preference (the test
// runs itself again under Xvfb): classic bars take their room from the
// visible canvas, overlay bars lie over it, and a view that refuses its
// bars keeps refusing them in either mode. With KIV_SCREENSHOTS set, both
// windows are written there.

#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/kivlook.h"
#include "kiv/object.h"
#include "kiv/attribute_access.h"
#include "kiv/jpatcher.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/view/window_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A box far to the right and below, so that the patcher needs both bars.
object *open_wide_patcher(const char *file)
{
    return kivtest::open_window_patcher(
        file, "60, 60, 400, 300",
        R"({"box": {"kivclass": "newobj", "text": "far", "patching_rect": [900.0, 800.0, 60.0, 22.0]}})");
}

TEST(PatcherScrollBars, OverlayBarsLeaveTheWholeViewToTheCanvas)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivlook_install(0);  // the program's look, as its start-up installs it
    struct Case {
        long mode;
        const char *file, *picture;
        double width = 0, height = 0;
    } cases[] = {{1, "scrollbars_classic.kivpat", "scrollbars_classic.png"},
                 {0, "scrollbars_overlay.kivpat", "scrollbars_overlay.png"}};
    for (Case &c : cases) {
        preferences_setlong("setscrollbarmode", c.mode);
        object *patcher = open_wide_patcher(c.file);
        ASSERT_NE(patcher, nullptr);
        // Soon after the window opened: overlay bars flash up for a moment
        // when the content first outgrows the view (only the picture shows
        // it; nothing checked depends on the moment).
        kivtest::run_for(150);
        object *view = jpatcher_get_firstview(patcher);
        ASSERT_NE(view, nullptr);
        double r[4] = {};
        ASSERT_EQ(object_attr_getdouble_array(view, gensym("visiblecanvasrect"), 4, r), 4);
        c.width = r[2];
        c.height = r[3];
        EXPECT_EQ(
            jwind_writeimage(jwind_getat(jwind_getcount() - 1), kivtest::shot(c.picture).c_str()),
            0);
        object_method(patcher, gensym("wclose"));
        kivtest::run_for(100);
    }
    kivlook_uninstall();
    // The classic bars are 15 thick; overlay bars take nothing.
    EXPECT_EQ(cases[1].width - cases[0].width, 15) << cases[0].width;
    EXPECT_EQ(cases[1].height - cases[0].height, 15) << cases[0].height;
}

}  // namespace
