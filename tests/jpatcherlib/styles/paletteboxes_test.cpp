// The palette boxes without a display: the rectangle bar's rectangles,
// states, hovering, clicks and notifications; what the bar and the striped
// background paint, read back from a view's picture; the click screen's
// hand-over to its listener; the play circle's turn under a scheduler whose
// time the test moves.

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"
#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/obex.h"
#include "kiv/jgraphics.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/atomtext.h"
#include "kiv/jbox.h"
#include "kiv/patcher.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

template <typename F> method as_m(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// The box's mouse method, called as a view calls it.
void mouse(object *box, const char *what, double x, double y, object *view = nullptr,
           long modifiers = 0)
{
    method m = zgetfn(box, S(what));
    ASSERT_NE(m, nullptr) << what;
    reinterpret_cast<void (*)(object *, object *, t_pt, long)>(reinterpret_cast<void (*)(void)>(m))(
        box, view, t_pt{x, y}, modifiers);
}

// Hears boxes: each notification but attribute changes as a line, with the
// id symbol of "rectbar_modified".
struct Listener {
    object ob;
};
std::vector<std::string> g_heard;

long listener_notify(Listener *, symbol *, symbol *msg, void *, void *data)
{
    if (msg == S("attr_modified"))
        return 0;
    std::string line = msg->name;
    if (msg == S("rectbar_modified"))
        line += std::string(" ") + ((symbol *)data)->name;
    g_heard.push_back(line);
    return 0;
}

// Handed a click screen's clicks.
void listener_click(Listener *, object *screen, object *view, long modifiers, double x, double y)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s %s %p %ld %g %g", "click", object_classname(screen)->name,
                  (void *)view, modifiers, x, y);
    g_heard.push_back(line);
}
void listener_release(Listener *, object *, object *, long modifiers, double x, double y)
{
    char line[64];
    std::snprintf(line, sizeof line, "release %ld %g %g", modifiers, x, y);
    g_heard.push_back(line);
}

// A state supplier: rectangle i shows state (bar id + i) % 8.
void *supplier_getstate(Listener *, long id, long i) { return (void *)(intptr_t)((id + i) % 8); }

object *new_listener()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("paletteboxtest.listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, as_m(listener_notify), "notify", ATOM_CANT, 0);
        class_addmethod(k, as_m(listener_click), "clickscreen_mousedown", ATOM_CANT, 0);
        class_addmethod(k, as_m(listener_release), "clickscreen_mouseup", ATOM_CANT, 0);
        class_addmethod(k, as_m(supplier_getstate), "getstate", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

void send(object *box, const char *message, const std::string &args)
{
    long argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(atom_setparse(&argc, &argv, args.c_str()), 0);
    object_method_typed(box, S(message), argc, argv, nullptr);
    sysmem_freeptr(argv);
}

long state(object *bar, const char *id)
{
    long s = -99;
    object_method(bar, S("getvalue"), S(id), &s);
    return s;
}

class PaletteBoxes : public kivtest::OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        g_heard.clear();
        listener = new_listener();
    }
    void TearDown() override
    {
        for (object *b : heard)
            object_detach_byptr(listener, b);
        if (view)
            object_free(view);
        OnePatcherTest::TearDown();
        object_free(listener);
    }
    object *make(const char *text)
    {
        object *b = newobject_sprintf(patcher, "%s", text);
        if (b) {
            object_attach_byptr_register(listener, b, S("nobox"));
            heard.push_back(b);
        }
        return b;
    }
    // The patcher's picture as a view paints it.
    t_jrgba pixel(double x, double y)
    {
        if (!view) {
            patcherwindow_init();
            view = kivtest::new_headless_view(patcher);
        }
        // Redraws are queued: the queue runs before the picture is taken.
        for (int i = 0; i < 3; ++i)
            sched_dequeue();
        t_jrgba c{-1, -1, -1, -1};
        t_rect area = {0, 0, 200, 120};
        t_jsurface *shown = view ? patcherview_probe_image(view, &area) : nullptr;
        if (shown)
            jgraphics_image_surface_get_pixel(shown, (int)x, (int)y, &c);
        jgraphics_surface_destroy(shown);
        return c;
    }
    object *listener = nullptr;
    object *view = nullptr;
    std::vector<object *> heard;
};

