// The slider box: numbers at its inlet held within its range and sent on,
// "set" without output, the value handed to and from the parameter layer
// without a second output, dragging in a view, its attributes saved and
// read back unchanged, and its painting. A patcher of sliders is written to
// slider_patcher.png beside this file when KIV_SLIDER_PNG is set.

#include "internals/ctl_harness.h"
#include "internals/ui/one_box.h"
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

#include <cstdlib>
#include <string>

#include "kiv/patcherwindow.h"

namespace {

using ctltest::Capture;
using ctltest::send;

// A patcher with one slider "obj-1" whose box entries add the attributes.
std::string one_slider(const std::string &attrs, const char *rect = "[10.0, 10.0, 20.0, 130.0]")
{
    return uitest::one_box("slider", attrs, rect);
}

using uitest::Loaded;

struct Case {
    const char *attrs;
    std::vector<const char *> in;
    std::vector<std::string> out;
};

TEST(Slider, HoldsNumbersWithinItsRangeAndSendsThem)
{
    const Case cases[] = {
        {"", {"5", "200", "-3", "2.7", ""}, {"int 5", "int 127", "int 0", "int 2", "int 2"}},
        {"", {"set 9", "", "set 500", ""}, {"int 9", "int 127"}},
        {R"("size": 5, "min": 10.0)",
         {"12", "20", "3", "12.9"},
         {"int 12", "int 14", "int 10", "int 12"}},
        {R"("size": 2, "floatoutput": 1)",
         {"0.25", "3", "-1.5", ""},
         {"float 0.25", "float 1", "float 0", "float 0"}},
        {R"("size": 1)", {"7", ""}, {"int 0", "int 0"}},
        {R"("size": 0)", {"7"}, {"int 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attrs);
        Loaded l(one_slider(c.attrs));
        ASSERT_NE(l.box, nullptr);
        Capture cap;
        cap.watch(l.box);
        for (const char *m : c.in)
            send(l.box, m);
        EXPECT_EQ(cap.take(), c.out);
    }
}

// Shrinking the range keeps the held value inside it.
TEST(Slider, ARangeChangeClipsTheValue)
{
    Loaded l(one_slider(""));
    ASSERT_NE(l.box, nullptr);
    Capture cap;
    cap.watch(l.box);
    send(l.box, "set 100");
    send(l.box, "size 10");
    send(l.box, "min 50");
    send(l.box, "");
    send(l.box, "min 0");
    send(l.box, "");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"int 50", "int 9"}));
}

// The parameter layer reads the value as one atom and hands values back;
// a value the slider already holds is not sent a second time.
TEST(Slider, AnswersTheParameterLayerWithoutSendingTwice)
{
    Loaded l(one_slider(R"("size": 20)"));
    ASSERT_NE(l.box, nullptr);
    object *x = jbox_get_object(l.box);
    Capture cap;
    cap.watch(l.box);
    atom v;
    atom_setfloat(&v, 7.6);
    EXPECT_EQ((long)(intptr_t)object_method(x, gensym("setvalueof"), (void *)1, &v), 0);
    EXPECT_EQ((long)(intptr_t)object_method(x, gensym("setvalueof"), (void *)1, &v), 0);
    atom_setlong(&v, 99);
    object_method(x, gensym("setvalueof"), (void *)1, &v);
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"int 7", "int 19"}));
    long count = 0;
    atom *atoms = nullptr;
    EXPECT_EQ((long)(intptr_t)object_method(x, gensym("getvalueof"), &count, &atoms), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_gettype(atoms), ATOM_LONG);
    EXPECT_EQ(atom_getlong(atoms), 19);
    sysmem_freeptr(atoms);
    EXPECT_NE((long)(intptr_t)object_method(x, gensym("setvalueof"), (void *)0, nullptr), 0);
}

// The knob follows the pointer along the longer side: the bottom or left
// end is the minimum, the top or right end the maximum.
TEST(Slider, DraggingInAViewSetsAndSendsTheValue)
{
    struct Drag {
        const char *rect;
        t_pt down, drag;
        std::vector<std::string> out;
    };
    const Drag drags[] = {
        {"[10.0, 10.0, 20.0, 131.0]", {10, 129}, {10, 2}, {"int 0", "int 127"}},
        {"[10.0, 10.0, 131.0, 20.0]", {2, 10}, {67, 10}, {"int 0", "int 65"}},
        {"[10.0, 10.0, 131.0, 20.0]", {-40, 10}, {500, 10}, {"int 0", "int 127"}},
    };
    for (const Drag &d : drags) {
        SCOPED_TRACE(d.rect);
        Loaded l(one_slider("", d.rect));
        ASSERT_NE(l.box, nullptr);
        object *view = kivtest::new_headless_view(l.patcher);
        ASSERT_NE(view, nullptr);
        object *x = jbox_get_object(l.box);
        Capture cap;
        cap.watch(l.box);
        using MouseFn = long (*)(object *, object *, t_pt, long);
        auto down = reinterpret_cast<MouseFn>(
            reinterpret_cast<void (*)()>(object_getmethod(x, gensym("mousedown"))));
        auto drag = reinterpret_cast<MouseFn>(
            reinterpret_cast<void (*)()>(object_getmethod(x, gensym("mousedrag"))));
        ASSERT_TRUE(down && drag);
        down(x, view, d.down, 0);
        drag(x, view, d.drag, 0);
        drag(x, view, d.drag, 0);  // no movement: nothing more goes out
        EXPECT_EQ(cap.take(), d.out);
        object_free(view);
    }
}

