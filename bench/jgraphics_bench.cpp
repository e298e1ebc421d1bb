// Drawing 10,000 mixed primitives (filled and stroked rectangles, rounded
// rectangles, arcs, bezier paths and 20-character texts) into a 1024 x 768
// ARGB surface through libkiv.so's drawing API, against two baselines run in
// the same process on the same scene: cairo drawing into an image surface,
// and JUCE's Graphics called directly (the cost of the drawing layer).

#include "kiv/jgraphics.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Times one frame of the same fixed scene through three drawing APIs. A shared list of primitives
// is generated once, and each benchmark function walks it in order, switching on the kind and
// issuing the equivalent calls for its own library. Surface, context, font and line width are set
// up before the timed loop, so an iteration covers the white background and the primitives. The
// three switches have to stay in step: a shape changed in one needs the same change in the others,
// or the timings stop being comparable.
constexpr int kWidth = 1024, kHeight = 768, kCount = 10000;
constexpr double kPi = 3.14159265358979323846;
const char *const kText20 = "Kiv draws 20 chars!!";

struct Primitive {
    int kind;  // 0 filled rect, 1 stroked rect, 2 rounded rect, 3 arc, 4 bezier, 5 text
    // Top-left corner and size in pixels. Arcs ignore h and use w as the diameter; text uses only
    // x and y.
    double x, y, w, h;
    double r, g, b, a;
};

// Built on the first call and then shared read-only, so the benchmarks draw identical primitives
// in identical order.
const std::vector<Primitive> &scene()
{
    static const std::vector<Primitive> primitives = [] {
        // The fixed seed repeats the same sequence on every run.
        std::mt19937 rng(25);
        // The margins keep rectangles inside the surface: x stays below 964 and w below 60, so x +
        // w < 1024; y stays below 728 and h below 36, so y + h < 768.
        std::uniform_real_distribution<double> px(0, kWidth - 60), py(0, kHeight - 40), size(4, 60),
            unit(0, 1);
        std::vector<Primitive> out;
        // Kinds cycle with the index, so neighbouring primitives differ: 10000 = 6 * 1666 + 4
        // gives kinds 0 to 3 one more entry than 4 and 5. The braces evaluate left to right, which
        // fixes which random draw feeds which field. Alpha runs from 0.4 to 1, so nearly
        // everything needs blending.
        for (int i = 0; i < kCount; ++i)
            out.push_back({i % 6, px(rng), py(rng), size(rng), size(rng) * 0.6, unit(rng),
                           unit(rng), unit(rng), 0.4 + 0.6 * unit(rng)});
        return out;
    }();
    return primitives;
}

void kivDraw(benchmark::State &state)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight);
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_select_font_face(g, "Liberation Sans", 0, 0);
    jgraphics_set_font_size(g, 12);
    jgraphics_set_line_width(g, 1.5);
    for (auto _ : state) {
        // Opaque white covers the previous iteration's drawing, so each frame starts from the same
        // pixels.
        jgraphics_set_source_rgb(g, 1, 1, 1);
        jgraphics_paint(g);
        for (const Primitive &p : scene()) {
            jgraphics_set_source_rgba(g, p.r, p.g, p.b, p.a);
            switch (p.kind) {
            case 0:
                jgraphics_rectangle(g, p.x, p.y, p.w, p.h);
                jgraphics_fill(g);
                break;
            case 1:
                jgraphics_rectangle(g, p.x, p.y, p.w, p.h);
                jgraphics_stroke(g);
                break;
            case 2:
                // The baselines pass a corner radius of 4 where this call takes 8 and 8.
                jgraphics_rectangle_rounded(g, p.x, p.y, p.w, p.h, 8, 8);
                jgraphics_fill(g);
                break;
            case 3:
                // Three quarters of a circle inscribed in the w by w square at x, y: with x = 100
                // and w = 40 the centre is at 120 and the radius is 20.
                jgraphics_arc(g, p.x + p.w / 2, p.y + p.w / 2, p.w / 2, 0, 1.5 * kPi);
                jgraphics_stroke(g);
                break;
            case 4:
                jgraphics_move_to(g, p.x, p.y);
                jgraphics_curve_to(g, p.x + p.w, p.y - p.h, p.x, p.y + 2 * p.h, p.x + p.w,
                                   p.y + p.h);
                jgraphics_stroke(g);
                break;
            default:
                // The text position is its baseline, hence 12 below the primitive's y.
                jgraphics_move_to(g, p.x, p.y + 12);
                jgraphics_show_text(g, kText20);
                // Drops the path position left by the text so that it can't leak into the next
                // primitive.
                jgraphics_new_path(g);
                break;
            }
        }
    }
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

