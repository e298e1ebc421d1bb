// The bitmap resampler: the filters' shapes, identity at scale 1, enlarging
// and shrinking by the contributor rule, refusals that leave the destination
// alone, and images small enough (or filters wide enough) that mirrored
// indices would leave the image. Bitmaps live in exact-size heap blocks, so
// the address checker sees any read or write outside them.

#include "kiv/bitwrap.h"

#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Bitmap {
    std::vector<unsigned char> bytes;
    t_bitwrap wrap{};
    Bitmap(int w, int h, int planes = 4, unsigned char fill = 0)
        : bytes((size_t)w * h * planes, fill)
    {
        wrap.data = bytes.data();
        wrap.width = w;
        wrap.height = h;
        wrap.rowbytes = w * planes;
        wrap.planecount = planes;
        wrap.bitdepth = 8;
    }
    unsigned char &at(int x, int y, int p)
    {
        return bytes[((size_t)y * wrap.width + x) * wrap.planecount + p];
    }
    // Sets all four planes of one pixel to v, v+1, v+2, v+3.
    void set(int x, int y, int v)
    {
        for (int p = 0; p < 4; ++p)
            at(x, y, p) = (unsigned char)(v + p);
    }
};

struct NamedFilter {
    const char *name;
    t_bitwrap_filter fn;
};

const NamedFilter kAllFilters[] = {
    {"hermite", bitwrap_filter_filter},    {"box", bitwrap_box_filter},
    {"triangle", bitwrap_triangle_filter}, {"bell", bitwrap_bell_filter},
    {"bspline", bitwrap_bspline_filter},   {"mitchell", bitwrap_mitchell_filter},
    {"lanczos3", bitwrap_lanczos3_filter},
};

TEST(Bitwrap, FiltersHaveTheirShapesAndSupports)
{
    struct Case {
        t_bitwrap_filter fn;
        double x, expected;
    };
    const Case cases[] = {
        {bitwrap_filter_filter, 0, 1},           {bitwrap_filter_filter, 0.5, 0.5},
        {bitwrap_filter_filter, -1, 0},          {bitwrap_box_filter, 0.5, 1},
        {bitwrap_box_filter, -0.5, 0},           {bitwrap_box_filter, 0.51, 0},
        {bitwrap_triangle_filter, -0.25, 0.75},  {bitwrap_triangle_filter, 1, 0},
        {bitwrap_bell_filter, 0, 0.75},          {bitwrap_bell_filter, 1, 0.125},
        {bitwrap_bell_filter, 1.5, 0},           {bitwrap_bspline_filter, 0, 2.0 / 3},
        {bitwrap_bspline_filter, 1, 1.0 / 6},    {bitwrap_bspline_filter, 2, 0},
        {bitwrap_mitchell_filter, 0, 16.0 / 18}, {bitwrap_mitchell_filter, 1, 1.0 / 18},
        {bitwrap_mitchell_filter, -2, 0},        {bitwrap_lanczos3_filter, 0, 1},
        {bitwrap_lanczos3_filter, 2, 0},         {bitwrap_lanczos3_filter, 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.fn(c.x), c.expected, 1e-12) << "x = " << c.x;
    EXPECT_NEAR(bitwrap_lanczos3_filter(0.5),
                std::sin(M_PI / 2) / (M_PI / 2) * std::sin(M_PI / 6) / (M_PI / 6), 1e-12);
    EXPECT_EQ(bitwrap_filter_default(nullptr, nullptr), bitwrap_mitchell_filter);
}

TEST(Bitwrap, ScaleOneReturnsTheSameBytesForInterpolatingFilters)
{
    for (t_bitwrap_filter fn : {bitwrap_triangle_filter, bitwrap_filter_filter, bitwrap_box_filter,
                                bitwrap_lanczos3_filter}) {
        Bitmap src(4, 4), dst(4, 4);
        for (size_t i = 0; i < src.bytes.size(); ++i)
            src.bytes[i] = (unsigned char)(i * 37 % 256);
        ASSERT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, fn, 0), 0);
        EXPECT_EQ(dst.bytes, src.bytes);
    }
}

TEST(Bitwrap, EnlargingPutsRoundedMeansBetweenTheCorners)
{
    Bitmap src(2, 2), dst(3, 3);
    src.set(0, 0, 10);
    src.set(1, 0, 21);
    src.set(0, 1, 100);
    src.set(1, 1, 201);
    ASSERT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, bitwrap_triangle_filter, 0), 0);
    const int expected[3][3] = {
        {10, 16, 21}, {55, 83, 111}, {100, 151, 201}};  // (10+21)/2 = 15.5 -> 16
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dst.at(x, y, 0), expected[y][x]) << x << "," << y;
    EXPECT_EQ(dst.at(1, 1, 3), 86);  // every plane alike, alpha included: (13+24+103+204)/4
}

TEST(Bitwrap, BoxShrinkSumsTheWindowWeightedByTheScale)
{
    // 8 -> 4 columns: scale 3/7, half-width 7/6 source pixels, each sample
    // weighted 3/7, mirrored at both edges.
    Bitmap src(8, 1), dst(4, 1);
    for (int x = 0; x < 8; ++x)
        src.set(x, 0, 10 * x);
    ASSERT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, bitwrap_box_filter, 0), 0);
    const int expected[4] = {9, 21, 39, 86};  // 20, 50, 90 and 200 times 3/7
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dst.at(x, 0, 0), expected[x]) << x;
}

