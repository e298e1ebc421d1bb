// The drawing context: rounding and colour conversion as they reach pixels,
// handle reference counts, the matrix family and the two orders of
// composition, transforms of a context, and the state stack.

#include "jpatcherlib/jgraphics_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using kivtest::Canvas;
using kivtest::Px;

namespace {

// Drives the drawing context and its handles on tiny images and reads back pixels, matrices, line
// widths and free counts. Canvas supplies a context as its member g and pixels through at(); the
// tests that make surfaces, patterns or contexts by hand release them with matching destroy calls.
// Only g_freed is shared, and the test that uses it resets it first.
TEST(JgraphicsRound, BiasThenTiesToEven)
{
    // The cases pin the size of the bias: 0.49999999 reaches 1 but 0.4999999 stays at 0, so it
    // lies between 1e-8 and 1e-7. It also lifts halves upward, which is why -2.5 gives -2.
    struct Case {
        double in;
        long out;
    } cases[] = {{2.5, 3}, {-2.5, -2}, {0.49999999, 1}, {0.4999999, 0}, {0.5, 1},
                 {1.5, 2}, {-0.5, 0},  {3.49, 3},       {-1.6, -2},     {1e6 + 0.25, 1000000}};
    for (const Case &c : cases)
        EXPECT_EQ(jgraphics_round(c.in), c.out) << c.in;
}

TEST(JgraphicsColour, ComponentsAreClampedAndRoundedWithTheBias)
{
    struct Case {
        double r, g, b, a;
        // 0.5 * 255 = 127.5 becomes 128 and 0.2 * 255 is 51; values outside 0 to 1, alpha
        // included, end at 0 or 255.
        Px expected;
    } cases[] = {{0.5, 0.5, 0.5, 1, {128, 128, 128, 255}},
                 {1.2, -0.1, -0.1, 2, {255, 0, 0, 255}},
                 {0, 0.2, 1, 1, {0, 51, 255, 255}}};
    for (const Case &c : cases) {
        // A new canvas for each case keeps the pixels of the case before out of the comparison.
        Canvas canvas(4, 4);
        jgraphics_set_source_rgba(canvas.g, c.r, c.g, c.b, c.a);
        jgraphics_rectangle_fill_fast(canvas.g, 0, 0, 4, 4);
        EXPECT_EQ(canvas.at(1, 1), c.expected) << kivtest::describe(canvas.at(1, 1));
    }
}

int g_freed = 0;
// Adds the value behind arg instead of 1, so the count also shows that the callback was given the
// pointer registered with it.
void count_free(void *arg) { g_freed += *(int *)arg; }

TEST(JgraphicsHandles, SurfacesAreFreedWithTheirLastReference)
{
    // Static memory needs no freeing, so the callback can merely count. A row takes 4 pixels * 4
    // bytes = 16, the stride passed below.
    static unsigned char pixels[4 * 4 * 4];
    int one = 1;
    g_freed = 0;
    t_jsurface *s = jgraphics_image_surface_create_for_data(pixels, JGRAPHICS_FORMAT_ARGB32, 4, 4,
                                                            16, count_free, &one);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_surface_reference(s), s);
    t_jgraphics *g = jgraphics_create(s);  // the context holds its own references
    // These drop the reference from creation and the one added above. The context still keeps the
    // surface alive, so the callback may run only when the context goes.
    jgraphics_surface_destroy(s);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(g_freed, 0);
    jgraphics_destroy(g);
    EXPECT_EQ(g_freed, 1);
    jgraphics_surface_destroy(nullptr);
    jgraphics_pattern_destroy(nullptr);
    jgraphics_destroy(nullptr);
}

TEST(JgraphicsHandles, SurfaceSizesAndPatternTypes)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 0, 5);
    // A width of 0 is raised to 1, whereas a negative one makes no surface at all.
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 5);
    EXPECT_EQ(jgraphics_image_surface_get_width(nullptr), 0);
    EXPECT_EQ(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, -1, 5), nullptr);
    t_jsurface *a8 = jgraphics_image_surface_create((t_jgraphics_format)7, 3, 3);
    EXPECT_EQ(jgraphics_image_surface_get_format(a8), 2);
    t_jpattern *p = jgraphics_pattern_create_rgba(1, 0, 0, 1);
    EXPECT_EQ(jgraphics_pattern_reference(p), p);
    // One reference remains after this, so the type can still be read; the second destroy gives up
    // the last one.
    jgraphics_pattern_destroy(p);
    EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_SOLID);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(a8);
    jgraphics_surface_destroy(s);
}