std::string rgb(const t_jrgba &c)
{
    char t[32];
    std::snprintf(t, sizeof t, "%.1f %.1f %.1f", c.red, c.green, c.blue);
    return t;
}

TEST_F(PaletteBoxes, RectbarTakesFortyNineRectanglesAndStillUpdatesThem)
{
    object *bar = make("@kivclass rectbar @patching_rect 10 10 600 12");
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 50; ++i)
        send(bar, "addrect",
             "r" + std::to_string(i) + " " + std::to_string(i * 10) + " " +
                 std::to_string(i * 10 + 8) + " 1");
    EXPECT_EQ(state(bar, "r48"), 1);
    EXPECT_EQ(state(bar, "r49"), 0) << "the fiftieth is not taken";
    send(bar, "set", "r49 1");
    EXPECT_EQ(state(bar, "r49"), 0);
    send(bar, "addrect", "r3 30 38 2");
    EXPECT_EQ(state(bar, "r3"), 2) << "an existing one is still updated";
    // The fiftieth rectangle's place is not hovered: there is none.
    mouse(bar, "mousemove", 494, 2);
    EXPECT_EQ(object_attr_getlong(bar, S("mouseover")), -1);
    mouse(bar, "mousemove", 484, 2);
    EXPECT_EQ(object_attr_getlong(bar, S("mouseover")), 48);
    send(bar, "clear", "");
    EXPECT_EQ(state(bar, "r3"), 0);
    EXPECT_EQ(object_attr_getlong(bar, S("mouseover")), -1);
}

TEST_F(PaletteBoxes, RectbarStatesFollowAddrectAndSet)
{
    object *bar = make("@kivclass rectbar");
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char *message, *args;
        long expected;
    } cases[] = {
        {"addrect", "a 0 10 3", 3}, {"addrect", "a 0 12 -1", 3},  // -1 keeps the state
        {"addrect", "a 0 12", 0},                                 // absent: 0
        {"set", "a 5", 5},          {"set", "b 5", 5},            // another id: nothing
        {"addrect", "a 0 12 1", 1},
    };
    for (const Case &c : cases) {
        send(bar, c.message, c.args);
        EXPECT_EQ(state(bar, "a"), c.expected) << c.message << " " << c.args;
    }
    EXPECT_EQ(state(bar, "b"), 0) << "an id not present reads 0";
}

TEST_F(PaletteBoxes, RectbarAttributesTakeTheirDefaults)
{
    object *bar = make("@kivclass rectbar");
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char *name;
        long expected;
    } cases[] = {{"expand", 1},      {"toggle", 1},     {"playbutton", 0}, {"normalheight", 5},
                 {"showcaption", 1}, {"mouseover", -1}, {"id", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(object_attr_getlong(bar, S(c.name)), c.expected) << c.name;
    t_rect r{};
    jbox_get_patching_rect(bar, &r);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 6);
    object *numbered = make("@kivclass rectbar @id 7");
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(object_attr_getlong(numbered, S("id")), 7);
}

