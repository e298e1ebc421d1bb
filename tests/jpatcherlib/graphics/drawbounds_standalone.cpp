// The bounds every stored size is held to before the toolkit draws it: a
// table of what a document may write and what is drawn.

#include "jpatcherlib/graphics/drawbounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(DrawBounds, EveryNumberADocumentMayWriteIsHeldToADrawableOne)
{
    struct Case {
        double given;
        double side, coordinate, fontsize, zoom;
    };
    const Case cases[] = {
        // Ordinary values pass unchanged.
        {12, 12, 12, 12, 12},
        {0.5, 0.5, 0.5, 0.5, 0.5},
        {640, 640, 640, 640, DRAWBOUNDS_ZOOM_MAX},
        // Huge ones stop at the bound.
        {30000, 16384, 30000, 1000, 16},
        {6e8, 16384, 4194304, 1000, 16},
        {1e308, 16384, 4194304, 1000, 16},
        {inf, 16384, 4194304, 1000, 16},
        // Negative sides and font sizes are empty, positions keep their sign.
        {-50, 0, -50, 0, 1.0 / 16},
        {-1e9, 0, -4194304, 0, 1.0 / 16},
        {-inf, 0, -4194304, 0, 1.0 / 16},
        // A zoom of 0 would divide by 0.
        {0, 0, 0, 0, 1.0 / 16},
        // Not a number: nothing, or the zoom of 1.
        {nan, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(drawbounds_side(c.given), c.side) << c.given;
        EXPECT_EQ(drawbounds_coordinate(c.given), c.coordinate) << c.given;
        EXPECT_EQ(drawbounds_fontsize(c.given), c.fontsize) << c.given;
        EXPECT_EQ(drawbounds_zoom(c.given), c.zoom) << c.given;
    }
    // The farthest position plus the longest side, at the largest zoom, still
    // fits an int.
    EXPECT_LT((DRAWBOUNDS_COORDINATE + DRAWBOUNDS_SIDE + 32768) * 1.0, 2147483647.0);
    EXPECT_EQ(drawbounds_pixel(1e300), 4194304);
    EXPECT_EQ(drawbounds_pixel(-2.5), -3);
}

TEST(DrawBounds, WindowsStayOnTheScreenAndImagesWithinTheirBytes)
{
    struct Case {
        double given[4], screen[4], shown[4];
    };
    const Case cases[] = {
        {{100, 80, 640, 480}, {0, 0, 1280, 1024}, {100, 80, 640, 480}},
        // Partly off the screen is the user's choice.
        {{-300, 900, 640, 480}, {0, 0, 1280, 1024}, {-300, 900, 640, 480}},
        {{0, 0, 30000, 30000}, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
        // Far out: a grip of it back on the screen, its top on it.
        {{-1e9, 1e12, 400, 300}, {0, 0, 1280, 1024}, {-336, 960, 400, 300}},
        {{1e9, -1e9, 400, 300}, {0, 0, 1280, 1024}, {1216, 0, 400, 300}},
        {{nan, 10, -5, inf}, {0, 0, 1280, 1024}, {0, 10, 0, 1024}},
        // Displays left of and above the first.
        {{-5000, -5000, 800, 600}, {-1920, -200, 3200, 1224}, {-1920 - 800 + 64, -200, 800, 600}},
        // No screen known: the longest side, the origin within one.
        {{-1e9, 0, 1e6, 20}, {0, 0, 0, 0}, {-16384, 0, 16384, 20}},
        // A wall of displays larger than the bound: still the bound.
        {{0, 0, 40000, 40000}, {0, 0, 30000, 30000}, {0, 0, 16384, 16384}},
    };
    for (const Case &c : cases) {
        double r[4] = {c.given[0], c.given[1], c.given[2], c.given[3]};
        drawbounds_window(r, c.screen);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(r[i], c.shown[i]) << c.given[0] << " " << c.given[2] << " [" << i << "]";
    }

    struct Image {
        double width, height;
        bool fits, cached;
    };
    const Image images[] = {
        {1, 1, true, true},
        {2048, 2048, true, true},
        {2049, 2048, true, false},
        {16384, 16384, true, false},
        // One long side is fine while the bytes fit.
        {32768, 2, true, true},
        {32769, 2, false, true},
        {16385, 16384, false, false},
        {30000, 30000, false, false},
        {-1, 10, false, true},
    };
    for (const Image &i : images) {
        EXPECT_EQ(drawbounds_image_fits(i.width, i.height), i.fits) << i.width << "x" << i.height;
        EXPECT_EQ(drawbounds_cacheable(i.width, i.height), i.cached) << i.width << "x" << i.height;
    }
}

}  // namespace
