// How the run-only program draws object boxes and signal cords, and the
// toolkit face names its font preferences set: the object box's fixed
// parameters and its two fills, a signal cord's colours and dash rhythm in
// the view's drawing context, and the face names cut to the caller's buffer.

#include "jpatcherlib/view/headless_view.h"

#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatchline.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/runedit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace kivtest;

namespace {

// A working box, a box whose class is missing, and a straight vertical cord
// from the first to a third box below it.
const char *const kDoc = R"({"patcher": {"rect": [0.0, 0.0, 200.0, 240.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "t b", "patching_rect": [50.0, 20.0, 40.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-2", "text": "no.such.class.here", "patching_rect": [120.0, 20.0, 60.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-3", "text": "print", "patching_rect": [50.0, 180.0, 40.0, 22.0]}}],
  "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0]}}]}})";

double distance(const t_jrgba &a, const t_jrgba &b)
{
    return std::fabs(a.red - b.red) + std::fabs(a.green - b.green) + std::fabs(a.blue - b.blue);
}

void expect_colour(const t_jrgba &c, const t_jrgba &e, const char *what)
{
    EXPECT_LT(distance(c, e) + std::fabs(c.alpha - e.alpha), 1e-6)
        << what << ": " << c.red << " " << c.green << " " << c.blue << " " << c.alpha;
}

class RunOnlyDrawing : public HeadlessViewTest
{
protected:
    void SetUp() override { open(kDoc); }
    void TearDown() override
    {
        patcherview_set_jgraphics(view, nullptr);
        if (g)
            jgraphics_destroy(g);
        if (s)
            jgraphics_surface_destroy(s);
        HeadlessViewTest::TearDown();
    }
    object *box(const char *id)
    {
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (jbox_get_id(b) == gensym(id))
                return b;
        return nullptr;
    }
    // Paints the cord into a fresh surface the view draws into.
    void paint_cord()
    {
        s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 200, 240);
        g = jgraphics_create(s);
        ASSERT_EQ(patcherview_set_jgraphics(view, g), 0);
        jpatchline_paint_signal(jpatcher_get_firstline(patcher), view);
    }
    // The cord's painted column: the middle of the painted pixels of row
    // 110, away from the outline at its edges.
    int cord_column()
    {
        int first = -1, last = -1;
        for (int x = 40; x < 100; x++) {
            t_jrgba c{};
            jgraphics_image_surface_get_pixel(s, x, 110, &c);
            if (c.alpha > 0.5)
                last = x, first = first < 0 ? x : first;
        }
        return first < 0 ? -1 : (first + last) / 2;
    }
    // How much of the cord's column, rows 60 to 155, carries the dash
    // colour: each pixel counts by how far it is mixed from the body colour
    // towards the dash colour, so that smoothed dash ends count by half.
    // -1 when the column is bare.
    double dashed_share(const t_jrgba &body, const t_jrgba &dash)
    {
        const int x = cord_column();
        if (x < 0)
            return -1;
        double dashed = 0;
        int all = 0;
        for (int y = 60; y < 156; y++, all++) {
            t_jrgba c{};
            jgraphics_image_surface_get_pixel(s, x, y, &c);
            dashed += distance(c, body) / distance(dash, body);
        }
        return dashed / all;
    }
    t_jsurface *s = nullptr;
    t_jgraphics *g = nullptr;
};

}  // namespace

TEST_F(RunOnlyDrawing, ObjectBoxesHaveFixedParametersAndShowAMissingClass)
{
    // The fill the box layer gave: object boxes have no background colour
    // of their own.
    const t_jrgba colour{0.2, 0.4, 0.6, 1}, background{0.9, 0.8, 0.7, 1};
    double bogus[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(patcher, gensym("boguscolor"), 4, bogus), 4);
    struct Case {
        const char *id;
        t_jrgba fill;
    } cases[] = {{"obj-1", background}, {"obj-2", {bogus[0], bogus[1], bogus[2], bogus[3]}}};
    for (const Case &c : cases) {
        object *b = box(c.id);
        ASSERT_NE(b, nullptr) << c.id;
        jbox_set_color(b, &colour);
        t_jboxdrawparams p{};
        p.d_boxfillcolor = background;
        jnewobj_getdrawparams(b, view, &p);
        EXPECT_EQ(p.d_inletheight, 3) << c.id;
        EXPECT_EQ(p.d_inletoffset, 0) << c.id;
        EXPECT_EQ(p.d_outletheight, 3) << c.id;
        EXPECT_EQ(p.d_outletoffset, 0) << c.id;
        EXPECT_EQ(p.d_cornersize, 10) << c.id;
        EXPECT_EQ(p.d_borderthickness, 3) << c.id;
        expect_colour(p.d_bordercolor, colour, "border");
        expect_colour(p.d_boxfillcolor, c.fill, "fill");
    }
    EXPECT_EQ(jbox_get_bogus(box("obj-2")), 1);
    // Null records and objects that are no boxes are left alone.
    jnewobj_getdrawparams(box("obj-1"), view, nullptr);
    t_jboxdrawparams untouched{};
    jnewobj_getdrawparams(patcher, view, &untouched);
    EXPECT_EQ(untouched.d_cornersize, 0);
}

