// Sources, patterns and image surfaces: the colour transform, per-operation
// opacity, gradient and surface sources, groups; caller memory and
// premultiplication, bounds-checked pixel access, scrolling, the device
// offset, PNG and JPEG files and memory with their resolution, base64, the
// referenced cache and the file replacement that never loses the old file.

#include "jpatcherlib/jgraphics_support.h"
#include "support/console_capture.h"

#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using kivtest::Canvas;
using kivtest::Px;

namespace {

// TMPDIR must be set, because getenv gives null otherwise and a std::string cannot be built from
// null. The same name gives the same path on every run, so files left by an earlier run may still
// be there.
std::string temp_file(const char *name) { return std::string(std::getenv("TMPDIR")) + "/" + name; }

// A file that cannot be opened reads as an empty vector, not as an error, so callers that compare
// contents also notice a missing file.
std::vector<unsigned char> read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(JgraphicsSource, ColourTransformAndOpacityPerOperation)
{
    Canvas c(4, 4);
    // Scale and offset are set before the colour and must still apply to it. Red becomes 0.6, and
    // 0.6 * 255 = 153; green and blue stay 0 and alpha stays 1.
    jgraphics_scale_source_rgba(c.g, 0.5, 1, 1, 1);
    jgraphics_translate_source_rgba(c.g, 0.1, 0, 0, 0);
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    jgraphics_rectangle_fill_fast(c.g, 0, 0, 4, 4);
    EXPECT_EQ(c.at(0, 0), (Px{153, 0, 0, 255}));  // 1 * 0.5 + 0.1

    Canvas d(4, 4);
    jgraphics_set_source_rgba(d.g, 0, 0, 1, 1);
    // Both halves are filled with opacity 0.5, which is 127.5 of 255, hence 128 give or take 1.
    // Had the first opacity stayed in the context, the right half would come out near 64.
    jgraphics_rectangle(d.g, 0, 0, 2, 4);
    jgraphics_fill_with_alpha(d.g, 0.5);
    jgraphics_rectangle(d.g, 2, 0, 2, 4);
    jgraphics_fill_with_alpha(d.g, 0.5);
    EXPECT_NEAR(d.at(0, 0).a, d.at(3, 0).a, 1);  // the first opacity did not carry over
    EXPECT_NEAR(d.at(3, 0).a, 128, 1);
}

TEST(JgraphicsSource, LinearGradientFollowsTheTransformAtSetTime)
{
    Canvas c(200, 4);
    // The gradient runs from x = 0 to 100 in its own space. The translation in force when the
    // source is set moves it to 50 to 150 on the canvas.
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 100, 0);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 1);
    EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_LINEAR);
    EXPECT_EQ(jgraphics_pattern_get_extend(p), JGRAPHICS_EXTEND_PAD);
    jgraphics_translate(c.g, 50, 0);
    jgraphics_set_source(c.g, p);
    // Resetting the context's matrix before painting shows that the source keeps the transform it
    // was set under; otherwise black would start at column 0.
    jgraphics_identity_matrix(c.g);
    jgraphics_paint(c.g);
    EXPECT_LE(c.at(50, 1).r, 3);
    EXPECT_GE(c.at(149, 1).r, 252);
    EXPECT_NEAR(c.at(100, 1).r, 128, 3);

    // The matrix moves later fills even after the pattern was used.
    t_jmatrix m;
    // The pattern matrix maps drawing space to pattern space, so a translation of +50 moves the
    // gradient left by 50. Column x is looked up at x - 50 + 50, which puts black at column 0 and
    // the middle grey at column 50. The source is not set again, so the context must see the
    // change made through p.
    jgraphics_matrix_init_translate(&m, 50, 0);
    jgraphics_pattern_set_matrix(p, &m);
    jgraphics_paint(c.g);
    EXPECT_LE(c.at(0, 1).r, 3);
    EXPECT_NEAR(c.at(50, 1).r, 128, 3);
    jgraphics_pattern_destroy(p);

    t_jpattern *solid = jgraphics_pattern_create_rgba(1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(solid, 0.5, 0, 1, 0, 1);  // ignored
    Canvas s(4, 4);
    jgraphics_set_source(s.g, solid);
    jgraphics_paint(s.g);
    EXPECT_EQ(s.at(1, 1), (Px{255, 0, 0, 255}));
    jgraphics_pattern_destroy(solid);
}

