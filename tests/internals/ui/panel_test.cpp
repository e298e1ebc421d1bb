// The panel box: its look attributes saved and read back unchanged and set
// by messages, its rounded corners and inner border painted, nothing sent.

#include "internals/ctl_harness.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kiv/patcherwindow.h"

namespace {

using ctltest::send;

// The box covers x 10 to 110 and y 10 to 90, and the pixel positions sampled in the paint test are
// worked out from that, so change them together.
const char *const kDoc =
    R"({"patcher": {"rect": [0.0, 0.0, 120.0, 100.0], "locked": 1, "boxes": [{"box": {)"
    R"("kivclass": "panel", "id": "obj-1", "patching_rect": [10.0, 10.0, 100.0, 80.0],)"
    R"( "bgcolor": [0.2, 0.4, 0.8, 1.0], "bordercolor": [1.0, 0.0, 0.0, 1.0],)"
    R"( "border": 4, "rounded": 20}}], "lines": []}})";

// Compares each colour channel within .08, about 20 steps of 255, which leaves room for rounding
// and edge smoothing; alpha is not compared.
bool near(t_jsurface *s, int x, int y, double r, double g, double b)
{
    t_jrgba c{};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    return std::abs(c.red - r) < .08 && std::abs(c.green - g) < .08 && std::abs(c.blue - b) < .08;
}

TEST(Panel, SavesItsLookAndReadsItBackUnchanged)
{
    object *patcher = kivtest::load_document(kDoc);
    ASSERT_NE(patcher, nullptr);
    object *box = jpatcher_getboxfromid(patcher, gensym("obj-1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(outlet_count(box), 0);
    const std::string written = kivtest::write_document(patcher);
    // These match the writer's exact text, spaces included.
    for (const char *entry :
         {"\"kivclass\" : \"panel\"", "\"bgcolor\" : [ 0.2, 0.4, 0.8, 1.0 ]",
          "\"bordercolor\" : [ 1.0, 0.0, 0.0, 1.0 ]", "\"border\" : 4", "\"rounded\" : 20"})
        EXPECT_NE(written.find(entry), std::string::npos) << entry << "\n" << written;
    // The written text is the patcher's contents without the outer "patcher" key, so it is wrapped
    // again before loading.
    object *again = kivtest::load_document("{\"patcher\": " + written + "}");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(kivtest::write_document(again), written);
    object_free(again);
    // A negative border is held at zero: -5 is saved as 0 below.
    send(box, "border -5");
    send(box, "rounded 3");
    const std::string changed = kivtest::write_document(patcher);
    EXPECT_NE(changed.find("\"border\" : 0"), std::string::npos) << changed;
    EXPECT_NE(changed.find("\"rounded\" : 3"), std::string::npos) << changed;
    object_free(patcher);
}

TEST(Panel, PaintsRoundedCornersAndAnInnerBorder)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(kDoc);
    ASSERT_NE(patcher, nullptr);
    object *view = kivtest::new_headless_view(patcher);
    ASSERT_NE(view, nullptr);
    // The area starts at the origin, so image pixels and patcher coordinates agree.
    t_rect area = {0, 0, 120, 100};
    t_jsurface *shot = (t_jsurface *)object_method(view, gensym("getimage"), &area);
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(near(shot, 60, 50, 0.2, 0.4, 0.8));  // the inside
    // With a border of 4, the top band is y 10 to 14 and the right band x 106 to 110, so y 11 and
    // x 108 fall inside them.
    EXPECT_TRUE(near(shot, 60, 11, 1.0, 0.0, 0.0));  // the border, inside the box
    EXPECT_TRUE(near(shot, 108, 50, 1.0, 0.0, 0.0));
    // Only one pixel in from the box's corner at (10, 10), this point lies outside the curve, so
    // neither the border nor the fill may reach it.
    EXPECT_FALSE(near(shot, 11, 11, 1.0, 0.0, 0.0));  // the rounded corner is clear
    EXPECT_FALSE(near(shot, 11, 11, 0.2, 0.4, 0.8));
    // The image belongs to the caller, and the view goes before the patcher it shows.
    jgraphics_surface_destroy(shot);
    object_free(view);
    object_free(patcher);
}

}  // namespace
