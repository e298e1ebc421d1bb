// The range bar box: ranges set by "list" and "set" held in order and inside
// the bar's steps, the two ends handed to and from the parameter layer,
// dragging in a view moving the nearer end and telling attached clients,
// its attributes read back unchanged, and the band painted over the steps
// it covers. The picture is written to rslider_patcher.png beside this file
// when KIV_RSLIDER_PNG is set.

#include "internals/ctl_harness.h"
#include "internals/ui/one_box.h"
#include "internals/ui/heard.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/atom.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "kiv/patcherwindow.h"

namespace {

using ctltest::Capture;
using ctltest::send;

std::string one_bar(const std::string &attrs, const char *rect = "[10.0, 10.0, 132.0, 20.0]")
{
    return uitest::one_box("rslider", attrs, rect);
}

using uitest::Loaded;

using uitest::value_of;

TEST(Rslider, HoldsRangesInOrderInsideItsSteps)
{
    const struct {
        const char *attrs;
        std::vector<const char *> in;
        std::vector<std::string> out;
        std::vector<long> held;
    } cases[] = {
        {"", {"10 20"}, {"list 10 20"}, {10, 20}},
        {"", {"90 30"}, {"list 30 90"}, {30, 90}},                // given the wrong way round
        {"", {"-5 500"}, {"list 0 127"}, {0, 127}},               // outside the steps
        {"", {"4.8 7.2"}, {"list 4 7"}, {4, 7}},                  // whole steps
        {"", {"set 3 9", ""}, {"list 3 9"}, {3, 9}},              // set sends nothing itself
        {"", {"list 12"}, {"list 12 12"}, {12, 12}},              // one number: both ends
        {"", {"20 30", "list foo 3"}, {"list 20 30"}, {20, 30}},  // refused, kept
        {R"("size": 200, "min": 0)", {"150 199"}, {"list 150 199"}, {150, 199}},
        {R"("size": 10, "min": 50)", {"0 55", "size 3"}, {"list 50 55"}, {50, 52}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.front());
        Loaded l(one_bar(c.attrs));
        ASSERT_NE(l.box, nullptr);
        Capture cap;
        cap.watch(l.box);
        for (const char *m : c.in)
            send(l.box, m);
        EXPECT_EQ(cap.take(), c.out);
        EXPECT_EQ(value_of(jbox_get_object(l.box)), c.held);
    }
}

// A range handed back by the parameter layer goes out once; its own value
// coming back is not sent again.
TEST(Rslider, AnswersTheParameterLayerWithoutSendingTwice)
{
    Loaded l(one_bar(""));
    ASSERT_NE(l.box, nullptr);
    object *x = jbox_get_object(l.box);
    Capture cap;
    cap.watch(l.box);
    atom v[2];
    atom_setlong(v, 40);
    atom_setfloat(v + 1, 60.5);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(object_setvalueof(x, 2, v), 0);
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"list 40 60"}));
    EXPECT_EQ(value_of(x), (std::vector<long>{40, 60}));
    EXPECT_NE((long)(intptr_t)object_method(x, gensym("setvalueof"), (void *)0, nullptr), 0);
}

// The end nearer the pointer follows it; each change is sent and told to
// the attached clients, a drag that changes nothing is neither.
TEST(Rslider, DraggingMovesTheNearerEndAndTellsClients)
{
    using MouseFn = long (*)(object *, object *, t_pt, long);
    const struct {
        const char *rect;
        std::vector<t_pt> gesture;  // down, then drags
        std::vector<std::string> out;
        std::vector<long> held;
    } drags[] = {
        // 132 wide: 128 steps over 128 pixels from x = 2.
        {"[10.0, 10.0, 132.0, 20.0]", {{12, 10}, {7, 10}}, {"list 10 50", "list 5 50"}, {5, 50}},
        {"[10.0, 10.0, 132.0, 20.0]", {{100, 10}, {100, 10}}, {"list 20 97"}, {20, 97}},
        // Dragged past the other end, the ends trade places.
        {"[10.0, 10.0, 132.0, 20.0]", {{25, 10}, {80, 10}}, {"list 23 50", "list 50 77"}, {50, 77}},
        // Vertical: the bottom is the lowest step.
        {"[10.0, 10.0, 20.0, 132.0]",
         {{10, 130}, {10, -30}},
         {"list 0 50", "list 50 127"},
         {50, 127}},
    };
    for (const auto &d : drags) {
        SCOPED_TRACE(d.rect);
        Loaded l(one_bar("", d.rect));
        ASSERT_NE(l.box, nullptr);
        send(l.box, "set 20 50");
        object *view = kivtest::new_headless_view(l.patcher);
        ASSERT_NE(view, nullptr);
        object *x = jbox_get_object(l.box);
        uitest::Heard heard(x);
        Capture cap;
        cap.watch(l.box);
        auto fn = [&](const char *name) {
            return reinterpret_cast<MouseFn>(
                reinterpret_cast<void (*)()>(object_getmethod(x, gensym(name))));
        };
        ASSERT_TRUE(fn("mousedown") && fn("mousedrag"));
        fn("mousedown")(x, view, d.gesture[0], 0);
        for (size_t i = 1; i < d.gesture.size(); ++i)
            fn("mousedrag")(x, view, d.gesture[i], 0);
        const std::vector<std::string> out = cap.take();
        EXPECT_EQ(out, d.out);
        EXPECT_EQ(heard.take(), std::vector<std::string>(out.size(), "modified"));
        EXPECT_EQ(value_of(x), d.held);
        object_free(view);
    }
}

