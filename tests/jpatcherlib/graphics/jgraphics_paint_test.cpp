// Paths and painting: current points, shape geometry, arcs, path listings and
// hit tests; fills, strokes under transforms, dashes, clips, fill rules, the
// integer fast paths and hatching, each checked on exact pixels.

#include "jpatcherlib/jgraphics_support.h"

#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>

using kivtest::Canvas;
using kivtest::Px;

namespace {

// Drives the drawing calls through small off-screen canvases and checks the results as numbers or
// as single pixels. Path tests build a path on a canvas's context and read it back through the
// current point, a copied path's element listing or length, the extents or a hit test. Painting
// tests draw and then sample pixels on both sides of an expected edge. State such as the
// transform, path, clip, dash and source stays in the context between calls, so the order of calls
// within a test matters, and separate canvases keep cases apart. Copied paths and element arrays
// are released separately by the test.
constexpr double kPi = 3.14159265358979323846;
// The listings also give 3 for a curve and 4 for a close, which the tests write as plain numbers.
constexpr int kMove = 0, kLine = 1;  // element types of a path listing

TEST(JgraphicsPath, CurrentPointFollowsClosesAndTransforms)
{
    Canvas c(8, 8);
    double x = -1, y = -1;
    // An empty path reports 0,0; the starting values of -1 show that both outputs really are
    // written.
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    jgraphics_move_to(c.g, 10, 10);
    jgraphics_line_to(c.g, 20, 10);
    // Either output may be null, and the other is still filled in.
    jgraphics_get_current_point(c.g, &x, nullptr);
    EXPECT_EQ(x, 20);
    // Closing moves the current point from 20,10 back to the start of the sub-path, 10,10.
    jgraphics_close_path(c.g);
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    jgraphics_new_path(c.g);
    jgraphics_translate(c.g, 5, 0);
    jgraphics_move_to(c.g, 1, 1);
    jgraphics_rel_line_to(c.g, 2, 3);
    // The relative line ends at 8,4 on the surface (5 + 1 + 2 across, 1 + 3 down); taking the
    // translation off again gives 3,4.
    jgraphics_get_current_point(c.g, &x, &y);  // user space again
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

TEST(JgraphicsPath, ListingGivesTypedElementsInDeviceSpace)
{
    Canvas c(8, 8);
    // The translation is already applied in the listing: x of 1 becomes 101 and the curve's end x
    // of 9 becomes 109, while y is unchanged.
    jgraphics_translate(c.g, 100, 0);
    jgraphics_move_to(c.g, 1, 2);
    jgraphics_line_to(c.g, 3, 4);
    jgraphics_curve_to(c.g, 5, 6, 7, 8, 9, 10);
    jgraphics_close_path(c.g);
    t_jpath *p = jgraphics_copy_path(c.g);
    t_jgraphics_path_elem *e = nullptr;
    ASSERT_EQ(jgraphics_path_getpathelems(p, &e), 4);
    EXPECT_EQ(e[0].type, 0);
    EXPECT_EQ(e[0].x1, 101);
    EXPECT_EQ(e[1].type, 1);
    EXPECT_EQ(e[1].y1, 4);
    // Coordinates that an element type does not use read as zero, here a line's second point and,
    // below, a close's first.
    EXPECT_EQ(e[1].x2, 0);
    EXPECT_EQ(e[2].type, 3);
    EXPECT_EQ(e[2].x3, 109);
    EXPECT_EQ(e[3].type, 4);
    EXPECT_EQ(e[3].x1, 0);
    // The element array is a separate allocation from the path, so each has its own release;
    // destroying a null path is accepted.
    sysmem_freeptr(e);
    jgraphics_path_destroy(p);
    jgraphics_path_destroy(nullptr);
}

TEST(JgraphicsPath, RectanglesNormaliseAndRoundedCornersLimit)
{
    // Oval sizes of 0 and 0 select the plain rectangle call. In the first case a width of -10 from
    // x 20 gives extents of 10 to 20.
    struct Case {
        double x, y, w, h, ow, oh;
        double x1, y1, x2, y2;  // expected extents
    } cases[] = {
        {20, 0, -10, 5, 0, 0, 10, 0, 20, 5},
        {0, 0, 30, 10, 8, 0, 0, 0, 30, 10},   // sharp: one oval size 0
        {0, 0, 30, 10, 60, 4, 0, 0, 30, 10},  // oval wider than the box uses the width
    };
    for (const Case &k : cases) {
        Canvas c(4, 4);
        if (k.ow == 0 && k.oh == 0)
            jgraphics_rectangle(c.g, k.x, k.y, k.w, k.h);
        else
            jgraphics_rectangle_rounded(c.g, k.x, k.y, k.w, k.h, k.ow, k.oh);
        double x1, y1, x2, y2;
        jgraphics_fill_extents(c.g, &x1, &y1, &x2, &y2);
        EXPECT_NEAR(x1, k.x1, 1e-4);
        EXPECT_NEAR(y1, k.y1, 1e-4);
        EXPECT_NEAR(x2, k.x2, 1e-4);
        EXPECT_NEAR(y2, k.y2, 1e-4);
    }
    Canvas sharp(4, 4);
    jgraphics_rectangle_rounded(sharp.g, 0, 0, 30, 10, 8, 0);
    t_jpath *p = jgraphics_copy_path(sharp.g);
    t_jgraphics_path_elem *e = nullptr;
    EXPECT_EQ(jgraphics_path_getpathelems(p, &e), 5);  // four corners and a close
    sysmem_freeptr(e);
    jgraphics_path_destroy(p);
}

TEST(JgraphicsPath, ArcAnglesAreNormalised)
{
    // An end angle below the start goes on round to it: 0 to -pi/2 runs to 3pi/2, three quarters
    // of the circle. A sweep of more than one turn, such as 5pi, is cut to a single turn.
    struct Case {
        double a1, a2;
        double length;  // in units of the circumference
    } cases[] = {{0, -kPi / 2, 0.75}, {0, 5 * kPi, 1.0}, {0, kPi / 2, 0.25}};
    for (const Case &k : cases) {
        Canvas c(4, 4);
        jgraphics_arc(c.g, 0, 0, 10, k.a1, k.a2);
        t_jpath *p = jgraphics_copy_path(c.g);
        EXPECT_NEAR(jgraphics_path_getlength(p) / (2 * kPi * 10), k.length, 0.01) << k.a2;
        jgraphics_path_destroy(p);
    }
    Canvas c(4, 4);  // the arc starts at angle 0, on +x
    jgraphics_arc(c.g, 0, 0, 10, 0, kPi / 2);
    t_jgraphics_path_elem *e = nullptr;
    t_jpath *p = jgraphics_copy_path(c.g);
    // Stops the test before e[0] is read if the listing is too short.
    ASSERT_GT(jgraphics_path_getpathelems(p, &e), 1);
    EXPECT_NEAR(e[0].x1, 10, 1e-4);
    EXPECT_NEAR(e[0].y1, 0, 1e-4);
    sysmem_freeptr(e);
    jgraphics_path_destroy(p);
}

// An arc on a path with a current point joins it with a line, so move_to
// (centre), arc, close_path fills a pie slice; on an empty path the arc
// starts its own sub-path. A quarter of radius 20 from 0 (east) to pi/2
// (south, y down) covers the lower right quadrant only.
TEST(JgraphicsPath, AnArcJoinsTheCurrentPointSoASliceFillsToTheCentre)
{
    Canvas c(50, 50);
    jgraphics_set_source_rgba(c.g, 0, 0, 0, 1);
    jgraphics_move_to(c.g, 25, 25);
    jgraphics_arc(c.g, 25, 25, 20, 0, kPi / 2);
    jgraphics_close_path(c.g);
    t_jgraphics_path_elem *e = nullptr;
    t_jpath *p = jgraphics_copy_path(c.g);
    const long count = jgraphics_path_getpathelems(p, &e);
    ASSERT_GT(count, 2);
    EXPECT_EQ(e[0].type, kMove);
    EXPECT_EQ(e[1].type, kLine);  // centre to the arc's start
    // The arc starts at 25 + 20 = 45 across, level with the centre.
    EXPECT_NEAR(e[1].x1, 45, 1e-3);
    EXPECT_NEAR(e[1].y1, 25, 1e-3);
    long moves = 0;
    for (long i = 0; i < count; ++i)
        moves += e[i].type == kMove;
    EXPECT_EQ(moves, 1);  // one sub-path
    sysmem_freeptr(e);
    jgraphics_path_destroy(p);
    jgraphics_fill(c.g);
    // 35,35 lies about 14 from the centre, within the radius of 20, and 42,42 about 24, beyond it.
    // The other three points outside are in the neighbouring quadrants.
    struct Case {
        int x, y;
        bool inked;
    } cases[] = {
        {27, 27, true},  {35, 35, true},  {40, 27, true},  {27, 40, true},   // the slice
        {22, 22, false}, {15, 35, false}, {35, 15, false}, {42, 42, false},  // outside it
    };
    for (const Case &k : cases)
        EXPECT_EQ(c.opaque(k.x, k.y), k.inked) << k.x << "," << k.y;
    // A pixel that is not opaque could still hold partial ink, so the points outside are also
    // required to be wholly clear.
    for (const Case &k : cases) {
        if (!k.inked) {
            EXPECT_TRUE(c.clear(k.x, k.y)) << k.x << "," << k.y;
        }
    }

    // On an empty path the arc starts at its own first point.
    Canvas d(4, 4);
    jgraphics_arc(d.g, 0, 0, 10, 0, kPi / 2);
    p = jgraphics_copy_path(d.g);
    ASSERT_GT(jgraphics_path_getpathelems(p, &e), 1);
    EXPECT_EQ(e[0].type, kMove);
    EXPECT_NEAR(e[0].x1, 10, 1e-3);
    EXPECT_NEAR(e[0].y1, 0, 1e-3);
    sysmem_freeptr(e);
    jgraphics_path_destroy(p);
}

TEST(JgraphicsPath, OvalIgnoresTheUserTransformEllipseFollowsIt)
{
    Canvas oval(40, 20), ellipse(40, 20);
    for (Canvas *c : {&oval, &ellipse}) {
        // Moved by 20, the ellipse is centred on 30,10; the oval stays centred on 10,10. Each is
        // checked to be absent from the other's place.
        jgraphics_translate(c->g, 20, 0);
        (c == &oval ? jgraphics_oval : jgraphics_ellipse)(c->g, 0, 0, 20, 20);
        jgraphics_fill(c->g);
    }
    EXPECT_TRUE(oval.opaque(10, 10));
    EXPECT_TRUE(oval.clear(30, 10));
    EXPECT_TRUE(ellipse.clear(10, 10));
    EXPECT_TRUE(ellipse.opaque(30, 10));
}

TEST(JgraphicsPath, HitTests)
{
    // The right edge is exclusive: x of 99.5 is inside and 100 is not. The point 1,1 is within the
    // box but cut off by the rounded corner.
    t_rect r = {0, 0, 100, 50};
    struct Case {
        double x, y;
        long inside;
    } cases[] = {{50, 2, 1}, {1, 1, 0}, {100, 25, 0}, {99.5, 25, 1}, {5, 25, 1}, {-1, 25, 0}};
    for (const Case &k : cases)
        EXPECT_EQ(jgraphics_ptinroundedrect(r, k.x, k.y, 10, 10), k.inside) << k.x << "," << k.y;

    Canvas c(4, 4);
    jgraphics_rectangle(c.g, 10, 10, 20, 20);
    // The hit tests leave the path in place, so the one rectangle serves them all and the extents
    // call after them.
    EXPECT_EQ(jgraphics_in_fill(c.g, 15, 15), 1);
    EXPECT_EQ(jgraphics_in_fill(c.g, 50, 15), 0);
    EXPECT_EQ(jgraphics_path_intersects_line(c.g, 0, 20, 50, 20), 1);
    EXPECT_EQ(jgraphics_path_intersects_line(c.g, 0, 50, 50, 50), 0);
    double x1 = 0;
    // With any of the outputs null nothing is written; otherwise x1 would become 10, the
    // rectangle's left edge.
    jgraphics_fill_extents(c.g, &x1, nullptr, nullptr, nullptr);  // needs all four
    EXPECT_EQ(x1, 0);
}

TEST(JgraphicsPaint, FillEmptiesThePathPreserveKeepsIt)
{
    Canvas c(20, 20);
    jgraphics_rectangle(c.g, 2, 2, 10, 10);
    jgraphics_fill_preserve(c.g);
    t_jpath *kept = jgraphics_copy_path(c.g);
    EXPECT_GT(jgraphics_path_getlength(kept), 0);
    // This fill still finds the rectangle, then empties the path; copying an empty path gives one
    // of length zero.
    jgraphics_fill(c.g);
    t_jpath *emptied = jgraphics_copy_path(c.g);
    EXPECT_EQ(jgraphics_path_getlength(emptied), 0);
    jgraphics_path_destroy(kept);
    jgraphics_path_destroy(emptied);
    EXPECT_EQ(c.at(5, 5), (Px{0, 0, 0, 255}));  // a new context fills opaque black
    EXPECT_TRUE(c.clear(15, 15));
}

TEST(JgraphicsPaint, StrokeThicknessFollowsTheScaleFactor)
{
    // The width is multiplied by the root mean square of the two scales: for 3 and 1 that is
    // sqrt((9 + 1) / 2) = sqrt(5), about 2.24, so a width of 2 becomes about 4.47 whichever way
    // the line runs.
    struct Case {
        double sx, sy;
        double width;  // expected stroke width in pixels
    } cases[] = {{1, 1, 2}, {3, 3, 6}, {3, 1, 2 * std::sqrt(5.0)}};
    for (const Case &k : cases) {
        Canvas c(100, 100);
        jgraphics_scale(c.g, k.sx, k.sy);
        jgraphics_set_line_width(c.g, 2);
        // A horizontal line: its vertical coverage is the stroke width.
        jgraphics_move_to(c.g, 2, 50 / k.sy);
        jgraphics_line_to(c.g, 20, 50 / k.sy);
        jgraphics_stroke(c.g);
        // Summing alpha down one column counts partly covered edge pixels by their share, so
        // fractional widths can be measured.
        double coverage = 0;
        for (int y = 0; y < 100; ++y)
            coverage += c.at(10, y).a / 255.0;
        EXPECT_NEAR(coverage, k.width, 0.05) << k.sx << "x" << k.sy;
    }
}

TEST(JgraphicsPaint, DashOffsetIsKeptButNotApplied)
{
    Canvas a(60, 10), b(60, 10);
    double dashes[2] = {4, 4};
    for (Canvas *c : {&a, &b}) {
        jgraphics_set_dash(c->g, dashes, 2, c == &a ? 0 : 5);
        jgraphics_set_line_width(c->g, 2);
        jgraphics_move_to(c->g, 0, 5);
        jgraphics_line_to(c->g, 60, 5);
        jgraphics_stroke(c->g);
    }
    // Were the offset of 5 applied, b would begin inside a gap and differ from a at x = 1. Dashes
    // cover 0 to 4 and 8 to 12, with 4 to 8 left open.
    for (int x = 0; x < 60; ++x)
        EXPECT_EQ(a.at(x, 5), b.at(x, 5)) << x;
    EXPECT_TRUE(a.opaque(1, 5));
    EXPECT_TRUE(a.clear(6, 5));
    EXPECT_TRUE(a.opaque(9, 5));

    // Negative counts, zero lengths and a null array never hang or crash.
    jgraphics_set_dash(a.g, dashes, -3, 0);
    double zeros[2] = {0, 0};
    jgraphics_set_dash(a.g, zeros, 2, 0);
    jgraphics_move_to(a.g, 0, 2);
    jgraphics_line_to(a.g, 60, 2);
    jgraphics_stroke(a.g);
    jgraphics_set_dash(a.g, nullptr, 4, 0);
}

TEST(JgraphicsPaint, FillRulesOnNestedRectangles)
{
    for (int rule : {0, 1}) {
        Canvas c(30, 30);
        jgraphics_set_fill_rule(c.g, (t_jgraphics_fill_rule)rule);
        jgraphics_rectangle(c.g, 0, 0, 30, 30);
        jgraphics_rectangle(c.g, 10, 10, 10, 10);
        jgraphics_fill(c.g);
        EXPECT_TRUE(c.opaque(5, 5));
        // Both rectangles run the same way, so the inner area is wound twice: rule 0 fills it as
        // non-zero, and rule 1 leaves a hole because two is even.
        EXPECT_EQ(c.opaque(15, 15), rule == 0) << rule;
    }
}

TEST(JgraphicsPaint, ClipIsTheAxisAlignedBoxOfTheMappedCorners)
{
    Canvas c(40, 40);
    // Ten pixels from 5 means 5 to 14 are painted and 15 is not.
    jgraphics_clip(c.g, 5, 5, 10, 10);
    jgraphics_paint(c.g);
    EXPECT_TRUE(c.opaque(5, 5));
    EXPECT_TRUE(c.opaque(14, 14));
    EXPECT_TRUE(c.clear(15, 15));
    EXPECT_TRUE(c.clear(4, 10));

    Canvas r(40, 40);
    jgraphics_translate(r.g, 20, 0);
    jgraphics_rotate(r.g, kPi / 4);
    jgraphics_save(r.g);
    // Only the two opposite corners count. The other two would map to about x = 12.9 and 27.1, and
    // a box round all four would have let ink reach both points checked below.
    jgraphics_clip(r.g, 0, 0, 10, 10);  // corners map to (20,0) and (20, 14.14)
    jgraphics_paint(r.g);
    jgraphics_restore(r.g);
    EXPECT_TRUE(r.clear(19, 5));
    EXPECT_TRUE(r.clear(25, 5));  // zero width: nothing is painted at all
    jgraphics_identity_matrix(r.g);
    jgraphics_set_source_rgb(r.g, 1, 0, 0);
    jgraphics_paint(r.g);  // the restore gave the whole surface back
    EXPECT_EQ(r.at(39, 39), (Px{255, 0, 0, 255}));
}

TEST(JgraphicsPaint, FastPathsRoundWithTheBiasAndUseTheLastSolidColour)
{
    Canvas c(20, 20);
    // The solid blue set before the gradient is what the fast fill uses, even though the gradient
    // is the current source.
    jgraphics_set_source_rgb(c.g, 0, 0, 1);
    t_jpattern *grad = jgraphics_pattern_create_linear(0, 0, 20, 0);
    jgraphics_pattern_add_color_stop_rgba(grad, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(grad, 1, 0, 1, 0, 1);
    jgraphics_set_source(c.g, grad);
    jgraphics_pattern_destroy(grad);
    // The origin of 0.5 rounds up to 1, so the fill covers whole pixels 1 to 10 with no soft
    // edges.
    jgraphics_rectangle_fill_fast(c.g, 0.5, 0.5, 10, 10);
    EXPECT_TRUE(c.clear(0, 0));
    EXPECT_EQ(c.at(1, 1), (Px{0, 0, 255, 255}));
    EXPECT_EQ(c.at(10, 10), (Px{0, 0, 255, 255}));
    EXPECT_TRUE(c.clear(11, 11));

    Canvas d(20, 20);
    // A thickness of 2 inks columns 2 and 3 on the left and 10 and 11 on the right, never growing
    // past the rectangle.
    jgraphics_rectangle_draw_fast(d.g, 2, 2, 10, 10, 2);
    EXPECT_TRUE(d.opaque(2, 2));
    EXPECT_TRUE(d.opaque(3, 6));
    EXPECT_TRUE(d.clear(4, 6));  // outlines are drawn inside the rectangle
    EXPECT_TRUE(d.opaque(11, 6));
    EXPECT_TRUE(d.clear(12, 6));
    // The line lies around its y: a width of 2 at 16 covers rows 15 and 16.
    jgraphics_line_draw_fast(d.g, 0, 16, 20, 16, 2);
    EXPECT_TRUE(d.opaque(10, 16));
    EXPECT_TRUE(d.opaque(10, 15));
}

TEST(JgraphicsPaint, HatchingDrawsDiagonalsAndNeverLoopsOnBadSteps)
{
    Canvas c(40, 20);
    jgraphics_diagonal_line_fill(c.g, 5, 0, 0, 40, 20);
    // Loose bounds: the row must hold some hatching without being solid.
    int covered = c.covered_in_row(0, 0, 40);
    EXPECT_GT(covered, 5);
    EXPECT_LT(covered, 40);
    Canvas d(40, 20);
    // Zero, negative and NaN steps cannot advance across the area, and 1e-300 advances too little
    // ever to finish, so each call has to return without stepping through it.
    for (double pixels : {0.0, -5.0, 1e-300, std::nan("")})
        jgraphics_diagonal_line_fill(d.g, pixels, 0, 0, 40, 20);
    jgraphics_diagonal_line_fill(d.g, 5, 0, 0, 0, 20);
    jgraphics_diagonal_line_fill(d.g, 5, 0, 0, 40, -1);
    t_jmatrix m;
    jgraphics_get_matrix(d.g, &m);
    EXPECT_EQ(m.xx, 1);  // every call restored what it saved
}

}  // namespace