TEST(JgraphicsSource, SurfaceSourcePlacesPixelZeroAtTheGivenPoint)
{
    t_jsurface *img = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 2, 2);
    // Four different colours, so that a flipped axis, swapped coordinates or exchanged red and
    // blue would show in the checks below.
    jgraphics_image_surface_set_pixel(img, 0, 0, {1, 0, 0, 1});
    jgraphics_image_surface_set_pixel(img, 1, 0, {0, 1, 0, 1});
    jgraphics_image_surface_set_pixel(img, 0, 1, {0, 0, 1, 1});
    jgraphics_image_surface_set_pixel(img, 1, 1, {1, 1, 1, 1});
    Canvas c(40, 40);
    jgraphics_set_source_surface(c.g, img, 10, 20);
    // The path covers just the 2 x 2 image, so the clear pixel at (12, 20) shows the limit of the
    // fill, not how the source behaves beyond its edge.
    jgraphics_rectangle(c.g, 10, 20, 2, 2);
    jgraphics_fill(c.g);
    EXPECT_EQ(c.at(10, 20), (Px{255, 0, 0, 255}));
    EXPECT_EQ(c.at(11, 20), (Px{0, 255, 0, 255}));
    EXPECT_EQ(c.at(10, 21), (Px{0, 0, 255, 255}));
    EXPECT_TRUE(c.clear(12, 20));
    jgraphics_surface_destroy(img);

    Canvas k(8, 8);
    // Shared source 0 is a one-pixel checkerboard that is black where x + y is even, as the three
    // pixels checked show. The call with 3 must leave it in place.
    jgraphics_set_source_shared(k.g, 0);
    jgraphics_set_source_shared(k.g, 3);  // not a shared pattern: ignored
    jgraphics_paint(k.g);
    EXPECT_EQ(k.at(0, 0), (Px{0, 0, 0, 255}));
    EXPECT_EQ(k.at(1, 0), (Px{255, 255, 255, 255}));
    EXPECT_EQ(k.at(1, 1), (Px{0, 0, 0, 255}));
}

TEST(JgraphicsSource, AngleGradientsAndMidStops)
{
    Canvas c(100, 100);
    t_jrgba black = {0, 0, 0, 1}, white = {1, 1, 1, 1};
    t_rect r = {0, 0, 100, 100};
    t_jpattern *p = nullptr;
    // The 0.25 puts the mid colour a quarter of the way along. Row 25 then reads about 128, where
    // a plain two-stop gradient would give about 65 (25.5 / 100 * 255).
    jgraphics_pattern_create_linear_from_angle(c.g, &black, &white, &r, &p, 0.25, 270);
    ASSERT_NE(p, nullptr);
    jgraphics_set_source(c.g, p);
    jgraphics_paint(c.g);
    // Angle 270 runs top to bottom; the mid colour sits at a quarter.
    EXPECT_LE(c.at(50, 0).r, 3);
    EXPECT_GE(c.at(50, 99).r, 252);
    EXPECT_NEAR(c.at(50, 25).r, 128, 4);
    jgraphics_pattern_destroy(p);
}

TEST(JgraphicsSource, GroupsComeBackAsSurfacePatterns)
{
    Canvas c(20, 20);
    // From here until the pop, drawing goes to a separate surface, which is why the group target
    // differs from the canvas's own surface.
    jgraphics_push_group(c.g);
    EXPECT_NE(jgraphics_get_group_target(c.g), c.s);
    jgraphics_set_source_rgb(c.g, 0, 1, 0);
    jgraphics_rectangle(c.g, 0, 0, 10, 10);
    jgraphics_fill(c.g);
    EXPECT_TRUE(c.clear(5, 5));  // drawn into the group, not the target
    // Popping restores the canvas as the target and hands over a pattern that the caller destroys.
    // Painting with it puts the group's pixels back where they were drawn, and untouched parts of
    // the group stay clear.
    t_jpattern *p = jgraphics_pop_group(c.g);
    EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_SURFACE);
    EXPECT_EQ(jgraphics_get_group_target(c.g), c.s);
    jgraphics_set_source(c.g, p);
    jgraphics_paint(c.g);
    EXPECT_EQ(c.at(5, 5), (Px{0, 255, 0, 255}));
    EXPECT_TRUE(c.clear(15, 15));
    jgraphics_pattern_destroy(p);

    t_jsurface *big = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 100, 50);
    // A group is sized in device pixels: a 100 x 50 surface at zoom 2 needs 200 x 100, or the
    // group would lose detail when painted back.
    t_jgraphics *z = jgraphics_create_zoomed(big, 2);
    jgraphics_push_group(z);
    EXPECT_EQ(jgraphics_image_surface_get_width(jgraphics_get_group_target(z)), 200);
    EXPECT_EQ(jgraphics_image_surface_get_height(jgraphics_get_group_target(z)), 100);
    t_jsurface *g = jgraphics_pop_group_surface(z);
    EXPECT_EQ(jgraphics_image_surface_get_width(g), 200);
    jgraphics_surface_destroy(g);
    jgraphics_destroy(z);
    jgraphics_surface_destroy(big);
}

