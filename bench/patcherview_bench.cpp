// The patcher on screen: the first full paint of a 1,000- and a 10,000-box
// patcher (half of the boxes joined in pairs by a cord) into an offscreen
// picture through libkiv.so's view, per box, against drawing the same
// rectangles, texts and lines with JUCE's Graphics directly in the same run;
// and the repaint of one moved box in a 100-, 1,000- and 10,000-box patcher,
// which paints that box's area and its cord only (the label says how many
// boxes a move painted), against drawing those two boxes and the cord directly:
// the three sizes side by side show how a move's cost grows with the patcher.
// Then what a document may hold: the paint of a message box that holds a
// word of 400,000 characters, against JUCE drawing the one line the box
// shows; and the paint of 300 boxes with 2,000 and 20,000 cords among them,
// every cord in view, against JUCE drawing the same lines.

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/json.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include "support/patcher_grid.h"
#include "../tests/probes/probes.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

using namespace kivbench;

object *make_patcher(int n) { return grid_patcher(n, true); }
object *make_view(object *patcher) { return headless_view(patcher); }

t_rect whole(int n)
{
    const int rows = (n + kColumns - 1) / kColumns;
    return {0, 0, 20.0 + kColumns * kStepX, 20.0 + rows * kStepY};
}

void kivFirstPaint(benchmark::State &state)
{
    patcherwindow_init();
    const int n = (int)state.range(0);
    object *patcher = make_patcher(n);
    t_rect area = whole(n);
    for (auto _ : state) {
        object *view = make_view(patcher);
        t_jsurface *picture = (t_jsurface *)object_method(view, gensym("getimage"), &area);
        benchmark::DoNotOptimize(picture);
        jgraphics_surface_destroy(picture);
        object_free(view);
    }
    state.counters["per_box_ns"] = benchmark::Counter(
        (double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    object_free(patcher);
}

// The same boxes as JUCE draws them without the view: a filled and an
// outlined rectangle, the text, an inlet and two outlets, and the cords.
void juceFirstPaint(benchmark::State &state)
{
    const int n = (int)state.range(0);
    const t_rect area = whole(n);
    const juce::Font font("Arial", 12.0f, juce::Font::plain);
    for (auto _ : state) {
        juce::Image image(juce::Image::ARGB, (int)area.width, (int)area.height, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        g.setFont(font);
        for (int i = 0; i < n; i++) {
            const float x = (float)box_x(i), y = (float)box_y(i);
            g.setColour(juce::Colours::white);
            g.fillRect(x, y, (float)kWidth, (float)kHeight);
            g.setColour(juce::Colours::darkgrey);
            g.drawRect(x, y, (float)kWidth, (float)kHeight, 1.0f);
            g.drawText("t b", juce::Rectangle<float>(x + 4, y + 3, kWidth - 8.0f, kHeight - 6.0f),
                       juce::Justification::topLeft, false);
            g.fillEllipse(x + 6, y - 1, 7, 7);
            g.fillEllipse(x + 6, y + kHeight - 3, 7, 7);
            g.fillEllipse(x + kWidth - 13, y + kHeight - 3, 7, 7);
            if (i % 2 == 0 && i + 1 < n)
                g.drawLine(x + 9, y + kHeight, (float)box_x(i + 1) + 9, (float)box_y(i + 1), 1.5f);
        }
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
    state.counters["per_box_ns"] = benchmark::Counter(
        (double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double total_paints(object *view, object *patcher)
{
    double sum = 0;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        double v = 0;
        if (patcherview_probe(view, "paintcount", b, &v, 1) == 1)
            sum += v;
    }
    return sum;
}

// Moves box 0 back and forth and repaints what changed: its old and new
// places and its cord, as the component tree asks for after a move.
void kivMovedBox(benchmark::State &state)
{
    patcherwindow_init();
    const int n = (int)state.range(0);
    object *patcher = make_patcher(n);
    object *view = make_view(patcher);
    t_rect area = whole(n);
    jgraphics_surface_destroy((t_jsurface *)object_method(view, gensym("getimage"), &area));
    object *box = jpatcher_getboxfromid(patcher, gensym("obj-0"));
    // Box 0's own cord: the patcher's first line is whichever cord was made
    // last, far from box 0, and taking its bounds too repainted nearly the
    // whole patcher, which no move of box 0 asks the screen to do.
    object *line = jpatcher_get_firstline(patcher);
    while (line && jpatchline_get_box1(line) != box)
        line = jpatchline_get_nextline(line);
    long step = 0;
    // One move and the repaint of what it changed; the paints are counted
    // around one more move after the timed ones, since walking every box to
    // count them would push out of the caches what the timed repaint reads.
    auto move_and_paint = [&]() {
        t_rect r = {box_x(0) + (step++ % 2 ? 0 : 5), box_y(0), kWidth, kHeight};
        double before[4] = {0}, after[4] = {0}, cord[4] = {0};
        patcherview_probe(view, "boxbounds", box, before, 4);
        jbox_set_patching_rect(box, &r);
        patcherview_probe(view, "boxbounds", box, after, 4);
        patcherview_probe(view, "linebounds", line, cord, 4);
        // The union of the three, from world pixels to canvas units (zoom 1).
        double x0 = std::min({before[0], after[0], cord[0]}) - 32768;
        double y0 = std::min({before[1], after[1], cord[1]}) - 32768;
        double x1 =
            std::max({before[0] + before[2], after[0] + after[2], cord[0] + cord[2]}) - 32768;
        double y1 =
            std::max({before[1] + before[3], after[1] + after[3], cord[1] + cord[3]}) - 32768;
        t_rect dirty = {x0, y0, x1 - x0, y1 - y0};
        t_jsurface *picture = patcherview_probe_image(view, &dirty);
        benchmark::DoNotOptimize(picture);
        jgraphics_surface_destroy(picture);
    };
    for (auto _ : state)
        move_and_paint();
    const double start = total_paints(view, patcher);
    move_and_paint();
    const double painted = total_paints(view, patcher) - start;
    // A label rather than a counter: the case measures the repaint's time,
    // which a counter would stand in for in the benchmark report.
    state.SetLabel("painted_boxes=" + std::to_string((long)painted));
    object_free(view);
    object_free(patcher);
}

void juceMovedBox(benchmark::State &state)
{
    const juce::Font font("Arial", 12.0f, juce::Font::plain);
    for (auto _ : state) {
        juce::Image image(juce::Image::ARGB, kWidth + 20, kHeight + kStepY + 20, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        g.setFont(font);
        for (int i = 0; i < 2; i++) {
            const float x = 7.0f, y = 7.0f + i * kStepY;
            g.setColour(juce::Colours::darkgrey);
            g.drawRect(x, y, (float)kWidth, (float)kHeight, 1.0f);
            g.drawText("t b", juce::Rectangle<float>(x + 4, y + 3, kWidth - 8.0f, kHeight - 6.0f),
                       juce::Justification::topLeft, false);
        }
        g.drawLine(16, 7 + kHeight, 16, 7 + kStepY, 1.5f);
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
}

// A message box 200 wide holding the word, painted twice: the first paint
// lays the box out, the case times the repaints that follow.
void kivLongWord(benchmark::State &state)
{
    patcherwindow_init();
    const std::string text = R"({"boxes": [{"box": {"kivclass": "message", "id": "obj-1", )"
                             R"("patching_rect": [10, 10, 200, 22], "text": ")" +
                             std::string(400000, 'a') + R"("}}], "lines": []})";
    t_dictionary *d = dictionary_fromjson(text.c_str());
    object *patcher = jpatcher_new_fromdictionary(d);
    object_free(d);
    object *view = make_view(patcher);
    t_rect area = {0, 0, 220, 42};
    jgraphics_surface_destroy(patcherview_probe_image(view, &area));
    for (auto _ : state) {
        t_jsurface *picture = patcherview_probe_image(view, &area);
        benchmark::DoNotOptimize(picture);
        jgraphics_surface_destroy(picture);
    }
    // The box grows to its text's height: what a repaint fills beyond the
    // text itself.
    t_rect r = {0, 0, 0, 0};
    jbox_get_patching_rect(jpatcher_getboxfromid(patcher, gensym("obj-1")), &r);
    state.counters["box_height"] = r.height;
    object_free(view);
    object_free(patcher);
}

void juceLongWord(benchmark::State &state)
{
    const juce::Font font("Arial", 12.0f, juce::Font::plain);
    const juce::String shown(std::string(40, 'a'));
    for (auto _ : state) {
        juce::Image image(juce::Image::ARGB, 220, 42, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        g.setColour(juce::Colours::lightgrey);
        g.fillRoundedRectangle(10, 10, 200, 22, 4);
        g.setColour(juce::Colours::darkgrey);
        g.drawRoundedRectangle(10, 10, 200, 22, 4, 1);
        g.setFont(font);
        g.drawText(shown, juce::Rectangle<float>(14, 13, 192, 16), juce::Justification::topLeft,
                   false);
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
}

constexpr int kCordBoxes = 300;

double cord_box_x(int i) { return 20.0 + (i % 20) * 30; }
double cord_box_y(int i) { return 20.0 + (i / 20) * 40; }

// Cord k runs from outlet (k / boxes) % 8 of box k % boxes to a box further
// on, so that no two are alike.
int cord_to(int k) { return (k / (kCordBoxes * 8) + k % kCordBoxes + 1) % kCordBoxes; }

void kivManyCords(benchmark::State &state)
{
    patcherwindow_init();
    const int cords = (int)state.range(0);
    std::string text = R"({"boxes": [)";
    for (int i = 0; i < kCordBoxes; ++i)
        text += std::string(i ? "," : "") + R"({"box": {"kivclass": "newobj", "id": "obj-)" +
                std::to_string(i) + R"(", "text": "t b b b b b b b b", "patching_rect": [)" +
                std::to_string(cord_box_x(i)) + "," + std::to_string(cord_box_y(i)) + ", 25, 22]}}";
    text += R"(], "lines": [)";
    for (int k = 0; k < cords; ++k)
        text += std::string(k ? "," : "") + R"({"patchline": {"source": ["obj-)" +
                std::to_string(k % kCordBoxes) + R"(", )" + std::to_string((k / kCordBoxes) % 8) +
                R"(], "destination": ["obj-)" + std::to_string(cord_to(k)) + R"(", 0]}})";
    text += "]}";
    t_dictionary *d = dictionary_fromjson(text.c_str());
    object *patcher = jpatcher_new_fromdictionary(d);
    object_free(d);
    object *view = make_view(patcher);
    t_rect area = {0, 0, 640, 640};
    for (auto _ : state) {
        t_jsurface *picture = patcherview_probe_image(view, &area);
        benchmark::DoNotOptimize(picture);
        jgraphics_surface_destroy(picture);
    }
    state.counters["per_cord_ns"] = benchmark::Counter(
        (double)cords, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    object_free(view);
    object_free(patcher);
}

void juceManyCords(benchmark::State &state)
{
    const int cords = (int)state.range(0);
    for (auto _ : state) {
        juce::Image image(juce::Image::ARGB, 640, 640, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        g.setColour(juce::Colours::darkgrey);
        for (int i = 0; i < kCordBoxes; ++i)
            g.drawRect((float)cord_box_x(i), (float)cord_box_y(i), 25.0f, 22.0f, 1.0f);
        for (int k = 0; k < cords; ++k) {
            const int from = k % kCordBoxes, to = cord_to(k), outlet = (k / kCordBoxes) % 8;
            g.drawLine((float)cord_box_x(from) + 2 + outlet * 3, (float)cord_box_y(from) + 22,
                       (float)cord_box_x(to) + 2, (float)cord_box_y(to), 1.0f);
        }
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
    state.counters["per_cord_ns"] = benchmark::Counter(
        (double)cords, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(kivLongWord)->Name("kiv:long_word")->Unit(benchmark::kMicrosecond);
BENCHMARK(juceLongWord)->Name("base:long_word")->Unit(benchmark::kMicrosecond);
BENCHMARK(kivManyCords)
    ->Name("kiv:many_cords")
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(juceManyCords)
    ->Name("base:many_cords")
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(kivFirstPaint)
    ->Name("kiv:first_paint")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(juceFirstPaint)
    ->Name("base:first_paint")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(kivMovedBox)
    ->Name("kiv:moved_box")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(juceMovedBox)
    ->Name("base:moved_box")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
