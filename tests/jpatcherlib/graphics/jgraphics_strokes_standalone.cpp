// Strokes and fills drawn from the drawing layer's own outline and coverage
// against two outside drawings of the same shapes: the toolkit's stroker and
// fill, and cairo's. Neither is exact and they differ from each other; ours must be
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

// One shape, stroked at its width or, at width zero, filled, built for the
// toolkit (as the drawing layer builds its paths) and for cairo.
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

// A rounded rectangle as jgraphics_rectangle_rounded adds it, filled.
Shape rounded(const char *name, double x, double y, double w, double h, double oval)
{
    return {name, 0.0f,
            [=](juce::Path &p) {
                const float fx = (float)x, fy = (float)y, o = (float)oval;
                const float right = (float)(x + w - oval), bottom = (float)(y + h - oval);
                p.startNewSubPath(fx, (float)(y + oval / 2));
                jg::add_arc(p, fx, fy, o, o, (float)(1.5 * kPi), (float)(2 * kPi), false);
                p.lineTo((float)(x + w - oval / 2), fy);
                jg::add_arc(p, right, fy, o, o, 0.0f, (float)(0.5 * kPi), false);
                p.lineTo((float)(x + w), (float)(y + h - oval / 2));
                jg::add_arc(p, right, bottom, o, o, (float)(0.5 * kPi), (float)kPi, false);
                p.lineTo((float)(x + oval / 2), (float)(y + h));
                jg::add_arc(p, fx, bottom, o, o, (float)kPi, (float)(1.5 * kPi), false);
                p.closeSubPath();
            },
            [=](cairo_t *cr) {
                const double r = oval / 2;
                cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
                cairo_arc(cr, x + w - r, y + r, r, 1.5 * kPi, 2 * kPi);
                cairo_arc(cr, x + w - r, y + h - r, r, 0, 0.5 * kPi);
                cairo_arc(cr, x + r, y + h - r, r, 0.5 * kPi, kPi);
                cairo_close_path(cr);
            }};
}

// Whole circles, filled, each the way round that its sign says (a hole
// where it goes against the one around it).
Shape discs(const char *name, std::vector<double> v)
{
    return {name, 0.0f,
            [=](juce::Path &p) {
                for (size_t i = 0; i + 2 < v.size(); i += 3) {
                    const double r = std::abs(v[i + 2]), turn = v[i + 2] > 0 ? 2 * kPi : -2 * kPi;
                    jg::add_arc(p, (float)(v[i] - r), (float)(v[i + 1] - r), (float)(2 * r),
                                (float)(2 * r), 0.0f, (float)turn, true);
                    p.closeSubPath();
                }
            },
            [=](cairo_t *cr) {
                for (size_t i = 0; i + 2 < v.size(); i += 3) {
                    cairo_new_sub_path(cr);
                    const double r = std::abs(v[i + 2]);
                    if (v[i + 2] > 0)
                        cairo_arc(cr, v[i], v[i + 1], r, -0.5 * kPi, 1.5 * kPi);
                    else
                        cairo_arc_negative(cr, v[i], v[i + 1], r, -0.5 * kPi, -2.5 * kPi);
                    cairo_close_path(cr);
                }
            }};
}