TEST(JgraphicsSurface, CallerMemoryIsDrawnInPlaceAndPremultiplied)
{
    // Four rows of four pixels at four bytes each, giving the stride of 16 passed below. Alpha is
    // the last byte of each pixel, so index 3 belongs to pixel 0 and index 7 to pixel 1.
    std::vector<unsigned char> argb(4 * 4 * 4, 0);
    argb[3] = 128;  // pixel 0: alpha 128, colour 255
    argb[0] = argb[1] = argb[2] = 255;
    argb[7] = 0;  // pixel 1: alpha 0, colour 200
    argb[4] = argb[5] = argb[6] = 200;
    t_jsurface *s = jgraphics_image_surface_create_for_data_premult(
        argb.data(), JGRAPHICS_FORMAT_ARGB32, 4, 4, 16, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    // Creating the surface rewrites the caller's bytes at once. Exact scaling, 255 * 128 / 255,
    // would give 128, so this pins the rounding in use; 255 * 128 / 256 cut down to a whole number
    // gives 127, for instance. With alpha 0 the colour is wiped altogether.
    EXPECT_EQ(argb[0], 127);
    EXPECT_EQ(argb[4], 0);
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_set_source_rgb(g, 0, 0, 1);
    // Pixel (3, 3) has index 3 * 4 + 3 = 15, so its bytes start at 60. The fill shows that the
    // surface draws into the vector itself and not into a copy.
    jgraphics_rectangle_fill_fast(g, 3, 3, 1, 1);
    jgraphics_destroy(g);
    EXPECT_EQ(argb[15 * 4 + 0], 255);  // blue lands in the caller's bytes (BGRA order)
    EXPECT_EQ(argb[15 * 4 + 3], 255);
    jgraphics_surface_destroy(s);

    std::vector<unsigned char> a8(10 * 2, 0);
    t_jsurface *m = jgraphics_image_surface_create_for_data(a8.data(), JGRAPHICS_FORMAT_A8, 10, 2,
                                                            10, nullptr, nullptr);
    int line = 0, pix = 0;
    // A8 holds one byte per pixel, so the row step equals the width of 10. Locking from (0, 0)
    // must return the address of the caller's first byte.
    unsigned char *p = jgraphics_image_surface_lockpixels(m, 0, 0, 10, 2, &line, &pix);
    EXPECT_EQ(p, a8.data());
    EXPECT_EQ(pix, 1);
    EXPECT_EQ(line, 10);
    jgraphics_image_surface_unlockpixels(m, p);
    jgraphics_surface_destroy(m);

    // Ten ARGB32 pixels need 40 bytes a row. Accepting a stride of 10 would let drawing run past
    // the 20 bytes of the buffer.
    EXPECT_EQ(jgraphics_image_surface_create_for_data(a8.data(), JGRAPHICS_FORMAT_ARGB32, 10, 2, 10,
                                                      nullptr, nullptr),
              nullptr);  // a stride too small for the width
    EXPECT_EQ(jgraphics_image_surface_create_for_data(nullptr, JGRAPHICS_FORMAT_A8, 10, 2, 10,
                                                      nullptr, nullptr),
              nullptr);
}

TEST(JgraphicsSurface, PixelAccessOutsideTheImageIsIgnored)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 3, 3);
    // The last pair guards against overflow: (1 << 30) * 4 bytes is 2^32, which wraps to 0 in 32
    // bits and would land inside the image. Coordinates therefore have to be checked before an
    // offset is computed from them.
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 3}, {0, -5}, {1 << 30, 1}}) {
        jgraphics_image_surface_set_pixel(s, x, y, {1, 1, 1, 1});
        // Starting from 9 shows that get_pixel writes a transparent result for a point outside,
        // instead of leaving the caller's value alone.
        t_jrgba c = {9, 9, 9, 9};
        jgraphics_image_surface_get_pixel(s, x, y, &c);
        EXPECT_EQ(c.alpha, 0);
    }
    // This rectangle starts inside the image but reaches to 7 in a 3 x 3 surface. It is refused as
    // a whole, not cut down to the part that fits, so callers must clip first.
    EXPECT_EQ(jgraphics_image_surface_lockpixels(s, 2, 2, 5, 5, nullptr, nullptr), nullptr);
    EXPECT_EQ(jgraphics_image_surface_lockpixels(s, -1, 0, 1, 1, nullptr, nullptr), nullptr);
    jgraphics_image_surface_set_pixel(s, 1, 1, {1, 0, 0, 1});
    EXPECT_EQ(kivtest::pixel(s, 1, 1), (Px{255, 0, 0, 255}));
    jgraphics_image_surface_clear(s, 0, 0, 3, 3);
    EXPECT_EQ(kivtest::pixel(s, 1, 1).a, 0);
    jgraphics_surface_destroy(s);
}