// The bar's number is called "id" like the box's own id: a document's box
// id is neither taken for the number nor lost.
TEST(PaletteBoxesDocument, ARectbarKeepsItsBoxIdAndSavesItBack)
{
    kivtest::ConsoleCapture console;
    object *p = kivtest::load_document(R"({"patcher": {"rect": [0.0, 0.0, 200.0, 100.0],
      "boxes": [{"box": {"kivclass": "rectbar", "id": "obj-4",
                         "patching_rect": [10.0, 10.0, 100.0, 6.0]}}], "lines": []}})");
    ASSERT_NE(p, nullptr);
    object *bar = jpatcher_get_firstobject(p);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(jbox_get_id(bar), S("obj-4"));
    EXPECT_EQ(object_attr_getlong(bar, S("id")), 0);
    std::string saved;
    for (char ch : kivtest::write_document(p))
        if (ch != ' ' && ch != '\n' && ch != '\t')
            saved += ch;
    EXPECT_NE(saved.find(R"("id":"obj-4")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"("patching_rect":[10.0,10.0,100.0,6.0])"), std::string::npos) << saved;
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
    object_free(p);
}

// With "expand" on, only the thin bar picks a rectangle; a rectangle
// already hovered stays hovered over the grown height.
TEST_F(PaletteBoxes, RectbarHoversFromTheThinBarOnly)
{
    object *bar = make("@kivclass rectbar @patching_rect 10 10 100 20");
    ASSERT_NE(bar, nullptr);
    send(bar, "addrect", "a 10 30");
    send(bar, "addrect", "b 40 60");
    struct Case {
        double x, y;
        long expected;
        bool tracked;
    } cases[] = {
        {20, 15, -1, false},                      // below the bar: not picked
        {20, 5, 0, true},    {20, 15, 0, false},  // once hovered it stays
        {50, 15, -1, true},                       // another one below the bar: the hover ends
        {50, 4, 1, true},    {10, 4, -1, true},   // the edges belong to none
        {75, 3, -1, false},
    };
    for (const Case &c : cases) {
        g_heard.clear();
        mouse(bar, "mousemove", c.x, c.y);
        EXPECT_EQ(object_attr_getlong(bar, S("mouseover")), c.expected) << c.x << "," << c.y;
        EXPECT_EQ(g_heard.size(), c.tracked ? 1u : 0u) << c.x << "," << c.y;
    }
    object_attr_setlong(bar, S("expand"), 0);
    mouse(bar, "mousemove", 20, 15);
    EXPECT_EQ(object_attr_getlong(bar, S("mouseover")), 0) << "without expand, the full height";
    g_heard.clear();
    mouse(bar, "mouseleave", 0, 0);
    EXPECT_EQ(object_attr_getlong(bar, S("mouseover")), -1);
    EXPECT_EQ(g_heard, std::vector<std::string>{"rectbar_track"});
    g_heard.clear();
    mouse(bar, "mouseleave", 0, 0);
    EXPECT_TRUE(g_heard.empty()) << "nothing hovered: nothing to tell";
}

TEST_F(PaletteBoxes, RectbarClicksFlipTheStateOnlyWhenToggling)
{
    object *bar = make("@kivclass rectbar @patching_rect 10 10 100 20");
    ASSERT_NE(bar, nullptr);
    send(bar, "addrect", "a 10 30");
    mouse(bar, "mousedown", 20, 3);
    mouse(bar, "mouseup", 20, 3);
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"rectbar_track", "rectbar_click", "rectbar_modified a"}));
    EXPECT_EQ(state(bar, "a"), 1);
    g_heard.clear();
    mouse(bar, "mousedown", 20, 3);
    mouse(bar, "mouseup", 20, 3);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"rectbar_click", "rectbar_modified a"}));
    EXPECT_EQ(state(bar, "a"), 0);

    object_attr_setlong(bar, S("toggle"), 0);
    g_heard.clear();
    mouse(bar, "mousedown", 20, 3);
    mouse(bar, "mouseup", 20, 3);
    EXPECT_EQ(g_heard, std::vector<std::string>{"rectbar_click"});
    EXPECT_EQ(state(bar, "a"), 0);
    // A release off every rectangle is no click.
    g_heard.clear();
    mouse(bar, "mousedown", 20, 3);
    mouse(bar, "mouseup", 80, 3);
    EXPECT_TRUE(g_heard.empty());
}