// A closed curve, filled.
Shape blob(const char *name, std::vector<double> v)
{
    Shape s = curve(name, v, 0.0f);
    auto toolkit = s.toolkit;
    auto cairo = s.cairo;
    s.toolkit = [=](juce::Path &p) {
        toolkit(p);
        p.closeSubPath();
    };
    s.cairo = [=](cairo_t *cr) {
        cairo(cr);
        cairo_close_path(cr);
    };
    return s;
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
        rounded("rounded rectangle", 10.3, 8.6, 50.45, 33.2, 8),
        rounded("small rounded rectangle", 20.5, 20.25, 12.0, 9.5, 8),
        rounded("whole-pixel rounded rectangle", 10, 10, 40, 30, 12),
        discs("disc", {40.3, 31.7, 16.2}),
        discs("ring with a hole", {40.3, 31.7, 20.2, 40.3, 31.7, -12.6}),
        discs("overlapping discs", {30.4, 30.2, 14.1, 48.7, 33.9, 14.1}),
        blob("curved blob", {12.3, 30.1, 52.3, -10.1, 82.3, 60.1, 12.3, 50.1}),
        lines("filled triangle", {10.5, 55.2, 40.2, 6.7, 70.3, 55.8}, true, 0.0f),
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

// The shape's path drawn on g the short way; false when that declined it.
bool ours(juce::Graphics &g, const Shape &shape, const juce::Path &path)
{
    return shape.width > 0 ? jg::stroke_solid(g, path, {}, shape.width)
                           : jg::fill_solid(g, path, {});
}

void toolkits(juce::Graphics &g, const Shape &shape, const juce::Path &path)
{
    if (shape.width > 0)
        g.strokePath(path, juce::PathStrokeType(shape.width, juce::PathStrokeType::mitered,
                                                juce::PathStrokeType::butt));
    else
        g.fillPath(path);
}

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
        drawn = ours(g, shape, path);
    else
        toolkits(g, shape, path);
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
    if (shape.width > 0)
        cairo_stroke(cr);
    else
        cairo_fill(cr);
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

// A pixel's level within this many of what one of the outside drawings
// gives, or the ink within this share, never counts against ours: the two
// differ from each other by more than this on the plainest shapes (a whole
// pixel rectangle apart, where they agree exactly).
constexpr int kLevelFloor = 16;
constexpr double kShareFloor = 0.01;

// How far a is from b; with other, a pixel of a within kLevelFloor of
// other's does not count.
Apart apart(const Ink &a, const Ink &b, const Ink *other = nullptr)
{
    Apart d;
    long inkA = 0, inkB = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!other || std::abs(a[i] - (*other)[i]) > kLevelFloor)
            d.level = std::max(d.level, std::abs(a[i] - b[i]));
        inkA += a[i];
        inkB += b[i];
    }
    d.share = (double)std::abs(inkA - inkB) / (double)std::max(1L, std::max(inkA, inkB));
    return d;
}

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
            const Apart fromToolkit = apart(ours, theirs, &cairo),
                        fromCairo = apart(ours, cairo, &theirs);
            EXPECT_LE(fromToolkit.level, level);
            EXPECT_LE(fromCairo.level, level);
            EXPECT_LE(fromToolkit.share, share);
            EXPECT_LE(fromCairo.share, share);
        }
}

// Strokes whose outline the short way cannot follow exactly, and fills it
// does not take, are left to the toolkit, with nothing drawn.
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
    auto rotated = [](juce::Graphics &g) { g.addTransform(juce::AffineTransform::rotation(0.3f)); };
    auto twoRectangles = [](juce::Graphics &g) { g.excludeClipRegion({30, 10, 6, 40}); };
    auto gradient = [](juce::Graphics &g) {
        g.setGradientFill(
            juce::ColourGradient(juce::Colours::red, 0, 0, juce::Colours::blue, 80, 64, false));
    };
    const Shape ring = arc("ring", 40.3, 31.7, 16.2, 0, 1.5 * kPi, 1.5f);
    const Shape disc = discs("disc", {40.3, 31.7, 16.2});
    Shape evenOdd = discs("ring", {40.3, 31.7, 20.2, 40.3, 31.7, 12.6});
    evenOdd.toolkit = [make = evenOdd.toolkit](juce::Path &p) {
        make(p);
        p.setUsingNonZeroWinding(false);
    };
    const std::vector<Case> cases = {
        {"a turn of almost a half turn", lines("spike", {10, 50, 40, 10, 20, 50}, false, 2.0f),
         none, black},
        {"a segment too short for its turns",
         lines("hairpin", {10, 20, 40, 20, 40.6, 21.5, 10, 23}, false, 4.0f), none, black},
        {"a rectangle narrower than the line", rectangle("narrow", 10.2, 10.4, 3.0, 40.0, 4.0f),
         none, black},
        {"a closed line of two points", lines("there and back", {10, 10, 60, 50}, true, 2.0f), none,
         black},
        {"a rotated graphics", ring, rotated, black},
        {"a scale unlike across and down", ring,
         [](juce::Graphics &g) { g.addTransform(juce::AffineTransform::scale(1.5f, 0.75f)); },
         black},
        {"a clip of two rectangles", ring, twoRectangles, black},
        {"a gradient", ring, none, gradient},
        {"a filled rectangle", rectangle("filled", 10.3, 8.6, 50.45, 33.2, 0.0f), none, black},
        {"a fill by the even-odd rule", evenOdd, none, black},
        {"a fill under a rotated graphics", disc, rotated, black},
        {"a fill clipped to two rectangles", disc, twoRectangles, black},
        {"a fill of a gradient", disc, none, gradient},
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
        EXPECT_FALSE(ours(g, c.shape, path));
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
        juce::Image mine(juce::Image::ARGB, kW, kH, true), theirs(juce::Image::ARGB, kW, kH, true);
        for (juce::Image *image : {&mine, &theirs}) {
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
            if (image == &mine)
                ASSERT_TRUE(ours(g, shape, path));
            else
                toolkits(g, shape, path);
        }
        int worst = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const juce::Colour a = mine.getPixelAt(x, y), b = theirs.getPixelAt(x, y);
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