TEST(JgraphicsSurface, ScrollReportsTheUncoveredStrip)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 100, 100);
    jgraphics_image_surface_set_pixel(s, 0, 0, {1, 0, 0, 1});
    t_jpath *strip = nullptr;
    // The contents move right by 10, so the red pixel goes from column 0 to column 10 and columns
    // 0 to 9 are left without a source. The path describing that strip belongs to the caller, who
    // destroys it.
    jgraphics_image_surface_scroll(s, 0, 0, 100, 100, 10, 0, &strip);
    EXPECT_EQ(kivtest::pixel(s, 10, 0), (Px{255, 0, 0, 255}));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(jgraphics_path_contains(strip, 5, 50), 1);
    EXPECT_EQ(jgraphics_path_contains(strip, 15, 50), 0);
    // The context serves only to measure the path. Fill extents are not clipped to the surface, so
    // a 4 x 4 canvas can still report a strip of 10 x 100.
    Canvas probe(4, 4);
    jgraphics_append_path(probe.g, strip);
    double x1, y1, x2, y2;
    jgraphics_fill_extents(probe.g, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 10);
    EXPECT_EQ(y2, 100);
    jgraphics_path_destroy(strip);
    jgraphics_surface_destroy(s);
}

TEST(JgraphicsSurface, DeviceOffsetMovesTheOriginByRoundedOffsets)
{
    Canvas c(20, 4);
    // The context already exists when the offset is set, and its drawing still moves. The offset
    // 2.4 rounds to 2, so a rectangle at x = 0 lands in column 2.
    jgraphics_surface_set_device_offset(c.s, 2.4, 0);
    jgraphics_rectangle_fill_fast(c.g, 0, 0, 1, 4);
    EXPECT_TRUE(c.opaque(2, 0));
    EXPECT_TRUE(c.clear(1, 0));
    // The origin follows the rounded offset itself: 2.4 then 2.8 gives 3.
    jgraphics_surface_set_device_offset(c.s, 2.8, 0);
    jgraphics_set_source_rgb(c.g, 1, 0, 0);
    // Adding the rounded change to the old origin would go wrong here: 2.8 - 2.4 = 0.4 rounds to 0
    // and would leave the origin at 2.
    jgraphics_rectangle_fill_fast(c.g, 0, 0, 1, 4);
    EXPECT_EQ(c.at(3, 0), (Px{255, 0, 0, 255}));
    // Both variables start with values that differ from the expected ones. The getter returns the
    // offset as it was given, 2.8, and not the rounded 3 used for drawing.
    double x = 0, y = 1;
    jgraphics_surface_get_device_offset(c.s, &x, &y);
    EXPECT_EQ(x, 2.8);
    EXPECT_EQ(y, 0);
}

TEST(JgraphicsSurface, DrawingSurfacesIntoRoundedDestinations)
{
    t_jsurface *img = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            jgraphics_image_surface_set_pixel(img, x, y, {1, 0, 0, 1});
    Canvas c(20, 20);
    // The origin 0.5 rounds to 1 and the size stays 4, so pixels 1 to 4 are covered in full.
    // Without rounding, the edges at 0.5 and 4.5 would leave half-covered pixels at 0 and 4.
    jgraphics_image_surface_draw(c.g, img, {0, 0, 2, 2}, {0.5, 0.5, 4, 4});
    EXPECT_TRUE(c.clear(0, 0));
    EXPECT_EQ(c.at(1, 1), (Px{255, 0, 0, 255}));
    EXPECT_EQ(c.at(4, 4), (Px{255, 0, 0, 255}));
    EXPECT_TRUE(c.clear(5, 5));
    jgraphics_translate(c.g, 10, 10);
    // The fast form takes no rectangles: it draws the image at its own size at the current origin,
    // so it covers pixels 10 and 11 and leaves 12 clear.
    jgraphics_image_surface_draw_fast(c.g, img);
    EXPECT_EQ(c.at(10, 10), (Px{255, 0, 0, 255}));
    EXPECT_TRUE(c.clear(12, 12));
    // A null image must simply draw nothing; reaching the next line is the whole check.
    jgraphics_image_surface_draw(c.g, nullptr, {0, 0, 1, 1}, {0, 0, 1, 1});
    jgraphics_surface_destroy(img);
}

// Red rises with x and green with y, so misplaced rows or columns show up in a comparison. The
// caller owns the surface and destroys it.
t_jsurface *test_picture()
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            jgraphics_image_surface_set_pixel(s, x, y, {x / 6.0, y / 4.0, 0.5, 1});
    // One fully transparent pixel, given a white colour. Premultiplied storage cannot keep a
    // colour at alpha 0, so this covers the case where reading back must not divide by zero.
    jgraphics_image_surface_set_pixel(s, 3, 2, {1, 1, 1, 0});
    return s;
}

