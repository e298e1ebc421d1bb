// Strokes drawn from the drawing layer's own outline and coverage against two
// outside drawings of the same shapes: the toolkit's stroker and fill, and
// cairo's. Neither is exact and they differ from each other; ours must be
// no further from either than they are from each other, pixel by pixel and
// in the ink laid down. Where ours declines a stroke it draws nothing.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kW = 80, kH = 64;
constexpr double kPi = 3.14159265358979323846;

// One stroked shape, built for the toolkit (as the drawing layer builds
// its paths) and for cairo.
struct Shape {
    const char *name;
    float width;
    std::function<void(juce::Path &)> toolkit;
    std::function<void(cairo_t *)> cairo;
};

// An arc as the drawing layer's jgraphics_arc adds it, clockwise from from
// to to (radians from three o'clock).
Shape arc(const char *name, double cx, double cy, double r, double from, double to, float width)
{
    return {name, width,
            [=](juce::Path &p) {
                jg::add_arc(p, (float)(cx - r), (float)(cy - r), (float)(2 * r), (float)(2 * r),
                            (float)(from + kPi / 2), (float)(to + kPi / 2), true);
            },
            [=](cairo_t *cr) { cairo_arc(cr, cx, cy, r, from, to); }};
}

Shape curve(const char *name, std::vector<double> v, float width)
{
    return {name, width,
            [=](juce::Path &p) {
                p.startNewSubPath((float)v[0], (float)v[1]);
                p.cubicTo((float)v[2], (float)v[3], (float)v[4], (float)v[5], (float)v[6],
                          (float)v[7]);
            },
            [=](cairo_t *cr) {
                cairo_move_to(cr, v[0], v[1]);
                cairo_curve_to(cr, v[2], v[3], v[4], v[5], v[6], v[7]);
            }};
}

// A line through the points, closed or not.
Shape lines(const char *name, std::vector<double> v, bool closed, float width)
{
    return {name, width,
            [=](juce::Path &p) {
                p.startNewSubPath((float)v[0], (float)v[1]);
                for (size_t i = 2; i + 1 < v.size(); i += 2)
                    p.lineTo((float)v[i], (float)v[i + 1]);
                if (closed)
                    p.closeSubPath();
            },
            [=](cairo_t *cr) {
                cairo_move_to(cr, v[0], v[1]);
                for (size_t i = 2; i + 1 < v.size(); i += 2)
                    cairo_line_to(cr, v[i], v[i + 1]);
                if (closed)
                    cairo_close_path(cr);
            }};
}

// A rectangle as jgraphics_rectangle adds it: back to its first corner,
// then closed.
Shape rectangle(const char *name, double x, double y, double w, double h, float width)
{
    return lines(name, {x, y, x + w, y, x + w, y + h, x, y + h, x, y}, true, width);
}

const std::vector<Shape> &shapes()
{
    static const std::vector<Shape> all = {
        arc("three-quarter ring", 40.3, 31.7, 16.2, 0, 1.5 * kPi, 1.5f),
        arc("small ring", 20.6, 20.2, 2.3, 0, 1.5 * kPi, 1.5f),
        arc("large ring", 40.1, 32.4, 29.6, 0, 1.5 * kPi, 1.5f),
        arc("thick short arc", 38.4, 40.9, 20.7, 3.6, 5.1, 6.0f),
        arc("hairline arc", 39.5, 30.5, 22.25, 0.3, 4.0, 0.4f),
        curve("s curve", {12.3, 30.1, 52.3, 10.1, 12.3, 50.1, 52.3, 40.1}, 1.5f),
        curve("wide s curve", {5.7, 20.4, 70.2, -5.3, 5.7, 62.9, 70.2, 36.4}, 1.5f),
        curve("gentle curve", {4.2, 50.2, 25.1, 20.7, 50.8, 60.3, 76.1, 9.6}, 3.0f),
        lines("zigzag", {6.2, 50.1, 20.7, 14.3, 35.3, 50.6, 49.8, 14.9, 64.4, 50.2}, false, 2.5f),
        lines("closed triangle", {10.5, 55.2, 40.2, 6.7, 70.3, 55.8}, true, 2.0f),
        rectangle("stroked rectangle", 10.3, 8.6, 50.45, 33.2, 1.5f),
        rectangle("thick rectangle", 12.7, 10.2, 40.1, 30.35, 5.0f),
        rectangle("whole-pixel rectangle", 10, 10, 40, 30, 1.0f),
    };
    return all;
}