// Background over the bar's height, a set rectangle in its state's colour,
// the hovered one brightened over the box's full height with the play
// triangle, and a state supplier's answer in place of the state byte.
TEST_F(PaletteBoxes, RectbarPaintsItsStatesAndTheHoveredRectangle)
{
    object *bar = make("@kivclass rectbar @patching_rect 10 10 120 20 @bgcolor 0 0 1 1 "
                       "@color 1 0 0 1 @color2 0 1 0 1 @playcolor 1 1 1 1 @playbutton 1");
    ASSERT_NE(bar, nullptr);
    send(bar, "addrect", "a 10 30 1");
    send(bar, "addrect", "b 40 60 2");
    send(bar, "addrect", "c 70 110 0");
    EXPECT_EQ(rgb(pixel(15, 12)), "0.0 0.0 1.0") << "background";
    EXPECT_EQ(rgb(pixel(25, 12)), "1.0 0.0 0.0") << "state 1";
    EXPECT_EQ(rgb(pixel(55, 12)), "0.0 1.0 0.0") << "state 2";
    EXPECT_NE(rgb(pixel(25, 20)), "1.0 0.0 0.0") << "below the bar: the canvas";
    mouse(bar, "mousemove", 90, 2);
    const t_jrgba top = pixel(83, 12), low = pixel(83, 27), tip = pixel(98, 20);
    EXPECT_EQ(rgb(top), "0.2 0.2 1.0") << "state 0 brightened";
    EXPECT_EQ(rgb(top), rgb(low)) << "the full height";
    EXPECT_EQ(rgb(tip), "1.0 1.0 1.0") << "the play triangle";
    EXPECT_EQ(rgb(pixel(112, 20)), rgb(low)) << "right of the triangle";

    send(bar, "set", "a 200");
    EXPECT_EQ(rgb(pixel(25, 12)), "0.0 0.0 1.0") << "a state past the colours shows as 0";
    send(bar, "set", "a 1");

    object *supplier = new_listener();
    object_attr_setobj(bar, S("statesupplier"), supplier);
    object_attr_setlong(bar, S("id"), 2);
    send(bar, "set", "a 1");  // redraws
    EXPECT_EQ(rgb(pixel(25, 12)), "0.0 1.0 0.0") << "the supplier says 2 for the first";
    object_attr_setobj(bar, S("statesupplier"), nullptr);
    object_free(supplier);
}

TEST_F(PaletteBoxes, RectbarGradientRunsFromBrightenedToPlainDownTheBar)
{
    object *bar = make("@kivclass rectbar @patching_rect 10 10 100 20 @normalheight 10 "
                       "@bgcolor 0.2 0.2 0.2 1 @gradient 0.5");
    ASSERT_NE(bar, nullptr);
    const t_jrgba top = pixel(50, 10), bottom = pixel(50, 19);
    EXPECT_GT(top.red, bottom.red + 0.1) << rgb(top) << " / " << rgb(bottom);
    EXPECT_NEAR(bottom.red, 0.2, 0.06);
}

// Stripes every three thicknesses running down to the left, the highlight
// outlined, and a thickness of 0 paints no stripes and ends.
TEST_F(PaletteBoxes, StripeyPaintsStripesAndItsHighlight)
{
    object *s = make("@kivclass stripey @patching_rect 0 0 120 60 @bgcolor 0 0 0 1 @color 1 1 1 1 "
                     "@hilitecolor 1 0 0 1 @thickness 4");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(object_attr_getfloat(s, S("hilitethickness")), 3);
    // The stripe from (24, 0) passes (14, 10); half way to the next, dark.
    EXPECT_EQ(rgb(pixel(14, 10)), "1.0 1.0 1.0");
    EXPECT_EQ(rgb(pixel(20, 10)), "0.0 0.0 0.0");
    EXPECT_EQ(rgb(pixel(54, 30)), "1.0 1.0 1.0") << "the stripe from (84, 0)";
    EXPECT_EQ(rgb(pixel(80, 40)), "0.0 0.0 0.0") << "no stripe starts at 120";
    send(s, "hiliterect", "30 20 40 20");
    EXPECT_EQ(rgb(pixel(50, 20)), "1.0 0.0 0.0");
    EXPECT_EQ(rgb(pixel(30, 30)), "1.0 0.0 0.0");
    object_attr_setfloat(s, S("thickness"), 0);
    EXPECT_EQ(rgb(pixel(14, 10)), "0.0 0.0 0.0");
}