TEST(JgraphicsMatrix, InitStoresExactlyAndToolkitStepsRoundToFloat)
{
    t_jmatrix m;
    jgraphics_matrix_init_translate(&m, 0.1, 0);
    // The init call keeps the double 0.1 as it is, while the translate step below goes through
    // float. The two results differ, so exact comparison tells them apart.
    EXPECT_EQ(m.x0, 0.1);
    jgraphics_matrix_init_identity(&m);
    jgraphics_matrix_translate(&m, 0.1, 0);
    EXPECT_EQ(m.x0, (double)0.1f);
    // Six different values show the argument order xx, yx, xy, yy, x0, y0; a swapped pair would
    // fail.
    jgraphics_matrix_init(&m, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(m.xx, 1);
    EXPECT_EQ(m.yx, 2);
    EXPECT_EQ(m.xy, 3);
    EXPECT_EQ(m.yy, 4);
    EXPECT_EQ(m.x0, 5);
    EXPECT_EQ(m.y0, 6);
}

TEST(JgraphicsMatrix, MatrixStepsApplyAfterContextStepsBefore)
{
    t_jmatrix m;
    jgraphics_matrix_init_identity(&m);
    // The matrix scales the point first and then moves it: 1 * 2 + 10 = 12.
    jgraphics_matrix_scale(&m, 2, 2);
    jgraphics_matrix_translate(&m, 10, 0);
    double x = 1, y = 0;
    jgraphics_matrix_transform_point(&m, &x, &y);
    EXPECT_EQ(x, 12);

    Canvas c(4, 4);
    // The same two steps on a context move the point first: (1 + 10) * 2 = 22, and the way back is
    // 22 / 2 - 10 = 1.
    jgraphics_scale(c.g, 2, 2);
    jgraphics_translate(c.g, 10, 0);
    x = 1, y = 0;
    jgraphics_user_to_device(c.g, &x, &y);
    EXPECT_EQ(x, 22);
    EXPECT_EQ(y, 0);
    jgraphics_device_to_user(c.g, &x, &y);
    EXPECT_EQ(x, 1);
}

TEST(JgraphicsMatrix, MultiplyMayAliasAndInvertLeavesSingularAlone)
{
    t_jmatrix m;
    jgraphics_matrix_init(&m, 2, 0, 0, 3, 1, 1);
    // Result and both operands are one struct, so the product must be complete before any field is
    // overwritten.
    jgraphics_matrix_multiply(&m, &m, &m);
    EXPECT_EQ(m.xx, 4);
    EXPECT_EQ(m.yy, 9);
    EXPECT_EQ(m.x0, 3);  // (1*2 + 1)
    EXPECT_EQ(m.y0, 4);  // (1*3 + 1)
    t_jmatrix singular, before;
    // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse and every byte must stay as it
    // was.
    jgraphics_matrix_init(&singular, 1, 2, 2, 4, 5, 6);
    before = singular;
    jgraphics_matrix_invert(&singular);
    EXPECT_EQ(std::memcmp(&singular, &before, sizeof before), 0);
    jgraphics_matrix_init_scale(&m, 2, 4);
    jgraphics_matrix_invert(&m);
    EXPECT_EQ(m.xx, 0.5);
    EXPECT_EQ(m.yy, 0.25);
}

TEST(JgraphicsContext, TransformsAndTheStateStack)
{
    Canvas c(10, 10);
    t_jmatrix m;
    jgraphics_get_matrix(c.g, &m);
    EXPECT_EQ(m.xx, 1);
    EXPECT_EQ(m.yy, 1);
    EXPECT_EQ(m.x0, 0);

    jgraphics_restore(c.g);  // nothing saved: nothing changes
    jgraphics_set_line_width(c.g, 3);
    jgraphics_translate(c.g, 10, 20);
    jgraphics_get_matrix(c.g, &m);
    EXPECT_EQ(m.x0, 10);
    EXPECT_EQ(m.y0, 20);
    double x = 0, y = 0;
    jgraphics_user_to_device(c.g, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);

    // The matrix and the line width are both part of the saved state: the move, the turn and the
    // width 7 must all be gone after the restore.
    jgraphics_save(c.g);
    jgraphics_translate(c.g, 5, 5);
    jgraphics_rotate(c.g, 1.0);
    jgraphics_set_line_width(c.g, 7);
    jgraphics_restore(c.g);
    jgraphics_get_matrix(c.g, &m);
    EXPECT_EQ(m.x0, 10);
    EXPECT_EQ(m.y0, 20);
    EXPECT_EQ(m.xx, 1);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 3);

    t_jmatrix set;
    jgraphics_matrix_init(&set, 0, 1, -1, 0, 3, 4);
    // Replaces the matrix instead of adding to it, so the earlier move by 10, 20 plays no part.
    // The quarter turn takes (1, 0) to (0, 1), and the offset 3, 4 makes that (3, 5).
    jgraphics_set_matrix(c.g, &set);
    x = 1, y = 0;
    jgraphics_user_to_device(c.g, &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 5);
    jgraphics_identity_matrix(c.g);
    jgraphics_get_matrix(c.g, &m);
    EXPECT_EQ(m.x0, 0);
}

TEST(JgraphicsContext, NullTargetGetsAPrivateSurface)
{
    t_jgraphics *g = jgraphics_create(nullptr);
    ASSERT_NE(g, nullptr);
    // The context owns this surface, so the test does not destroy it and must not use it after the
    // context is gone.
    t_jsurface *s = jgraphics_get_target(g);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    EXPECT_EQ(jgraphics_get_group_target(g), s);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_paint(g);
    EXPECT_EQ(kivtest::pixel(s, 0, 0), (Px{255, 0, 0, 255}));
    jgraphics_destroy(g);  // frees the surface too (checked by the leak sanitizer)
}

TEST(JgraphicsContext, ZoomedContextsScaleIntoTheSurface)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 20, 20);
    t_jgraphics *g = jgraphics_create_zoomed(s, 2.0);
    // At zoom 2 the square from 1 to 5 covers pixels 2 to 9, so 1 and 10 on the diagonal stay
    // empty.
    jgraphics_rectangle(g, 1, 1, 4, 4);
    jgraphics_fill(g);
    EXPECT_EQ(kivtest::pixel(s, 2, 2).a, 255);
    EXPECT_EQ(kivtest::pixel(s, 9, 9).a, 255);
    EXPECT_EQ(kivtest::pixel(s, 10, 10).a, 0);
    EXPECT_EQ(kivtest::pixel(s, 1, 1).a, 0);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

}  // namespace
