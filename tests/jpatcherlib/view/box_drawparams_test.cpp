// The box view draws and sizes a box by its drawing parameters: a plain box
// gets the patcher's thin grey border, a box answering "getdrawparams" its
// own thick red one (and no background, as it asked for none), and the
// sizing handles straddle whichever border the box has.

#include "jpatcherlib/document/framed_box.h"
#include "mouse_support.h"

#include "kiv/jgraphics.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_views.h"
#include "kiv/method.h"
#include "probes/probes.h"

namespace {

using namespace kivtest;

const char *kBoxes =
    R"({"patcher": {"rect": [0.0, 0.0, 300.0, 200.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "kivtest.node", "id": "plain", "patching_rect": [40.0, 40.0, 60.0, 20.0]}},
   {"box": {"kivclass": "kivtest.framed", "id": "framed", "patching_rect": [160.0, 40.0, 60.0, 40.0]}}],
  "lines": []}})";

class BoxViewDrawParams : public MouseFixture
{
protected:
    void SetUp() override
    {
        node_class_named("kivtest.node");
        register_framed_box();
        load(kBoxes);
    }
};

TEST_F(BoxViewDrawParams, BordersAndBackgroundsFollowEachBoxsParameters)
{
    t_rect area = {0, 0, 300, 200};
    t_jsurface *image = (t_jsurface *)object_method(view, gensym("getimage"), &area);
    ASSERT_NE(image, nullptr);
    struct Probe {
        double x, y;
        t_jrgba lo, hi;  // alpha unused
        const char *what;
    };
    const double g = 146 / 255.0;
    const t_jrgba greyLo = {g - .04, g - .04, g - .04, 1}, greyHi = {g + .04, g + .04, g + .04, 1};
    const t_jrgba redLo = {.9, 0, 0, 1}, redHi = {1, .12, .12, 1};
    const Probe probes[] = {
        {40, 50, greyLo, greyHi, "the plain box's one-unit grey border"},
        {161, 60, redLo, redHi, "the framed box's three-unit red border"},
        {162, 60, redLo, redHi, "... still red two units in"},
        {190, 60, {.94, .94, .94, 1}, {1, 1, 1, 1}, "no blue fill: the box asked for none"},
    };
    for (const Probe &p : probes) {
        t_jrgba c;
        jgraphics_image_surface_get_pixel(image, (int)p.x, (int)p.y, &c);
        EXPECT_TRUE(c.red >= p.lo.red && c.red <= p.hi.red && c.green >= p.lo.green &&
                    c.green <= p.hi.green && c.blue >= p.lo.blue && c.blue <= p.hi.blue)
            << p.what << ": " << c.red << " " << c.green << " " << c.blue;
    }
    jgraphics_surface_destroy(image);
}

TEST_F(BoxViewDrawParams, SizingHandlesStraddleTheBoxsOwnBorder)
{
    // Handle x = t/2 - 4 from the left edge, w - t/2 - 4 from the right:
    // t is 1 for the plain box and 3 for the framed one.
    struct Case {
        const char *id;
        double cx, cy;  // a point on the body
        double left, right, top;
    };
    for (const Case &c :
         {Case{"plain", 70, 50, 36.5, 95.5, 36.5}, Case{"framed", 190, 60, 157.5, 214.5, 37.5}}) {
        click(c.cx, c.cy);
        ASSERT_EQ(one("sizinghandles"), 4) << c.id;
        const std::vector<double> topLeft = probe("sizinghandle", nullptr, {0});
        const std::vector<double> topRight = probe("sizinghandle", nullptr, {2});
        ASSERT_EQ(topLeft.size(), 6u);
        ASSERT_EQ(topRight.size(), 6u);
        EXPECT_EQ(topLeft[2], c.left) << c.id;
        EXPECT_EQ(topLeft[3], c.top) << c.id;
        EXPECT_EQ(topRight[2], c.right) << c.id;
    }
}

// A box's "redrawcontents" repaints its component inside the border its
// drawing parameters give (three units for the framed box, one for the
// plain one), while "redraw" repaints up to the frame's margin.
TEST_F(BoxViewDrawParams, ContentsRedrawStaysInsideTheBoxsBorder)
{
    struct Case {
        const char *id;
        bool contents;
        double inset;  // beyond the margin
    } cases[] = {
        {"framed", true, 3},
        {"plain", true, 1},
        {"framed", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.contents ? " contents" : " whole"));
        t_jbox *b = (t_jbox *)box(c.id);
        ASSERT_NE(b, nullptr);
        if (c.contents)
            jbox_redrawcontents(b);
        else
            jbox_redraw(b);
        jpatcher_redrawpendingnow(patcher);
        double out[7] = {0};
        ASSERT_EQ(patcherview_boxrepaintprobe(view, (object *)b, out, 7), 7);
        const double width = out[4], height = out[5], margin = out[6];
        const double i = margin + c.inset;
        EXPECT_EQ(out[0], i);
        EXPECT_EQ(out[1], i);
        EXPECT_EQ(out[2], width - 2 * i);
        EXPECT_EQ(out[3], height - 2 * i);
    }
}

}  // namespace
