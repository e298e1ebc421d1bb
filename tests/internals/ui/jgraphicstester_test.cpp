// The drawing tester box painted into an offscreen image through a stand-in
// view: pixels of a few snippets, the snippet choice, patterns and their
// colour stops, autoscale, and "read". The sheet of every snippet is written
// to jgraphicstester_sheet.png beside this file when KIV_TESTER_SHEET_PNG is
// set.

#include "internals/ctl_harness.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/attr.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kiv/patcherwindow.h"

namespace {

using ctltest::send;

// A view that paints into whatever context the test gives it.
struct View {
    // Stays the first member: object_alloc's result is cast to View, and the same address goes
    // back to object_free as an object.
    object ob;
    long presentation;
    // Borrowed: Tester::paint sets it for one paint message, then destroys the context itself and
    // puts null back.
    t_jgraphics *g;
};

t_jgraphics *view_get_jgraphics(View *v) { return v->g; }

// The class is built and registered on the first call only; the static local hands the same
// pointer to every later Tester.
kivclass *view_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("jgraphicstester_test_view", nullptr, nullptr, sizeof(View), nullptr, 0);
        class_addattr(k, (object *)attr_offset_new("presentation", gensym("long"), 0, nullptr,
                                                   nullptr, offsetof(View, presentation)));
        class_addmethod(k, kivtest::as_method(view_get_jgraphics), "get_jgraphics", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Rgb {
    int r, g, b, a;
};

// Owns the patcher and the view. The box is made inside the patcher, so the destructor has no
// separate free for it. Members initialize in declaration order, which is why the box waits for
// the constructor body, where the patcher already exists.
struct Tester {
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object *box;
    View *view = (View *)object_alloc(view_class());
    explicit Tester(int w = 128, int h = 128)
    {
        box = kivtest::make_box(patcher, R"({"box": {"kivclass": "jgraphics_tester",)"
                                         R"( "patching_rect": [0, 0, )" +
                                             std::to_string(w) + ", " + std::to_string(h) + "]}}");
    }
    ~Tester()
    {
        object_free(&view->ob);
        object_free(patcher);
    }
    // A fresh transparent surface of the box's size with the box painted on it.
    t_jsurface *paint(int w = 128, int h = 128)
    {
        // The caller owns the returned surface and must destroy it. The w and h given here size
        // only the surface, not the box, so they have to repeat the constructor's numbers when
        // those aren't the default 128.
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
        view->g = jgraphics_create(s);
        object_method(box, gensym("paint"), view);
        // The context goes before the surface is handed out, so callers read pixels with no
        // drawing still open on it.
        jgraphics_destroy(view->g);
        view->g = nullptr;
        return s;
    }
    // Paints anew on every call, so a reading reflects the messages sent just before it and
    // nothing left from an earlier picture.
    Rgb pixel(int x, int y, int w = 128, int h = 128)
    {
        t_jsurface *s = paint(w, h);
        const Rgb p = at(s, x, y);
        jgraphics_surface_destroy(s);
        return p;
    }
    static Rgb at(t_jsurface *s, int x, int y)
    {
        t_jrgba c{};
        jgraphics_image_surface_get_pixel(s, x, y, &c);
        // Channels go from 0..1 to 0..255, rounded to nearest: 0.8 becomes 204, and 0.1, which is
        // 25.5, becomes 26 give or take float error.
        return {(int)std::lround(c.red * 255), (int)std::lround(c.green * 255),
                (int)std::lround(c.blue * 255), (int)std::lround(c.alpha * 255)};
    }
};

::testing::AssertionResult near(Rgb got, Rgb want, int slack = 6)
{
    // Every channel must lie within the slack, bounds included. Alpha counts too, so opaque black
    // never passes for a clear pixel.
    const bool ok = std::abs(got.r - want.r) <= slack && std::abs(got.g - want.g) <= slack &&
                    std::abs(got.b - want.b) <= slack && std::abs(got.a - want.a) <= slack;
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << got.r << "," << got.g << "," << got.b << "," << got.a << " want " << want.r
           << "," << want.g << "," << want.b << "," << want.a;
}

const Rgb kClear{0, 0, 0, 0};

TEST(JgraphicsTester, SnippetsDrawWhatTheyShow)
{
    // Wanted values follow from the blending. Green at half alpha over opaque red leaves about
    // half of each, 127.5 rounded to 128, with alpha still full. Under even-odd, a point inside
    // both squares counts as crossed twice and stays empty.
    struct Case {
        int snippet, x, y;
        Rgb want;
        const char *what;
    } cases[] = {
        {0, 64, 30, {0, 0, 0, 255}, "the outline's right edge at the centre"},
        {0, 32, 32, kClear, "inside the outline"},
        {3, 64, 64, {128, 128, 255, 255}, "the filled curved rectangle"},
        {3, 4, 4, kClear, "outside it"},
        {17, 2, 2, {255, 255, 255, 255}, "the clock's white background"},
        {18, 4, 4, {255, 0, 0, 255}, "red around the group"},
        {18, 64, 64, {128, 128, 0, 255}, "the green square at half alpha over red"},
        {19, 64, 64, {128, 128, 0, 255}, "the same through an offscreen surface"},
        {20, 10, 10, {51, 204, 0, 255}, "the first square"},
        {20, 120, 120, {51, 204, 0, 255}, "the second square"},
        {20, 64, 64, kClear, "their overlap, empty under even-odd"},
        {23, 64, 64, {26, 26, 255, 255}, "the pixel-filled surface"},
        {29, 32, 32, {255, 0, 0, 255}, "the red oval at half scale"},
        {29, 32, 5, {0, 204, 0, 255}, "the green ellipse's top at half scale"},
        {29, 100, 100, {255, 0, 0, 255}, "the red oval, in device space, ignores the scale"},
        {7, 3, 3, {255, 255, 255, 255}, "the gradient's white top"},
        {7, 3, 124, {8, 8, 8, 255}, "its dark bottom"},
        {7, 64, 51, {255, 255, 255, 255}, "white inside the radial gradient's start circle"},
    };
    Tester t;
    ASSERT_NE(t.box, nullptr);
    for (const Case &c : cases) {
        // One box serves all cases; each number replaces the previous snippet before the pixel is
        // painted and read.
        send(t.box, "int " + std::to_string(c.snippet));
        EXPECT_TRUE(near(t.pixel(c.x, c.y), c.want)) << c.snippet << ": " << c.what;
    }
}

TEST(JgraphicsTester, OnlyKnownSnippetNumbersChangeTheSnippet)
{
    Tester t;
    send(t.box, "int 23");
    const Rgb blue = t.pixel(64, 64);
    // The sheet test below draws numbers 0 to 29, so 30 is the first past the end and -1 the first
    // below the start.
    for (const char *keep : {"int 30", "int -1", "int 1000"}) {
        send(t.box, keep);
        EXPECT_TRUE(near(t.pixel(64, 64), blue)) << keep;
    }
    // Names behave differently from numbers here: an unknown name leaves the box empty instead of
    // keeping the old snippet.
    send(t.box, "paintmeth something");
    EXPECT_TRUE(near(t.pixel(64, 64), kClear));
    send(t.box, "paintmeth rectangle");
    EXPECT_TRUE(near(t.pixel(64, 30), {0, 0, 0, 255}));

    // A box made without a rectangle is 128 square; "size" resizes it.
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object *plain = kivtest::make_box(patcher, R"({"box": {"kivclass": "jgraphics_tester"}})");
    ASSERT_NE(plain, nullptr);
    t_rect r{};
    jbox_get_patching_rect(plain, &r);
    EXPECT_EQ(r.width, 128);
    EXPECT_EQ(r.height, 128);
    send(plain, "size 40 30");
    jbox_get_patching_rect(plain, &r);
    EXPECT_EQ(r.width, 40);
    EXPECT_EQ(r.height, 30);
    object_free(patcher);
}

TEST(JgraphicsTester, AGradientNeedsTwoStopsAndASolidPatternFillsTheBox)
{
    Tester t;
    // With no snippet drawn, whatever colour shows up comes from the pattern alone.
    send(t.box, "paintmeth none");
    // The gradient line runs from 0,0 to 0,128, straight down the box. Each stop below gives its
    // offset first, then red, green, blue and alpha.
    send(t.box, "setpattern linear 0 0 0 128");
    send(t.box, "addcolorstop 0 1 0 0 1");
    EXPECT_TRUE(near(t.pixel(64, 2), kClear)) << "one stop paints no pattern";
    send(t.box, "addcolorstop 1 0 0 1");
    EXPECT_TRUE(near(t.pixel(64, 0), {255, 0, 0, 255}, 8)) << "the second stop shows it";
    // The middle of row 127 lies at 127.5 / 128, about 99.6% of the way, so a trace of red
    // remains; the wider slack of 8 allows for it.
    EXPECT_TRUE(near(t.pixel(64, 127), {0, 0, 255, 255}, 8));
    send(t.box, "clearcolorstops");
    EXPECT_TRUE(near(t.pixel(64, 64), kClear));

    send(t.box, "setpattern 0 1");
    EXPECT_TRUE(near(t.pixel(5, 120), {0, 255, 0, 255})) << "missing blue 0, alpha 1";
    // No image has been given, so nothing is painted, and the solid green from the step before
    // must be gone as well.
    send(t.box, "setpattern image");
    EXPECT_TRUE(near(t.pixel(5, 120), kClear));
}

TEST(JgraphicsTester, AutoscaleMakesUnitSnippetsFillAnyBox)
{
    // The curved rectangle spans 0.1 .. 0.9 of the box either way; under
    // autoscale it is drawn in unit space with the box scale in the matrix.
    for (long autoscale : {0L, 1L}) {
        // On 200 x 60 the shape covers x from 20 to 180 and y from 6 to 54. So x = 30 falls
        // inside, while 10 and 190 fall just outside the left and right edges.
        Tester t(200, 60);
        send(t.box, "int 3");
        send(t.box, "autoscale " + std::to_string(autoscale));
        t_jsurface *s = t.paint(200, 60);
        EXPECT_TRUE(near(Tester::at(s, 100, 30), {128, 128, 255, 255})) << autoscale;
        EXPECT_TRUE(near(Tester::at(s, 30, 30), {128, 128, 255, 255})) << autoscale;
        EXPECT_TRUE(near(Tester::at(s, 10, 30), kClear)) << autoscale;
        EXPECT_TRUE(near(Tester::at(s, 190, 30), kClear)) << autoscale;
        jgraphics_surface_destroy(s);
    }
    // The user's matrix moves the drawing.
    Tester t;
    send(t.box, "int 23");
    // Shifted 64 to the right, the fill no longer reaches x = 32 but still covers x = 100.
    send(t.box, "translate 64 0");
    EXPECT_TRUE(near(t.pixel(32, 64), kClear));
    EXPECT_TRUE(near(t.pixel(100, 64), {26, 26, 255, 255}));
    send(t.box, "identity");
    EXPECT_TRUE(near(t.pixel(32, 64), {26, 26, 255, 255}));
}

TEST(JgraphicsTester, ReadLoadsAnSvgLaterAndAMissingFileChangesNothing)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("kiv_tester_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The upper-case extension is deliberate input: the reader has to recognize the type whatever
    // its case.
    const fs::path svg = dir / "Disc.SVG";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before "read" looks for it.
    std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)"
                          R"(<rect width="20" height="20" fill="#ff0000"/></svg>)";
    Tester t;
    send(t.box, "int 23");
    send(t.box, "read " + (dir / "nosuchfile.png").string());
    // Reading is deferred, so the queue must run before the check; otherwise the snippet would
    // still be there whether or not the failed read had disturbed it.
    sched_dequeue();
    EXPECT_TRUE(near(t.pixel(64, 64), {26, 26, 255, 255})) << "the snippet stays";

    send(t.box, "read " + svg.string());
    EXPECT_TRUE(near(t.pixel(64, 64), {26, 26, 255, 255})) << "read waits for the queue";
    sched_dequeue();
    // Square tiles of the box's height: the first fills the box.
    EXPECT_TRUE(near(t.pixel(64, 64), {255, 0, 0, 255}));
    fs::remove_all(dir);
}

// In a patcher view the box paints at its place, translated to its corner.
TEST(JgraphicsTester, PaintsInAPatcherView)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(
        R"({"patcher": {"rect": [0.0, 0.0, 200.0, 200.0], "locked": 1, "boxes": [)"
        R"({"box": {"kivclass": "jgraphics_tester", "id": "obj-1",)"
        R"( "patching_rect": [40.0, 30.0, 64.0, 64.0]}}]}})");
    ASSERT_NE(patcher, nullptr);
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym(""));
    object *view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a);
    ASSERT_NE(view, nullptr);
    send(jpatcher_getboxfromid(patcher, gensym("obj-1")), "int 29");
    t_rect area = {0, 0, 200, 200};
    t_jsurface *shot = (t_jsurface *)object_method(view, gensym("getimage"), &area);
    ASSERT_NE(shot, nullptr);
    // The red oval lies in device space: its centre is the box's centre.
    EXPECT_TRUE(near(Tester::at(shot, 72, 62), {255, 0, 0, 255}));
    // The box ends at 104,94, so this point checks that the oval doesn't spill over the patcher.
    EXPECT_FALSE(near(Tester::at(shot, 150, 150), {255, 0, 0, 255}));
    jgraphics_surface_destroy(shot);
    // The view was opened on the patcher, so it is freed while the patcher still exists.
    object_free(view);
    object_free(patcher);
}