TEST_F(PaletteBoxes, ClickscreenHandsItsClicksToTheListener)
{
    object *cs = make("@kivclass clickscreen @patching_rect 0 0 50 50");
    ASSERT_NE(cs, nullptr);
    mouse(cs, "mousedown", 5, 6);
    EXPECT_TRUE(g_heard.empty()) << "no listener: ignored";
    object_attr_setobj(cs, S("listener"), listener);
    object *fake_view = listener;
    mouse(cs, "mousedown", 5, 6, fake_view, 2);
    mouse(cs, "mouseup", 7.5, 8, fake_view, 0);
    char down[128];
    std::snprintf(down, sizeof down, "click clickscreen %p 2 5 6", (void *)fake_view);
    EXPECT_EQ(g_heard, (std::vector<std::string>{down, "release 0 7.5 8"}));
    EXPECT_EQ(rgb(pixel(25, 25)), rgb(pixel(150, 100))) << "it draws nothing";
}

// The play circle under a scheduler of the test's own: pixels of its ring
// show the progress (ink over the grey ring from the top, clockwise) and its
// icon whether it plays.
class PlayCircle : public PaletteBoxes
{
protected:
    void SetUp() override
    {
        PaletteBoxes::SetUp();
        sched = scheduler_new();
        scheduler_uselogicaltime(sched);
        scheduler_settime(sched, 0);
        object_obex_store(patcher, S("#S"), (object *)sched);
        circle = make("@kivclass playcircle @patching_rect 0 0 60 60");
        ASSERT_NE(circle, nullptr);
        pixel(0, 0);  // the view, which makes the circle's component
    }
    void TearDown() override
    {
        PaletteBoxes::TearDown();
        object_free(sched);
    }
    // Moves the scheduler on in steps shorter than a tick, each followed by
    // the main queue, as the scheduler and the main thread take turns.
    void advance(double ms)
    {
        for (const double end = now + ms; now < end;) {
            now += 50;
            scheduler_run(sched, now);
            sched_dequeue();
        }
    }
    // Ink at the left (nine o'clock) and lower left of the ring: the turn
    // has passed three quarters / seven eighths.
    bool ink(double x, double y) { return pixel(x, y).red < 0.5; }
    bool playing() { return ink(23, 30) && !ink(30, 30); }  // bars, the gap between them
    bool showsPlay() { return ink(30, 30); }                // the triangle's middle
    t_scheduler *sched = nullptr;
    object *circle = nullptr;
    double now = 0;
};

TEST_F(PlayCircle, ATurnTakesFifteenSecondsAndEndsStoppedAtExactlyFull)
{
    ASSERT_TRUE(showsPlay());
    object_method(circle, S("int"), (void *)1);
    EXPECT_TRUE(playing());
    advance(7500);  // half a turn
    EXPECT_TRUE(ink(58, 30)) << "right side passed";
    EXPECT_FALSE(ink(2, 30)) << "left side not yet";
    advance(7400);  // 149 steps
    EXPECT_TRUE(playing());
    advance(100);  // the 150th step ends the turn
    EXPECT_TRUE(ink(2, 30));
    EXPECT_TRUE(ink(20, 3));
    EXPECT_TRUE(showsPlay()) << "stopped";
    advance(5000);
    EXPECT_TRUE(showsPlay()) << "no step past the full turn";
    // Started again after a full turn: from 0.
    object_method(circle, S("int"), (void *)1);
    advance(1000);
    EXPECT_TRUE(playing());
    EXPECT_FALSE(ink(2, 30));
    EXPECT_FALSE(ink(58, 30));
}

TEST_F(PlayCircle, StoppingKeepsTheProgressAndStartingContinuesIt)
{
    object_method(circle, S("int"), (void *)1);
    advance(7500);
    object_method(circle, S("int"), (void *)0);
    EXPECT_TRUE(showsPlay());
    advance(5000);
    EXPECT_FALSE(ink(2, 30)) << "stopped at half a turn";
    EXPECT_TRUE(ink(58, 30));
    object_method(circle, S("int"), (void *)1);
    object_method(circle, S("int"), (void *)1);  // while playing: goes on
    advance(4500);
    EXPECT_TRUE(ink(2, 30)) << "four fifths";
    EXPECT_FALSE(ink(20, 3));
    advance(3000);
    EXPECT_TRUE(ink(20, 3));
    EXPECT_TRUE(showsPlay());
}

}  // namespace