TEST(JgraphicsImageFile, PngRoundTripKeepsPixelsAndResolution)
{
    t_jsurface *s = test_picture();
    const std::string path = temp_file("round.png");
    ASSERT_EQ(jgraphics_image_surface_writepng(s, path.c_str(), 0, 144), 0);
    std::vector<unsigned char> bytes = read_all(path);
    // PNG stores resolution as whole pixels per metre. 144 dpi is 5669.29, stored as 5669, which
    // converts back to 143.99, so the reader has to round to return 144.
    EXPECT_EQ(jgraphics_png_dpi_from_filedata(bytes.data(), bytes.size()), 144);
    t_jsurface *back = jgraphics_image_surface_create_from_file(path.c_str(), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_format(back), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(kivtest::pixel(back, x, y), kivtest::pixel(s, x, y)) << x << "," << y;
    t_jsurface *mem = jgraphics_image_surface_create_from_filedata(bytes.data(), bytes.size());
    EXPECT_EQ(kivtest::pixel(mem, 6, 4), kivtest::pixel(s, 6, 4));
    jgraphics_surface_destroy(mem);
    jgraphics_surface_destroy(back);

    // A resolution of 0 must come back as 0, not as some default. Writing to the same path also
    // replaces the earlier file.
    ASSERT_EQ(jgraphics_image_surface_writepng(s, path.c_str(), 0, 0), 0);
    bytes = read_all(path);
    EXPECT_EQ(jgraphics_png_dpi_from_filedata(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(jgraphics_image_surface_writepng(nullptr, path.c_str(), 0, 72), -1);
    jgraphics_surface_destroy(s);
}

// Translucent colours survive writing and reading: after each of five
// write-read cycles every pixel is within 1/255 of the colour set (of the
// colour first read back, for alphas below one half, which 8 premultiplied
// bits cannot hold to 1/255), and from the first cycle on nothing changes.
TEST(JgraphicsImageFile, PngCyclesKeepTranslucentColours)
{
    const t_jrgba colours[] = {{0.2, 0.4, 0.6, 0.5},     {1, 0.5, 0.25, 0.5}, {0.9, 0.1, 0.7, 0.75},
                               {0.5, 0.5, 0.5, 1},       {1, 1, 1, 0.502},    {0.3, 0.6, 0.9, 0.6},
                               {0.33, 0.66, 0.99, 0.25}, {0.7, 0.2, 0.1, 0.1}};
    const int n = (int)(sizeof colours / sizeof colours[0]);
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, n, 1);
    std::vector<t_jrgba> want;
    for (int x = 0; x < n; ++x) {
        jgraphics_image_surface_set_pixel(s, x, 0, colours[x]);
        t_jrgba c;
        jgraphics_image_surface_get_pixel(s, x, 0, &c);
        // At alpha 0.5 there are about 128 premultiplied levels, so a channel is off by at most
        // about 1/256, within the tolerance. At alpha 0.25 there are only 64 and the error can
        // reach 1/128, so there the colour the surface really holds is the reference.
        want.push_back(colours[x].alpha >= 0.5 ? colours[x] : c);
    }
    const std::string path = temp_file("cycles.png");
    std::vector<kivtest::Px> first;
    for (int cycle = 1; cycle <= 5; ++cycle) {
        ASSERT_EQ(jgraphics_image_surface_writepng(s, path.c_str(), 0, 0), 0);
        // Each cycle writes what the previous one read, so a small error per cycle would add up
        // and be seen.
        jgraphics_surface_destroy(s);
        s = jgraphics_image_surface_create_from_file(path.c_str(), 0);
        ASSERT_NE(s, nullptr);
        for (int x = 0; x < n; ++x) {
            t_jrgba c;
            jgraphics_image_surface_get_pixel(s, x, 0, &c);
            const double got[4] = {c.red, c.green, c.blue, c.alpha};
            const t_jrgba &w = want[(size_t)x];
            const double expected[4] = {w.red, w.green, w.blue, w.alpha};
            for (int k = 0; k < 4; ++k)
                EXPECT_LE(std::fabs(got[k] - expected[k]), 1.0 / 255 + 1e-9)
                    << "cycle " << cycle << " pixel " << x << " channel " << k;
            // The first cycle's bytes are the baseline, and later cycles must match them exactly.
            // The tolerance above alone would let a slow drift through.
            if (cycle == 1)
                first.push_back(kivtest::pixel(s, x, 0));
            else
                EXPECT_EQ(kivtest::pixel(s, x, 0), first[(size_t)x]) << "cycle " << cycle;
        }
    }
    jgraphics_surface_destroy(s);
}

// Every pixel an ARGB surface can hold, at every alpha from 1 to 255 and
// every premultiplied level up to it, reads back from five write-read
// cycles as it was: each straight channel within 1/255 of the original and
// the stored bytes unchanged, so no cycle drifts.
TEST(JgraphicsImageFile, PngCyclesKeepEveryPremultipliedPixel)
{
    const int w = 256, h = 255;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    int line = 0, pix = 0;
    unsigned char *bytes = jgraphics_image_surface_lockpixels(s, 0, 0, w, h, &line, &pix);
    ASSERT_NE(bytes, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Row y holds alpha y + 1 and column x holds red, capped at alpha because a
            // premultiplied channel may not exceed it. For y = 99 and x = 30, alpha is 100, red
            // 30, green 70 and blue 1110 % 101 = 100.
            const int a = y + 1, r = std::min(x, a);
            unsigned char *p = bytes + y * line + x * pix;  // BGRA, premultiplied
            p[0] = (unsigned char)((x * 37) % (a + 1));
            p[1] = (unsigned char)(a - r);
            p[2] = (unsigned char)r;
            p[3] = (unsigned char)a;
        }
    jgraphics_image_surface_unlockpixels(s, bytes);
    // Copies whole rows, l bytes each, before unlocking, since the pointer may be used only while
    // the surface is locked. Comparing two copies therefore also expects both surfaces to have the
    // same stride.
    auto raw = [&](t_jsurface *surface) {
        int l = 0, q = 0;
        unsigned char *b = jgraphics_image_surface_lockpixels_readonly(surface, 0, 0, w, h, &l, &q);
        std::vector<unsigned char> copy(b, b + (size_t)l * h);
        jgraphics_image_surface_unlockpixels_readonly(surface, b);
        return copy;
    };
    const std::vector<unsigned char> original = raw(s);
    // The straight colours are taken once, before the first write, so every cycle is measured
    // against the original and not against the cycle before it.
    std::vector<t_jrgba> colours((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            jgraphics_image_surface_get_pixel(s, x, y, &colours[(size_t)y * w + x]);

    const std::string path = temp_file("every_alpha.png");
    for (int cycle = 1; cycle <= 5; ++cycle) {
        ASSERT_EQ(jgraphics_image_surface_writepng(s, path.c_str(), 0, 0), 0);
        jgraphics_surface_destroy(s);
        s = jgraphics_image_surface_create_from_file(path.c_str(), 0);
        ASSERT_NE(s, nullptr);
        int off = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                t_jrgba c;
                jgraphics_image_surface_get_pixel(s, x, y, &c);
                const t_jrgba &o = colours[(size_t)y * w + x];
                const double d =
                    std::max({std::fabs(c.red - o.red), std::fabs(c.green - o.green),
                              std::fabs(c.blue - o.blue), std::fabs(c.alpha - o.alpha)});
                // The increment sits behind the tolerance test, so off counts every bad pixel
                // while only the first five are reported. Without that cap a broken conversion
                // could print up to 65280 failures per cycle.
                if (d > 1.0 / 255 + 1e-9 && off++ < 5)
                    ADD_FAILURE() << "cycle " << cycle << " pixel " << x << "," << y << " off by "
                                  << d * 255 << "/255";
            }
        EXPECT_EQ(off, 0) << "cycle " << cycle;
        EXPECT_TRUE(raw(s) == original) << "cycle " << cycle;
    }
    jgraphics_surface_destroy(s);
}

TEST(JgraphicsImageFile, FailedWritesKeepTheOldFile)
{
    t_jsurface *s = test_picture();
    const std::string dir = temp_file("keep");
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/old.png";
    ASSERT_EQ(jgraphics_image_surface_writepng(s, path.c_str(), 0, 72), 0);
    const std::vector<unsigned char> before = read_all(path);
    // A file-size limit makes the new file's writing fail part-way, even for
    // a user whom folder permissions would not stop.
    t_jsurface *noise = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 256, 256);
    // Noise hardly compresses, so the PNG of 256 x 256 pixels, about 196 KB of colour, is sure to
    // pass the 16 KB limit set below. The fixed seed gives the same image on every run.
    unsigned seed = 1;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            seed = seed * 1103515245u + 12345u;
            jgraphics_image_surface_set_pixel(
                noise, x, y,
                {(seed >> 8 & 255) / 255.0, (seed >> 16 & 255) / 255.0, (seed >> 24) / 255.0, 1});
        }
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error that the writer can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard limit is kept, because an ordinary user could not
    // raise it again afterwards.
    struct rlimit small = {16384, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // EXPECT and not ASSERT, so that a failure still goes on to restore the limit; otherwise every
    // later test that writes a file would run under it.
    EXPECT_EQ(jgraphics_image_surface_writepng(noise, path.c_str(), 0, 72), -1);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(read_all(path), before);
    jgraphics_surface_destroy(noise);
    EXPECT_EQ(jgraphics_image_surface_writepng(s, dir.c_str(), 0, 72),
              -1);  // a folder is not replaced
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // No temporary files are left beside the image.
    int entries = 0;
    // The bool adds 0 or 1, so this counts regular files. Only old.png may remain after one failed
    // write and one refused target.
    for (auto &e : std::filesystem::directory_iterator(dir))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
    jgraphics_surface_destroy(s);
}

TEST(JgraphicsImageFile, JpegFilesLoadAsArgbAndFromMemoryAsRgb)
{
    t_jsurface *s = test_picture();
    const std::string path = temp_file("pic.jpg");
    ASSERT_EQ(jgraphics_image_surface_writejpeg(s, path.c_str(), 0), 0);
    t_jsurface *file = jgraphics_image_surface_create_from_file(path.c_str(), 0);
    ASSERT_NE(file, nullptr);
    // The same bytes give a different format by route: 0 when loaded from a file, 1 when loaded
    // from memory. Pixels are not compared, as JPEG is lossy.
    EXPECT_EQ(jgraphics_image_surface_get_format(file), 0);
    std::vector<unsigned char> bytes = read_all(path);
    t_jsurface *mem = jgraphics_image_surface_create_from_filedata(bytes.data(), bytes.size());
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_format(mem), 1);
    EXPECT_EQ(jgraphics_image_surface_get_width(mem), 7);
    jgraphics_surface_destroy(mem);
    jgraphics_surface_destroy(file);
    EXPECT_EQ(jgraphics_image_surface_create_from_file(temp_file("missing.png").c_str(), 0),
              nullptr);
    jgraphics_surface_destroy(s);
}

// A JPEG whose header claims 28009 x 28218 pixels is refused before its
// pixels are allocated (2.4 GB, which took the fuzzer's process down).
TEST(JgraphicsImageFile, ImagesClaimingTooManyPixelsAreRefused)
{
    const char *claims =
        "/9j/4AAQSkZJRgABAQAAAQABAAD/"
        "2wBDAAUDBAQEAwUEBAQFBQUGBwwIBwcHBw8LCwkMEQ8SEhEPERETFhwXExQaFRER"
        "GGEYGh0dHx8fExciJCIeJBweHx7/2wBDAQUFBQcGBw4ICA4eFBEUHh4eHh4eHh4eHh4eAwEiAAIRAQMRAdH/"
        "2gAMAwEA"
        "AhEDEQA/AKTjXEeh+PQtewXdKZPqHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh7/"
        "wAARCG1pbjoD"
        "ASIAAhEBAxEB0f/aAAwDAQACEQMRAD8ApONcR6H49C17Bd0pk+qG6NgXpbcn9X//2Q==";
    // Text that decodes to no image gives the placeholder; so does this one.
    t_jsurface *refused = jgraphics_image_surface_create_from_base64(claims, (long)strlen(claims));
    t_jsurface *placeholder = jgraphics_image_surface_create_from_base64("AAAA", 4);
    ASSERT_TRUE(refused && placeholder);
    // Sizes are compared with a second placeholder, so this test does not depend on the
    // placeholder's dimensions.
    EXPECT_EQ(jgraphics_image_surface_get_width(refused),
              jgraphics_image_surface_get_width(placeholder));
    EXPECT_EQ(jgraphics_image_surface_get_height(refused),
              jgraphics_image_surface_get_height(placeholder));
    jgraphics_surface_destroy(refused);
    jgraphics_surface_destroy(placeholder);
}

// A picture named by a document is read only from a regular file: a device
// that never ends, or a pipe no one writes, gives no picture and one line.
TEST(JgraphicsImageFile, OnlyRegularFilesAreReadAsPictures)
{
    const std::string pipe = temp_file("picture.pipe");
    // Removes a pipe left by an earlier run, since mkfifo fails if the path exists.
    unlink(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, and /dev/zero never reaches an end.
    // A loader without the file-type check would hang here, not fail. The capture is created anew
    // for each name, so one message cannot count for both.
    for (const std::string &name : {std::string("/dev/zero"), pipe}) {
        kivtest::ConsoleCapture console;
        EXPECT_EQ(jgraphics_image_surface_create_from_file(name.c_str(), 0), nullptr) << name;
        EXPECT_TRUE(console.contains("jgraphics: " + name + ": not read: not a regular file"))
            << name;
    }
    unlink(pipe.c_str());
}

TEST(JgraphicsImageFile, MemoryAndBase64)
{
    t_jsurface *s = test_picture();
    void *data = nullptr;
    // Starting at 99 shows that the failing call with format 2 sets the size to 0 itself.
    size_t size = 99;
    jgraphics_write_image_surface_to_filedata(s, 2, &data, &size);
    EXPECT_EQ(size, 0u);
    sysmem_freeptr(data);
    jgraphics_write_image_surface_to_filedata(s, 0, &data, &size);
    // More than 8 bytes means more than the PNG signature alone, which is 8 bytes long.
    EXPECT_GT(size, 8u);
    EXPECT_EQ(std::memcmp(data, "\x89PNG", 4), 0);
    sysmem_freeptr(data);

    char *text = nullptr;
    long length = 0;
    jgraphics_write_image_surface_to_base64(s, 0, &text, &length);
    ASSERT_NE(text, nullptr);
    // The reported length leaves out the terminating zero, and the same length is what the reader
    // expects.
    EXPECT_EQ((long)std::strlen(text), length);
    t_jsurface *back = jgraphics_image_surface_create_from_base64(text, length);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(kivtest::pixel(back, 6, 4), kivtest::pixel(s, 6, 4));
    jgraphics_surface_destroy(back);
    sysmem_freeptr(text);

    // Three outcomes are kept apart: empty or malformed base64 gives null, valid base64 that holds
    // no image gives the 512-wide placeholder, and the same non-image bytes passed as file data
    // give null.
    EXPECT_EQ(jgraphics_image_surface_create_from_base64("", 0), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_base64("@@not base64@@", 14), nullptr);
    t_jsurface *placeholder = jgraphics_image_surface_create_from_base64("aGVsbG8=", 8);  // "hello"
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(placeholder), 512);
    jgraphics_surface_destroy(placeholder);
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata("hello", 5), nullptr);
    jgraphics_surface_destroy(s);
}