struct Target {
    const char *name;
    std::function<void(juce::Graphics &)> toolkit;
    std::function<void(cairo_t *)> cairo;
};

const std::vector<Target> &targets()
{
    static const std::vector<Target> all = {
        {"whole image", [](juce::Graphics &) {}, [](cairo_t *) {}},
        {"clipped", [](juce::Graphics &g) { g.reduceClipRegion(17, 9, 41, 37); },
         [](cairo_t *cr) {
             cairo_rectangle(cr, 17, 9, 41, 37);
             cairo_clip(cr);
         }},
        {"moved origin",
         [](juce::Graphics &g) {
             g.setOrigin({3, -2});
         },
         [](cairo_t *cr) { cairo_translate(cr, 3, -2); }},
    };
    return all;
}

// Ink per pixel, 0 to 255, of black drawn on white.
using Ink = std::vector<int>;

Ink ink_of(const juce::Image &image)
{
    Ink out;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            out.push_back(255 - data.getPixelColour(x, y).getGreen());
    return out;
}

enum class Way { ours, toolkit };

// The shape stroked black on white; false when ours declined it.
bool draw(const Shape &shape, const Target &target, Way way, Ink &ink)
{
    juce::Image image(juce::Image::ARGB, kW, kH, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    target.toolkit(g);
    g.setColour(juce::Colours::black);
    juce::Path path;
    shape.toolkit(path);
    bool drawn = true;
    if (way == Way::ours)
        drawn = jg::stroke_solid(g, path, {}, shape.width);
    else
        g.strokePath(path, juce::PathStrokeType(shape.width, juce::PathStrokeType::mitered,
                                                juce::PathStrokeType::butt));
    ink = ink_of(image);
    return drawn;
}

Ink cairo_ink(const Shape &shape, const Target &target)
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    target.cairo(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, shape.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    shape.cairo(cr);
    cairo_stroke(cr);
    cairo_surface_flush(s);
    Ink out;
    const unsigned char *bytes = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto pixel = *reinterpret_cast<const uint32_t *>(bytes + y * stride + 4 * x);
            out.push_back(255 - (int)((pixel >> 8) & 0xff));
        }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return out;
}

struct Apart {
    int level = 0;       // the largest difference at one pixel
    double share = 0.0;  // the difference in all the ink, of the larger
};

Apart apart(const Ink &a, const Ink &b)
{
    Apart d;
    long inkA = 0, inkB = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        d.level = std::max(d.level, std::abs(a[i] - b[i]));
        inkA += a[i];
        inkB += b[i];
    }
    d.share = (double)std::abs(inkA - inkB) / (double)std::max(1L, std::max(inkA, inkB));
    return d;
}

// A pixel's level within this many of what one of the outside drawings
// gives, or the ink within this share, never counts against ours: the two
// differ from each other by more than this on the plainest shapes (a whole
// pixel rectangle apart, where they agree exactly).
constexpr int kLevelFloor = 16;
constexpr double kShareFloor = 0.01;

TEST(OwnStroke, IsNoFurtherFromTheToolkitOrCairoThanTheyAreFromEachOther)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    for (const Target &target : targets())
        for (const Shape &shape : shapes()) {
            SCOPED_TRACE(std::string(shape.name) + ", " + target.name);
            Ink ours, theirs;
            ASSERT_TRUE(draw(shape, target, Way::ours, ours));
            draw(shape, target, Way::toolkit, theirs);
            const Ink cairo = cairo_ink(shape, target);
            const Apart between = apart(theirs, cairo);
            const int level = std::max(kLevelFloor, between.level);
            const double share = std::max(kShareFloor, between.share);
            const Apart fromToolkit = apart(ours, theirs), fromCairo = apart(ours, cairo);
            EXPECT_LE(fromToolkit.level, level);
            EXPECT_LE(fromCairo.level, level);
            EXPECT_LE(fromToolkit.share, share);
            EXPECT_LE(fromCairo.share, share);
        }
}

