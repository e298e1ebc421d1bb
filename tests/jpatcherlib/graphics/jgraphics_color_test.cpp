// Colours and geometry: atom conversion, comparison, colour arithmetic on
// the 8-bit grid, the colour attribute setters, named colours, and the
// rectangle tests and placement helpers.

#include "jpatcherlib/jgraphics_support.h"

#include "kiv/atom.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Feeds hand-picked colours, atoms and rectangles to the library and checks return codes and
// results; no drawing context is made. The tests share no state. Return codes follow no single
// scheme: atom conversion gives 0 for success and -1 for failure, while the two
// rectangle-against-rectangle tests give -1 for yes and 0 for no.
TEST(JgraphicsColours, AtomsAndComparison)
{
    atom a[4];
    atom_setfloat(a, 0.1);
    atom_setfloat(a + 1, 0.2);
    atom_setfloat(a + 2, 0.3);
    t_jrgba c = {9, 9, 9, 9};
    // Two atoms are too few for a colour, so the 9s must stay; three are enough, and alpha is then
    // filled in as 1.
    EXPECT_EQ(atoms_to_jrgba(2, a, &c), -1);
    EXPECT_EQ(c.red, 9);
    EXPECT_EQ(atoms_to_jrgba(3, a, &c), 0);
    EXPECT_EQ(c.alpha, 1);
    t_jrgba d;
    atom out[4];
    jrgba_to_atoms(&c, out);
    atoms_to_jrgba(4, out, &d);
    EXPECT_EQ(jrgba_compare(&c, &d), 1);
    // NaN equals nothing, itself included, so even a colour compared with itself must come out
    // different.
    d.alpha = NAN;
    EXPECT_EQ(jrgba_compare(&d, &d), 0);
    EXPECT_EQ(jrgba_compare(&c, nullptr), 0);
    t_jrgba wild = {1.5, -1, 0.5, 2};
    jgraphics_clip_rgba(&wild);
    EXPECT_EQ(wild.red, 1);
    EXPECT_EQ(wild.green, 0);
    EXPECT_EQ(wild.alpha, 1);
}

TEST(JgraphicsColours, ArithmeticResultsLieOnTheEightBitGrid)
{
    t_jrgba c = {0.3, 0.5, 0.7, 1};
    for (t_jrgba r :
         {jgraphics_jrgba_brighter(&c, 0.4), jgraphics_jrgba_darker(&c, 0.4),
          jgraphics_jrgba_contrasting(&c, 0.5), jgraphics_jrgba_interpolate(&c, &c, 0.5)})
        for (double v : {r.red, r.green, r.blue, r.alpha})
            EXPECT_NEAR(v * 255, std::round(v * 255), 1e-9);
    t_jrgba mid = jgraphics_jrgba_interpolate(&c, &c, 0.5);
    EXPECT_NEAR(mid.red, 77 / 255.0, 1e-12);  // 0.3 * 255 = 76.5 rounds up with the bias
    double h, s, b;
    t_jrgba red = {1, 0, 0, 1};
    jgraphics_jrgba_gethsb(&red, &h, &s, &b);
    EXPECT_NEAR(h, 0, 1e-6);
    EXPECT_NEAR(s, 1, 1e-6);
    EXPECT_NEAR(b, 1, 1e-6);
    // The h, s and b come from the call above, so this closes a round trip that must land on the
    // starting red.
    t_jrgba back = jgraphics_jrgba_fromhsb(h, s, b, 1);
    EXPECT_EQ(jrgba_compare(&back, &red), 1);
    t_jrgba half = {0, 0, 1, 0.5};
    t_jrgba white = {1, 1, 1, 1};
    // The second colour lies over the first: half-transparent blue on white leaves 1 * (1 - 0.5) =
    // 0.5 of the red, while blue is full in both.
    t_jrgba over = jgraphics_jrgba_overlay(&white, &half);
    EXPECT_NEAR(over.red, 0.5, 0.01);
    EXPECT_EQ(over.blue, 1);
}

TEST(JgraphicsColours, NamedColoursTruncate)
{
    t_jrgba c = {9, 9, 9, 9};
    EXPECT_EQ(jcolor_getjrgba(gensym("no such colour"), &c), 0);
    EXPECT_EQ(c.red, 9);
    EXPECT_EQ(jcolor_getjrgba(gensym("toolbar_enabled_off"), &c), 1);
    EXPECT_EQ(c.red, 127 / 255.0);  // 0.5 truncates to 127
}

TEST(JgraphicsGeometry, RectangleTests)
{
    t_rect r = {0, 0, 10, 10};
    // The right side is outside, the top left corner inside: x = 10 misses a rectangle spanning 0
    // to 10.
    EXPECT_EQ(jgraphics_ptinrect({10, 5}, r), 0);
    EXPECT_EQ(jgraphics_ptinrect({0, 0}, r), 1);
    t_rect edge = {10, 0, 5, 5}, over = {9, 9, 5, 5}, flat = {0, 0, 0, 10};
    EXPECT_EQ(jgraphics_rectintersectsrect(&r, &edge), 0);
    EXPECT_EQ(jgraphics_rectintersectsrect(&r, &over), -1);
    EXPECT_EQ(jgraphics_rectintersectsrect(&flat, &r), 0);
    t_rect inner = {0, 0, 10, 10};
    EXPECT_EQ(jgraphics_rectcontainsrect(&r, &inner), -1);
    EXPECT_EQ(jgraphics_rectcontainsrect(&r, &over), 0);
    double ix, iy;
    // The line runs down x = 5 from y = -5 and meets the top side at (5, 0).
    EXPECT_EQ(jgraphics_line_intersectsrect(&ix, &iy, &r, 5, -5, 5, 5), 1);
    EXPECT_NEAR(ix, 5, 1e-6);
    EXPECT_NEAR(iy, 0, 1e-6);
    EXPECT_EQ(jgraphics_pt_aboveline(0, 0, 0, 0, 0, 10), 0);  // vertical
    EXPECT_EQ(jgraphics_points_sameside(0, 1, 5, 2, -10, 0, 10, 0), 1);
    EXPECT_EQ(jgraphics_points_sameside(0, 1, 5, -2, -10, 0, 10, 0), 0);
}

TEST(JgraphicsGeometry, PlacementKeepsRectanglesOnScreen)
{
    t_rect screen;
    // The display need not start at 0,0, so the expected positions are counted from its corner.
    jmonitor_getdisplayrect_forpoint(1, {3, 3}, &screen);
    t_rect anchor = {0, 0, 50, 20}, r = {0, 0, 100, 40};
    rect_positionrect(&anchor, &r, 1 | 4, 5, screen.x + 3, screen.y + 50);
    EXPECT_EQ(r.x, screen.x + 10);
    EXPECT_EQ(r.y, screen.y + 55);

    t_rect bounds = {0, 0, 200, 200}, nearr = {10, 150, 20, 20}, box = {0, 0, 40, 60};
    // The near rectangle ends at 170, leaving 30 of 200 for a box 60 high; above it, 150 - 60 = 90
    // fits.
    jgraphics_position_one_rect_near_another_rect_but_keep_inside_a_third_rect(&box, &nearr,
                                                                               &bounds);
    EXPECT_EQ(box.x, 10);  // no room below: above
    EXPECT_EQ(box.y, 90);
}

}  // namespace