TEST(Bitwrap, RefusedWrappersLeaveTheDestinationUntouched)
{
    struct Case {
        const char *what;
        int src_planes, dst_planes, dst_depth, width;
        t_bitwrap_filter fn;
    };
    const Case cases[] = {
        {"three planes", 3, 3, 8, 4, bitwrap_triangle_filter},
        {"plane counts differ", 4, 3, 8, 4, bitwrap_triangle_filter},
        {"bit depths differ", 4, 4, 16, 4, bitwrap_triangle_filter},
        {"no filter", 4, 4, 8, 4, nullptr},
        {"zero width", 4, 4, 8, 0, bitwrap_triangle_filter},
    };
    for (const Case &c : cases) {
        Bitmap src(4, 4, c.src_planes, 50), dst(4, 4, c.dst_planes, 7);
        dst.wrap.bitdepth = c.dst_depth;
        src.wrap.width = c.width;
        EXPECT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, c.fn, 1), -1) << c.what;
        EXPECT_EQ(dst.bytes, std::vector<unsigned char>(dst.bytes.size(), 7)) << c.what;
    }
    Bitmap src(4, 4), dst(4, 4);
    src.wrap.rowbytes = 15;  // shorter than 4 pixels of 4 bytes
    EXPECT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, bitwrap_triangle_filter, 0), -1);
    src.wrap.rowbytes = 16;
    dst.wrap.data = nullptr;
    EXPECT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, bitwrap_triangle_filter, 0), -1);
    EXPECT_EQ(bitwrap_interp(nullptr, &src.wrap, bitwrap_triangle_filter, 0), -1);
}

TEST(Bitwrap, SizesBeyondTheLimitsAreRefusedBeforeAnyPixelIsRead)
{
    // The wrappers claim far more pixels than their blocks hold: the sizes
    // alone must stop the call.
    Bitmap src(4, 4), dst(4, 4, 4, 7);
    src.wrap.width = 40000;
    src.wrap.rowbytes = 160000;
    EXPECT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, bitwrap_triangle_filter, 0), -1);
    // Within the side limit, but the horizontal buffer (32768 x 4 x 32768
    // floats) is beyond what one call may take.
    src.wrap.width = 4;
    src.wrap.rowbytes = 16;
    src.wrap.height = 32768;
    dst.wrap.width = 32768;
    dst.wrap.rowbytes = 32768 * 4;
    EXPECT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, bitwrap_triangle_filter, 0), -1);
    EXPECT_EQ(dst.bytes, std::vector<unsigned char>(dst.bytes.size(), 7));
}

TEST(Bitwrap, OnePixelImagesAndWideFiltersStayInsideBothImages)
{
    // A flat image stays flat under every filter, whatever the sizes: each
    // weight falls on a pixel of the image. Lanczos weights do not sum to
    // exactly one, hence the small tolerance.
    struct Size {
        int sw, sh, dw, dh;
    };
    const Size sizes[] = {{1, 1, 5, 3}, {1, 1, 1, 1}, {8, 2, 1, 1},
                          {2, 2, 7, 9}, {1, 6, 4, 1}, {3, 1, 1, 5}};
    for (const NamedFilter &f : kAllFilters)
        for (const Size &s : sizes) {
            Bitmap src(s.sw, s.sh, 4, 200), dst(s.dw, s.dh);
            ASSERT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, f.fn, 0), 0) << f.name;
            for (unsigned char b : dst.bytes)
                ASSERT_NEAR(b, 200, 4)
                    << f.name << " " << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh;
        }
}

double half_triangle(double x) { return bitwrap_triangle_filter(x / 2); }

TEST(Bitwrap, OwnFiltersUseTheCallersSupport)
{
    Bitmap src(2, 1), dst(3, 1);
    src.set(0, 0, 0);
    src.set(1, 0, 100);
    // Support 0.4: each end column sees only its own pixel, the middle one
    // none at all.
    ASSERT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, half_triangle, 0.4), 0);
    EXPECT_EQ(dst.at(0, 0, 0), 0);
    EXPECT_EQ(dst.at(1, 0, 0), 0);
    EXPECT_EQ(dst.at(2, 0, 0), 100);
    // Support 1: the middle takes 0.75 of each neighbour, then the one row
    // is weighted 0.5 + 1 + 0.5 (weights are not normalised).
    ASSERT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, half_triangle, 1), 0);
    EXPECT_EQ(dst.at(1, 0, 0), 150);
    for (double bad : {0.0, -1.0, (double)NAN, (double)INFINITY, 1e300})
        EXPECT_EQ(bitwrap_interp(&src.wrap, &dst.wrap, half_triangle, bad), -1) << bad;
}

TEST(Bitwrap, WrappingAGraphicsWorldIsNotSupported)
{
    kivtest::ConsoleCapture console;
    EXPECT_EQ(bitwrap_wrap_gworld(nullptr, nullptr), -1);
    EXPECT_EQ(console.texts(CONSOLE_BUG),
              std::vector<std::string>{"bitwrap_wrap_gworld: not yet supported on x64"});
}

}  // namespace