TEST_F(RunOnlyDrawing, ASignalCordIsDashedTwoOnFourOffInTheContrastingColour)
{
    const t_jrgba red{1, 0, 0, 1};
    jpatchline_set_color(jpatcher_get_firstline(patcher), &red);
    paint_cord();
    const double share = dashed_share(red, jgraphics_jrgba_contrasting(&red, 0.75));
    // Two of every six units carry the dash colour.
    EXPECT_NEAR(share, 1.0 / 3, 0.05);
    // Away from the cord nothing is painted.
    t_jrgba c{};
    jgraphics_image_surface_get_pixel(s, 150, 110, &c);
    EXPECT_EQ(c.alpha, 0);
}

TEST_F(RunOnlyDrawing, ACordWithoutItsOwnColourTakesThePatchersSignalColour)
{
    const double blue[4] = {0, 0, 1, 1};
    ASSERT_EQ(object_attr_setdouble_array(patcher, gensym("default_sigplcolor"), 4,
                                          const_cast<double *>(blue)),
              0);
    paint_cord();
    const int x = cord_column();
    ASSERT_GE(x, 0);
    int bluish = 0;
    for (int y = 60; y < 156; y++) {
        t_jrgba c{};
        jgraphics_image_surface_get_pixel(s, x, y, &c);
        bluish += c.blue > 0.8 && c.red < 0.2 && c.green < 0.2;
    }
    EXPECT_GT(bluish, 40);  // the body shows between the dashes
}

TEST_F(RunOnlyDrawing, NothingIsDrawnWithoutTheViewsDrawingContext)
{
    s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 200, 240);
    g = jgraphics_create(s);
    ASSERT_EQ(patcherview_set_jgraphics(view, nullptr), 0);
    object *line = jpatcher_get_firstline(patcher);
    jpatchline_paint_signal(line, view);
    jpatchline_paint_signal(line, nullptr);
    jpatchline_paint_signal(nullptr, view);
    EXPECT_EQ(cord_column(), -1);
}

TEST(RunOnlyFontNames, TheToolkitFacesAreSetAndCopiedWithinTheBuffer)
{
    char platform[128], before[128], fallback[128];
    jfont_copy_juce_platform_fontname(platform, sizeof platform);
    jfont_copy_juce_default_fontname(before, sizeof before);
    jfont_copy_juce_fallback_fontname(fallback, sizeof fallback);
    EXPECT_NE(platform[0], 0);

    jfont_set_juce_default_fontname("Liberation Serif");
    jfont_set_juce_fallback_fontname("Lato");
    char buf[128];
    jfont_copy_juce_default_fontname(buf, sizeof buf);
    EXPECT_STREQ(buf, "Liberation Serif");
    jfont_copy_juce_fallback_fontname(buf, sizeof buf);
    EXPECT_STREQ(buf, "Lato");
    // The platform's face is the one from before the change.
    jfont_copy_juce_platform_fontname(buf, sizeof buf);
    EXPECT_STREQ(buf, platform);

    struct Case {
        long size;
        const char *text;
    } cases[] = {{5, "Libe"}, {1, ""}, {17, "Liberation Serif"}};
    for (const Case &c : cases) {
        char small[32];
        memset(small, 'x', sizeof small);
        jfont_copy_juce_default_fontname(small, c.size);
        EXPECT_STREQ(small, c.text) << c.size;
        EXPECT_EQ(small[c.size], 'x') << c.size;  // nothing past the buffer
    }
    jfont_copy_juce_default_fontname(nullptr, 10);
    jfont_copy_juce_default_fontname(buf, 0);

    jfont_set_juce_default_fontname(before);
    jfont_set_juce_fallback_fontname(fallback);
}