TEST(Rslider, SavesItsAttributesAndReadsThemBackUnchanged)
{
    Loaded first(one_bar(R"("size": 200, "min": -10, "bgcolor": [0.0, 0.0, 0.0, 0.0], )"
                         R"("color": [1.0, 0.5, 0.0, 1.0], "ignoreclick": 1, "hint": "Scrub")"));
    ASSERT_NE(first.box, nullptr);
    EXPECT_EQ(jbox_get_ignoreclick(first.box), 1);
    const std::string written = kivtest::write_document(first.patcher);
    for (const char *entry : {"\"kivclass\" : \"rslider\"", "\"size\" : 200", "\"min\" : -10",
                              "\"color\" : [ 1.0, 0.5, 0.0, 1.0 ]", "\"ignoreclick\" : 1"})
        EXPECT_NE(written.find(entry), std::string::npos) << entry << "\n" << written;
    Loaded again("{\"patcher\": " + written + "}");
    ASSERT_NE(again.patcher, nullptr);
    EXPECT_EQ(kivtest::write_document(again.patcher), written);
}

bool near(t_jsurface *s, int x, int y, double r, double g, double b)
{
    t_jrgba c{};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    return std::abs(c.red - r) < .06 && std::abs(c.green - g) < .06 && std::abs(c.blue - b) < .06;
}

// The band covers exactly the steps of the range, along either side; a
// colour may be the name of an interface colour.
TEST(Rslider, PaintsTheBandOverTheStepsItCovers)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(
        R"({"patcher": {"rect": [0.0, 0.0, 240.0, 160.0], "locked": 1, "boxes": [)"
        R"({"box": {"kivclass": "rslider", "id": "obj-1", "patching_rect": [20.0, 10.0, 204.0, 20.0],)"
        R"( "size": 200, "color": [1.0, 0.0, 0.0, 1.0], "bgcolor": [0.0, 0.0, 0.2, 1.0]}},)"
        R"({"box": {"kivclass": "rslider", "id": "obj-2", "patching_rect": [20.0, 40.0, 20.0, 108.0],)"
        R"( "size": 104, "fgcolor": [0.0, 1.0, 0.0, 1.0]}},)"
        R"({"box": {"kivclass": "rslider", "id": "obj-3", "patching_rect": [60.0, 60.0, 132.0, 20.0],)"
        R"( "color": "toolbar_enabled_off"}}]}})");
    ASSERT_NE(patcher, nullptr);
    send(jpatcher_getboxfromid(patcher, gensym("obj-1")), "50 99");
    send(jpatcher_getboxfromid(patcher, gensym("obj-2")), "0 51");
    send(jpatcher_getboxfromid(patcher, gensym("obj-3")), "0 127");
    object *view = kivtest::new_headless_view(patcher);
    ASSERT_NE(view, nullptr);
    t_rect area = {0, 0, 240, 160};
    t_jsurface *shot = (t_jsurface *)object_method(view, gensym("getimage"), &area);
    ASSERT_NE(shot, nullptr);
    // First bar: one pixel a step from x = 22; steps 50 to 99 lie at 72..121.
    EXPECT_TRUE(near(shot, 70, 20, 0, 0, .2));
    EXPECT_TRUE(near(shot, 73, 20, 1, 0, 0));
    EXPECT_TRUE(near(shot, 120, 20, 1, 0, 0));
    EXPECT_TRUE(near(shot, 124, 20, 0, 0, .2));
    // Second, upright: the lower half, from the bottom.
    EXPECT_TRUE(near(shot, 30, 140, 0, 1, 0));
    EXPECT_FALSE(near(shot, 30, 60, 0, 1, 0));
    // Third: the whole bar in the named grey.
    EXPECT_TRUE(near(shot, 64, 70, .5, .5, .5));
    EXPECT_TRUE(near(shot, 188, 70, .5, .5, .5));
    if (const char *out = std::getenv("KIV_RSLIDER_PNG")) {
        const std::string file = *out ? out : KIV_TEST_DATA "/../internals/ui/rslider_patcher.png";
        EXPECT_EQ(jgraphics_image_surface_writepng(shot, file.c_str(), 0, 72), 0);
    }
    jgraphics_surface_destroy(shot);
    object_free(view);
    object_free(patcher);
}

}  // namespace