TEST(JgraphicsImageFile, ReferencedSurfacesAreSharedWhileHeld)
{
    t_jsurface *s = test_picture();
    const std::string path = temp_file("shared.png");
    ASSERT_EQ(jgraphics_image_surface_writepng(s, path.c_str(), 0, 72), 0);
    // Two loads of one path return the same surface, yet each counts as its own reference and
    // needs its own destroy.
    t_jsurface *a = jgraphics_image_surface_create_referenced(path.c_str(), 0);
    t_jsurface *b = jgraphics_image_surface_create_referenced(path.c_str(), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    jgraphics_surface_destroy(a);
    // Both references must be gone before the file is replaced, because a surface still held would
    // be shared again. Afterwards the width is 3, from the new file, and not 7 from the old one.
    jgraphics_surface_destroy(b);
    // The file changes; a new load decodes it again.
    t_jsurface *other = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 3, 3);
    ASSERT_EQ(jgraphics_image_surface_writepng(other, path.c_str(), 0, 72), 0);
    t_jsurface *c = jgraphics_image_surface_create_referenced(path.c_str(), 0);
    EXPECT_EQ(jgraphics_image_surface_get_width(c), 3);
    jgraphics_surface_destroy(c);
    jgraphics_surface_destroy(other);
    jgraphics_surface_destroy(s);
}