void cairoDraw(benchmark::State &state)
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t *cr = cairo_create(s);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12 * 1.15);
    cairo_set_line_width(cr, 1.5);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (const Primitive &p : scene()) {
            cairo_set_source_rgba(cr, p.r, p.g, p.b, p.a);
            switch (p.kind) {
            case 0:
                cairo_rectangle(cr, p.x, p.y, p.w, p.h);
                cairo_fill(cr);
                break;
            case 1:
                cairo_rectangle(cr, p.x, p.y, p.w, p.h);
                cairo_stroke(cr);
                break;
            case 2: {
                const double r = 4;
                // Without a new sub-path, cairo_arc would draw a line from any current point to
                // the start of the first corner.
                cairo_new_sub_path(cr);
                // Corners run clockwise from the top right, with y pointing down. cairo_arc joins
                // each one to the end of the last, which draws the sides; closing the path adds
                // the final left side.
                cairo_arc(cr, p.x + p.w - r, p.y + r, r, -kPi / 2, 0);
                cairo_arc(cr, p.x + p.w - r, p.y + p.h - r, r, 0, kPi / 2);
                cairo_arc(cr, p.x + r, p.y + p.h - r, r, kPi / 2, kPi);
                cairo_arc(cr, p.x + r, p.y + r, r, kPi, 1.5 * kPi);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            }
            case 3:
                cairo_new_path(cr);
                cairo_arc(cr, p.x + p.w / 2, p.y + p.w / 2, p.w / 2, 0, 1.5 * kPi);
                cairo_stroke(cr);
                break;
            case 4:
                cairo_move_to(cr, p.x, p.y);
                cairo_curve_to(cr, p.x + p.w, p.y - p.h, p.x, p.y + 2 * p.h, p.x + p.w, p.y + p.h);
                cairo_stroke(cr);
                break;
            default:
                cairo_move_to(cr, p.x, p.y + 12);
                cairo_show_text(cr, kText20);
                cairo_new_path(cr);
                break;
            }
        }
        // Completes any pending drawing to the surface within the timed iteration.
        cairo_surface_flush(s);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

void juceDraw(benchmark::State &state)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    juce::Font font("Liberation Sans", 12.0f, juce::Font::plain);
    // Replaces the height given to the constructor with a point height of 12.
    font = font.withPointHeight(12.0f);
    g.setFont(font);
    const juce::PathStrokeType stroke(1.5f);
    for (auto _ : state) {
        g.fillAll(juce::Colours::white);
        for (const Primitive &p : scene()) {
            g.setColour(
                juce::Colour::fromFloatRGBA((float)p.r, (float)p.g, (float)p.b, (float)p.a));
            // Used by the three rectangle kinds; JUCE takes floats, so the doubles are narrowed.
            const juce::Rectangle<float> r((float)p.x, (float)p.y, (float)p.w, (float)p.h);
            switch (p.kind) {
            case 0:
                g.fillRect(r);
                break;
            case 1: {
                juce::Path path;
                path.addRectangle(r);
                g.strokePath(path, stroke);
                break;
            }
            case 2:
                g.fillRoundedRectangle(r, 4.0f);
                break;
            case 3: {
                juce::Path path;
                // JUCE measures angles clockwise from twelve o'clock, cairo from three o'clock.
                // Adding a quarter turn to cairo's 0 to 1.5 pi gives pi / 2 to 2 pi, the same arc.
                path.addArc((float)p.x, (float)p.y, (float)p.w, (float)p.w, (float)(kPi / 2),
                            (float)(2 * kPi), true);
                g.strokePath(path, stroke);
                break;
            }
            case 4: {
                juce::Path path;
                path.startNewSubPath((float)p.x, (float)p.y);
                path.cubicTo((float)(p.x + p.w), (float)(p.y - p.h), (float)p.x,
                             (float)(p.y + 2 * p.h), (float)(p.x + p.w), (float)(p.y + p.h));
                g.strokePath(path, stroke);
                break;
            }
            default:
                // This call takes whole pixels, so positions are truncated: y = 20.6 gives a
                // baseline of 32.
                g.drawSingleLineText(kText20, (int)p.x, (int)(p.y + 12));
                break;
            }
        }
    }
}

}  // namespace

// A "kiv:" and a "base:" entry with the same suffix form a pair; kivDraw is registered twice so
// that each baseline has its own partner.
BENCHMARK(kivDraw)->Name("kiv:draw_10000_vs_cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(cairoDraw)->Name("base:draw_10000_vs_cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(kivDraw)->Name("kiv:draw_10000_vs_juce")->Unit(benchmark::kMillisecond);
BENCHMARK(juceDraw)->Name("base:draw_10000_vs_juce")->Unit(benchmark::kMillisecond);