TEST(Slider, SavesItsAttributesAndReadsThemBackUnchanged)
{
    Loaded first(
        one_slider(R"("size": 64, "min": 2.5, "floatoutput": 1, "bgcolor": [0.1, 0.2, 0.3, 1.0], )"
                   R"("knobcolor": [1.0, 0.5, 0.0, 1.0])"));
    ASSERT_NE(first.box, nullptr);
    const std::string written = kivtest::write_document(first.patcher);
    for (const char *entry : {"\"kivclass\" : \"slider\"", "\"size\" : 64", "\"min\" : 2.5",
                              "\"floatoutput\" : 1", "\"knobcolor\" : [ 1.0, 0.5, 0.0, 1.0 ]"})
        EXPECT_NE(written.find(entry), std::string::npos) << entry << "\n" << written;
    Loaded again("{\"patcher\": " + written + "}");
    ASSERT_NE(again.patcher, nullptr);
    EXPECT_EQ(kivtest::write_document(again.patcher), written);
    // A slider with nothing set saves none of its own attributes but still
    // reads back the same.
    Loaded plain(one_slider(""));
    const std::string bare = kivtest::write_document(plain.patcher);
    Loaded plain_again("{\"patcher\": " + bare + "}");
    EXPECT_EQ(kivtest::write_document(plain_again.patcher), bare);
}

bool near(const uint8_t *p, int r, int g, int b)
{
    return std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12;
}

// Pixels of the image at (x, y) as r, g, b.
struct Pixels {
    t_jsurface *s;
    uint8_t rgb[3];
    const uint8_t *at(int x, int y)
    {
        t_jrgba c{};
        jgraphics_image_surface_get_pixel(s, x, y, &c);
        rgb[0] = (uint8_t)(c.red * 255 + .5);
        rgb[1] = (uint8_t)(c.green * 255 + .5);
        rgb[2] = (uint8_t)(c.blue * 255 + .5);
        return rgb;
    }
};

TEST(Slider, PaintsItsKnobAtItsValue)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(
        R"({"patcher": {"rect": [0.0, 0.0, 240.0, 160.0], "locked": 1, "boxes": [)"
        R"({"box": {"kivclass": "slider", "id": "obj-1", "patching_rect": [20.0, 10.0, 20.0, 132.0],)"
        R"( "knobcolor": [1.0, 0.0, 0.0, 1.0]}},)"
        R"({"box": {"kivclass": "slider", "id": "obj-2", "patching_rect": [60.0, 10.0, 20.0, 132.0],)"
        R"( "size": 2, "floatoutput": 1}},)"
        R"({"box": {"kivclass": "slider", "id": "obj-3", "patching_rect": [100.0, 60.0, 132.0, 20.0],)"
        R"( "bgcolor": [0.2, 0.3, 0.5, 1.0], "knobcolor": [1.0, 1.0, 0.0, 1.0]}}]}})");
    ASSERT_NE(patcher, nullptr);
    send(jpatcher_getboxfromid(patcher, gensym("obj-1")), "127");
    send(jpatcher_getboxfromid(patcher, gensym("obj-2")), "0.5");
    send(jpatcher_getboxfromid(patcher, gensym("obj-3")), "32");
    object *view = kivtest::new_headless_view(patcher);
    ASSERT_NE(view, nullptr);
    t_rect area = {0, 0, 240, 160};
    t_jsurface *shot = (t_jsurface *)object_method(view, gensym("getimage"), &area);
    ASSERT_NE(shot, nullptr);
    Pixels px{shot, {}};
    EXPECT_TRUE(near(px.at(30, 12), 255, 0, 0));     // top of the first: its maximum
    EXPECT_FALSE(near(px.at(30, 120), 255, 0, 0));   // its lower part: background
    EXPECT_TRUE(near(px.at(70, 76), 51, 51, 51));    // the second's knob halfway up
    EXPECT_TRUE(near(px.at(134, 70), 255, 255, 0));  // the third's knob a quarter along
    EXPECT_TRUE(near(px.at(200, 70), 51, 76, 128));  // and its background beyond
    if (const char *out = std::getenv("KIV_SLIDER_PNG")) {
        const std::string file = *out ? out : KIV_TEST_DATA "/../internals/ui/slider_patcher.png";
        EXPECT_EQ(jgraphics_image_surface_writepng(shot, file.c_str(), 0, 72), 0);
    }
    jgraphics_surface_destroy(shot);
    object_free(view);
    object_free(patcher);
}

}  // namespace