// Strokes whose outline the short way cannot follow exactly are left to
// the toolkit, with nothing drawn.
TEST(OwnStroke, DeclinesWhatItCannotFollowAndDrawsNothing)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    struct Case {
        const char *name;
        Shape shape;
        std::function<void(juce::Graphics &)> state;
        std::function<void(juce::Graphics &)> fill;
    };
    auto none = [](juce::Graphics &) {};
    auto black = [](juce::Graphics &g) { g.setColour(juce::Colours::black); };
    const Shape ring = arc("ring", 40.3, 31.7, 16.2, 0, 1.5 * kPi, 1.5f);
    const std::vector<Case> cases = {
        {"a turn of almost a half turn", lines("spike", {10, 50, 40, 10, 20, 50}, false, 2.0f),
         none, black},
        {"a segment too short for its turns",
         lines("hairpin", {10, 20, 40, 20, 40.6, 21.5, 10, 23}, false, 4.0f), none, black},
        {"a rectangle narrower than the line", rectangle("narrow", 10.2, 10.4, 3.0, 40.0, 4.0f),
         none, black},
        {"a closed line of two points", lines("there and back", {10, 10, 60, 50}, true, 2.0f), none,
         black},
        {"a rotated graphics", ring,
         [](juce::Graphics &g) { g.addTransform(juce::AffineTransform::rotation(0.3f)); }, black},
        {"a scale unlike across and down", ring,
         [](juce::Graphics &g) { g.addTransform(juce::AffineTransform::scale(1.5f, 0.75f)); },
         black},
        {"a clip of two rectangles", ring,
         [](juce::Graphics &g) {
             g.excludeClipRegion({30, 10, 6, 40});
         },
         black},
        {"a gradient", ring, none,
         [](juce::Graphics &g) {
             g.setGradientFill(juce::ColourGradient(juce::Colours::red, 0, 0, juce::Colours::blue,
                                                    80, 64, false));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        juce::Image image(juce::Image::ARGB, kW, kH, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        c.state(g);
        c.fill(g);
        juce::Path path;
        c.shape.toolkit(path);
        EXPECT_FALSE(jg::stroke_solid(g, path, {}, c.shape.width));
        EXPECT_EQ(ink_of(image), Ink(kW * kH, 0));
    }
}

// A translucent colour over varied pixels blends as the toolkit's own fill
// blends each level, and nothing outside the clip changes.
TEST(OwnStroke, BlendsLikeTheToolkitAndKeepsToTheClip)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    const juce::Colour colour = juce::Colour::fromFloatRGBA(0.8f, 0.3f, 0.55f, 0.6f);
    for (const Shape &shape : shapes()) {
        SCOPED_TRACE(shape.name);
        juce::Image ours(juce::Image::ARGB, kW, kH, true), theirs(juce::Image::ARGB, kW, kH, true);
        for (juce::Image *image : {&ours, &theirs}) {
            juce::Graphics g(*image);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    image->setPixelAt(x, y,
                                      juce::Colour((juce::uint8)(x * 3), (juce::uint8)(y * 4),
                                                   (juce::uint8)(x + y), (juce::uint8)255));
            g.reduceClipRegion(14, 12, 45, 38);
            g.setColour(colour);
            juce::Path path;
            shape.toolkit(path);
            if (image == &ours)
                ASSERT_TRUE(jg::stroke_solid(g, path, {}, shape.width));
            else
                g.strokePath(path, juce::PathStrokeType(shape.width, juce::PathStrokeType::mitered,
                                                        juce::PathStrokeType::butt));
        }
        int worst = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const juce::Colour a = ours.getPixelAt(x, y), b = theirs.getPixelAt(x, y);
                if (x < 14 || x >= 59 || y < 12 || y >= 50) {
                    ASSERT_EQ(a.getARGB(), b.getARGB()) << x << "," << y;
                    continue;
                }
                worst = std::max({worst, std::abs(a.getRed() - b.getRed()),
                                  std::abs(a.getGreen() - b.getGreen()),
                                  std::abs(a.getBlue() - b.getBlue())});
            }
        // A level's difference shows through the colour's alpha at most.
        Ink toolkitInk;
        draw(shape, targets()[0], Way::toolkit, toolkitInk);
        const int level =
            std::max(kLevelFloor, apart(toolkitInk, cairo_ink(shape, targets()[0])).level);
        EXPECT_LE(worst, (int)std::ceil(colour.getFloatAlpha() * (float)level) + 1);
    }
}

}  // namespace
