// The QuickDraw-style layer: colour conversions, inclusive point tests and
// rectangle conversions, pen placement and caps, arcs from 12 o'clock,
// erasing with the background, polygon recording and bounds-checked pixels.

#include "jpatcherlib/jgraphics_support.h"

#include "kiv/jqd.h"

#include <gtest/gtest.h>

using kivtest::Canvas;
using kivtest::Px;

namespace {

// canvas is declared before qd, so canvas.g exists when qd_new takes it, and the destructor frees
// qd while the canvas is still alive.
struct Qd {
    Canvas canvas;
    t_qd *qd;
    Qd(int w, int h) : canvas(w, h), qd(qd_new(canvas.g)) {}
    ~Qd() { object_free(qd); }
};

TEST(Jqd, ColourConversions)
{
    RGBColor rgb;
    t_jrgba half = {0.5, 1, 0, 1};
    // 0.5 x 65535 is 32767.5, which must round up to 32768. RGBColor has no alpha, so the way back
    // supplies 1.
    qd_JRGBAToRGBColor(&half, &rgb);
    EXPECT_EQ(rgb.red, 32768);
    EXPECT_EQ(rgb.green, 65535);
    EXPECT_EQ(rgb.blue, 0);
    t_jrgba back;
    qd_RGBColorToJRGBA(&rgb, &back);
    EXPECT_EQ(back.green, 1.0);
    EXPECT_EQ(back.alpha, 1.0);
}

TEST(Jqd, RectanglesAndPoints)
{
    Rect r;
    qd_SetRect(&r, 10, 20, 30, 40);
    // Point is filled as v then h: v 40 is the bottom edge and h 30 the right edge.
    EXPECT_EQ(qd_PtInRect({40, 30}, &r), 1);  // right and bottom edges inside
    EXPECT_EQ(qd_PtInRect({41, 30}, &r), 0);
    t_rect t = {1.9, 0, 2.9, 1};
    EXPECT_EQ(qd_TPtInTRect(&t, 4.8, 1), 1);
    Rect out;
    // The right edge is summed before it is truncated: 1.9 + 2.9 = 4.8 gives 4, where truncating
    // the parts first would give 3.
    qd_TRectToRect(&t, &out);
    EXPECT_EQ(out.left, 1);
    EXPECT_EQ(out.right, 4);
    qd_InsetRect(&r, 2, 3);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.bottom, 37);
    t_pt p = {2.5, 3.4};
    Point pt;
    // Points round to nearest instead of truncating, and the half goes up: 2.5 gives 3.
    qd_TPtToPoint(p, &pt);
    EXPECT_EQ(pt.h, 3);
    EXPECT_EQ(pt.v, 3);
}

TEST(Jqd, EraseUsesTheBlackBackgroundUntilOneIsSet)
{
    Qd q(20, 20);
    Rect r;
    qd_SetRect(&r, 0, 0, 10, 10);
    qd_EraseRect(q.qd, &r);
    EXPECT_EQ(q.canvas.at(5, 5), (Px{0, 0, 0, 255}));
    qd_SetBackJColor(q.qd, {1, 1, 1, 1});
    const RGBColor red = {65535, 0, 0};
    // Red is the source during the next erase, so a white result shows that erasing ignores the
    // foreground.
    qd_RGBForeColor(q.qd, &red);
    qd_EraseRect(q.qd, &r);
    EXPECT_EQ(q.canvas.at(5, 5), (Px{255, 255, 255, 255}));
    qd_SetRect(&r, 10, 10, 20, 20);
    qd_PaintRect(q.qd, &r);  // the foreground is the source again
    EXPECT_EQ(q.canvas.at(15, 15), (Px{255, 0, 0, 255}));
}

TEST(Jqd, LinesHangBelowRightWithSquareOrRoundCaps)
{
    Qd q(40, 40);
    qd_PenSize(q.qd, 3, 3);
    qd_MoveTo(q.qd, 10, 10);
    qd_LineTo(q.qd, 10, 30);
    EXPECT_EQ(jgraphics_get_line_cap(q.canvas.g), JGRAPHICS_LINE_CAP_SQUARE);
    // From (11.5, 11.5) to (11.5, 31.5), 3 wide, square caps add 1.5 each end.
    EXPECT_TRUE(q.canvas.opaque(10, 10));
    // The stroke covers x 10 to 13 and y 10 to 33, so (12, 32) is its last pixel.
    EXPECT_TRUE(q.canvas.opaque(12, 32));
    EXPECT_TRUE(q.canvas.clear(9, 20));
    EXPECT_TRUE(q.canvas.clear(13, 20));
    // The slanted line from (10, 30) switches to round caps.
    qd_LineTo(q.qd, 30, 40);
    EXPECT_EQ(jgraphics_get_line_cap(q.canvas.g), JGRAPHICS_LINE_CAP_ROUND);
    double x, y;
    qd_GetPenLoc(q.qd, &x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
}

TEST(Jqd, ArcsStartAtTwelveOClock)
{
    Qd q(40, 40);
    Rect r;
    qd_SetRect(&r, 0, 0, 40, 40);
    qd_PaintArc(q.qd, &r, 0, 90);  // the quarter from 12 to 3 o'clock
    // The centre is (20, 20), so only the upper right quarter may be inked.
    EXPECT_TRUE(q.canvas.opaque(28, 10));
    EXPECT_TRUE(q.canvas.clear(10, 10));
    EXPECT_TRUE(q.canvas.clear(28, 30));
}

TEST(Jqd, PolygonsAreRecordedThenDrawn)
{
    Qd q(30, 30);
    EXPECT_EQ(qd_ClosePoly(q.qd), nullptr);
    qd_OpenPoly(q.qd);
    qd_OpenRgn(q.qd);  // already recording: nothing
    qd_MoveTo(q.qd, 0, 0);
    qd_LineTo(q.qd, 20, 0);
    qd_LineTo(q.qd, 20, 20);
    qd_LineTo(q.qd, 0, 20);
    EXPECT_TRUE(q.canvas.clear(10, 0));  // nothing drawn while recording
    // Closing the wrong kind returns null and leaves the polygon recording open for qd_ClosePoly.
    EXPECT_EQ(qd_CloseRgn(q.qd), nullptr);
    t_jpath *poly = qd_ClosePoly(q.qd);
    ASSERT_NE(poly, nullptr);
    qd_PaintPoly(q.qd, poly);
    EXPECT_TRUE(q.canvas.opaque(10, 10));
    EXPECT_TRUE(q.canvas.clear(25, 25));
    qd_KillPoly(q.qd, poly);
}

TEST(Jqd, PixelsOutsideTheSurfaceAreIgnored)
{
    Canvas c(4, 4);
    RGBColor red = {65535, 0, 0}, got = {1, 2, 3};
    qd_SetCPixel(c.s, 2, 2, &red);
    // Fractions are truncated: (2.7, 2.2) reads pixel (2, 2).
    qd_GetCPixel(c.s, &got, 2.7, 2.2);
    EXPECT_EQ(got.red, 65535);
    qd_SetCPixel(c.s, 4, 0, &red);
    qd_SetCPixel(c.s, -1, 0, &red);
    // A read outside overwrites got with black, so the earlier 65535 must vanish.
    qd_GetCPixel(c.s, &got, 100, 100);
    EXPECT_EQ(got.red, 0);
    qd_GetCPixel(nullptr, &got, 0, 0);
}

}  // namespace