TEST(JgraphicsImageFile, FileTypesAndResources)
{
    long count = 0;
    t_fourcc *types = nullptr;
    // Starts at 1 so that the 0 shows the call wrote it. The 0 tells the caller that the list was
    // not allocated for it, so types is not freed here.
    char alloc = 1;
    jgraphics_getfiletypes(nullptr, &count, &types, &alloc);
    EXPECT_EQ(count, 34);
    EXPECT_EQ(alloc, 0);
    EXPECT_EQ(types[33], FOUR_CHAR_CODE('s', 'v', 'g', ' '));
    EXPECT_EQ(types[0], FOUR_CHAR_CODE('M', 'o', 'o', 'V'));

    const std::string dir = temp_file("bundle");
    std::filesystem::create_directories(dir);
    t_jsurface *s = test_picture();
    ASSERT_EQ(jgraphics_image_surface_writepng(s, (dir + "/icon.png").c_str(), 0, 72), 0);
    // The resource name carries no extension, and icon.png is found from "icon".
    t_jsurface *r = jgraphics_image_surface_create_from_resource(dir.c_str(), "icon");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(r), 7);
    // This path leads to the very file just loaded, so the null comes from refusing a name that
    // steps out of the folder, not from a missing file.
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(dir.c_str(), "../bundle/icon"), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(nullptr, "icon"), nullptr);
    jgraphics_surface_destroy(r);
    jgraphics_surface_destroy(s);
}

}  // namespace