// Every snippet in a sheet of 96-pixel cells, for the eye.
TEST(JgraphicsTester, SheetOfAllSnippets)
{
    const char *out = std::getenv("KIV_TESTER_SHEET_PNG");
    if (!out)
        GTEST_SKIP() << "set KIV_TESTER_SHEET_PNG to write the sheet";
    // Six columns by five rows give 30 cells, one for each snippet from 0 to 29, on a sheet of 576
    // x 480.
    constexpr int kCell = 96, kCols = 6, kRows = 5;
    Tester t(kCell, kCell);
    t_jsurface *sheet =
        jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kCell * kCols, kCell * kRows);
    t_jgraphics *g = jgraphics_create(sheet);
    // Cells are painted on transparent surfaces; the white ground keeps dark outlines visible in
    // the written picture.
    jgraphics_set_source_rgb(g, 1, 1, 1);
    jgraphics_paint(g);
    for (int i = 0; i < kCols * kRows; ++i) {
        send(t.box, "int " + std::to_string(i));
        t_jsurface *cell = t.paint(kCell, kCell);
        // Cells fill row by row. Number 8 gives column 2 and row 1, so its corner is at 192,96.
        const double x = (i % kCols) * kCell, y = (i / kCols) * kCell;
        jgraphics_image_surface_draw(g, cell, t_rect{0, 0, kCell, kCell},
                                     t_rect{x, y, kCell, kCell});
        jgraphics_set_source_rgb(g, 0.8, 0.8, 0.8);
        jgraphics_set_line_width(g, 1);
        // The half-pixel offset centres the one-pixel line on pixel middles, so the frame stays
        // sharp and inside its own cell.
        jgraphics_rectangle(g, x + 0.5, y + 0.5, kCell - 1, kCell - 1);
        jgraphics_stroke(g);
        jgraphics_surface_destroy(cell);
    }
    jgraphics_destroy(g);
    // A variable that is set but empty selects the default path; any other value is taken as the
    // file to write.
    const std::string file =
        *out ? out : KIV_TEST_DATA "/../internals/ui/jgraphicstester_sheet.png";
    EXPECT_EQ(jgraphics_image_surface_writepng(sheet, file.c_str(), 0, 72), 0);
    jgraphics_surface_destroy(sheet);
}

}  // namespace
