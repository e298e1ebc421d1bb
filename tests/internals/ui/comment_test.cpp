// The comment box: its text saved as the box's text and read back
// unchanged, "set" replacing it, nothing sent, and the text painted over
// its background.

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

// The paint test depends on these numbers: the box covers x 10 to 160 and y 10 to 30, and its
// background has red 0.9 and blue 0.3.
const char *const kDoc =
    R"({"patcher": {"rect": [0.0, 0.0, 200.0, 60.0], "locked": 1, "boxes": [{"box": {)"
    R"("kivclass": "comment", "id": "obj-1", "text": "Gain in decibels",)"
    R"( "patching_rect": [10.0, 10.0, 150.0, 20.0], "bgcolor": [0.9, 0.8, 0.3, 1.0],)"
    R"( "fontsize": 13.0}}], "lines": []}})";

TEST(Comment, SavesItsTextAndReadsItBackUnchanged)
{
    object *patcher = kivtest::load_document(kDoc);
    ASSERT_NE(patcher, nullptr);
    object *box = jpatcher_getboxfromid(patcher, gensym("obj-1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(outlet_count(box), 0);
    const std::string written = kivtest::write_document(patcher);
    for (const char *entry : {"\"kivclass\" : \"comment\"", "\"text\" : \"Gain in decibels\"",
                              "\"bgcolor\" : [ 0.9, 0.8, 0.3, 1.0 ]", "\"fontsize\" : 13.0"})
        EXPECT_NE(written.find(entry), std::string::npos) << entry << "\n" << written;
    // The written text is the patcher's content alone, so it is wrapped under "patcher" again to
    // match the form that kDoc has.
    object *again = kivtest::load_document("{\"patcher\": " + written + "}");
    ASSERT_NE(again, nullptr);
    // Comparing the whole text also catches changes in entries that the list above does not name.
    EXPECT_EQ(kivtest::write_document(again), written);
    object_free(again);

    send(box, "set Level 3 dB");
    EXPECT_STREQ(jbox_get_text(box), "Level 3 dB");
    EXPECT_NE(kivtest::write_document(patcher).find("\"text\" : \"Level 3 dB\""),
              std::string::npos);
    // With no words after it, "set" empties the text.
    send(box, "set");
    EXPECT_STREQ(jbox_get_text(box), "");
    object_free(patcher);
}

TEST(Comment, PaintsItsTextOverItsBackground)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(kDoc);
    ASSERT_NE(patcher, nullptr);
    object *view = kivtest::new_headless_view(patcher);
    ASSERT_NE(view, nullptr);
    t_rect area = {0, 0, 200, 60};
    t_jsurface *shot = (t_jsurface *)object_method(view, gensym("getimage"), &area);
    ASSERT_NE(shot, nullptr);
    int ground = 0, ink = 0;
    // Visits exactly the box's rectangle, 150 by 20 pixels.
    for (int y = 10; y < 30; y++)
        for (int x = 10; x < 160; x++) {
            t_jrgba c{};
            jgraphics_image_surface_get_pixel(shot, x, y, &c);
            // Each comparison adds 0 or 1. Red and blue within .05 are enough to tell the
            // background from the letters.
            ground += std::abs(c.red - 0.9) < .05 && std::abs(c.blue - 0.3) < .05;
            // The background's channels add up to 2.0, so a sum under 0.9 counts only clearly dark
            // pixels and leaves out the paler edges of letters.
            ink += c.red + c.green + c.blue < 0.9;
        }
    EXPECT_GT(ground, 1500);  // most of the 3000 pixels
    EXPECT_GT(ink, 30);       // and the letters on them
    t_jrgba outside{};
    // Right of and below the box, where the patcher's own background shows. A sum above 2.5 of 3
    // means nearly white, which the box's 2.0 could not reach.
    jgraphics_image_surface_get_pixel(shot, 180, 50, &outside);
    EXPECT_GT(outside.red + outside.green + outside.blue, 2.5);
    // The picture belongs to the test. The view is then freed before the patcher it shows.
    jgraphics_surface_destroy(shot);
    object_free(view);
    object_free(patcher);
}

}  // namespace
