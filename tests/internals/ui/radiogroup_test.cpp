// The radio group box: radio buttons holding one chosen item and check boxes
// holding a state per item, set by numbers and "set", read and written by
// the parameter layer, clicked in a view with "modified" told to attached
// clients, and painted. The picture is written to radiogroup_patcher.png
// beside this file when KIV_RADIOGROUP_PNG is set.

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

std::string one_group(const std::string &attrs, const char *rect = "[10.0, 10.0, 20.0, 64.0]")
{
    return uitest::one_box("radiogroup", attrs, rect);
}

using uitest::Loaded;

using uitest::value_of;

TEST(Radiogroup, HoldsAChosenItemOrAStatePerItem)
{
    const struct {
        const char *attrs;
        std::vector<const char *> in;
        std::vector<std::string> out;
        std::vector<long> held;
    } cases[] = {
        {R"("size": 4)", {"2"}, {"int 2"}, {2}},
        {R"("size": 4)", {"9", "-1"}, {"int 3", "int 0"}, {0}},
        {R"("size": 4)", {"set 1", ""}, {"int 1"}, {1}},
        {R"("size": 3, "itemtype": 1)", {"1 0 1"}, {"list 1 0 1"}, {1, 0, 1}},
        {R"("size": 3, "itemtype": 1)", {"5", "set 0 7"}, {"list 1 0 0"}, {0, 1, 0}},
        {R"("size": 1, "itemtype": 1)", {"1", "set foo"}, {"list 1"}, {1}},
        {R"("size": 3, "itemtype": 1)", {"1 1 1", "size 1"}, {"list 1 1 1"}, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attrs);
        Loaded l(one_group(c.attrs));
        ASSERT_NE(l.box, nullptr);
        Capture cap;
        cap.watch(l.box);
        for (const char *m : c.in)
            send(l.box, m);
        EXPECT_EQ(cap.take(), c.out);
        EXPECT_EQ(value_of(jbox_get_object(l.box)), c.held);
    }
}

// The way a browser panel drives a single check box: its value set and read
// back, the first number 0 or 1; a value already held is not sent again.
TEST(Radiogroup, AsASingleCheckBoxAnswersThroughTheParameterLayer)
{
    Loaded l(one_group(R"("itemtype": 1, "size": 1)", "[10.0, 10.0, 24.0, 20.0]"));
    ASSERT_NE(l.box, nullptr);
    object *x = jbox_get_object(l.box);
    Capture cap;
    cap.watch(l.box);
    atom a;
    atom_setlong(&a, 1);
    EXPECT_EQ(object_setvalueof(x, 1, &a), 0);
    EXPECT_EQ(object_setvalueof(x, 1, &a), 0);
    EXPECT_EQ(value_of(x), (std::vector<long>{1}));
    atom_setlong(&a, 0);
    EXPECT_EQ(object_setvalueof(x, 1, &a), 0);
    EXPECT_EQ(value_of(x), (std::vector<long>{0}));
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"list 1", "list 0"}));
    EXPECT_NE((long)(intptr_t)object_method(x, gensym("setvalueof"), (void *)0, nullptr), 0);
}

// A click chooses or flips the item under the pointer, sends the value and
// tells the clients; a click below the last item does neither.
TEST(Radiogroup, AClickChoosesOrFlipsTheItemAndTellsClients)
{
    using MouseFn = long (*)(object *, object *, t_pt, long);
    const struct {
        const char *attrs;
        std::vector<double> ys;
        std::vector<std::string> out;
        std::vector<long> held;
    } clicks[] = {
        {R"("size": 4)", {40, 5}, {"int 2", "int 0"}, {0}},
        {R"("size": 2)", {60}, {}, {0}},  // items 16 high: below them
        {R"("size": 3, "itemtype": 1)",
         {20, 20, 40},
         {"list 0 1 0", "list 0 0 0", "list 0 0 1"},
         {0, 0, 1}},
        {R"("size": 1, "itemtype": 1)", {8}, {"list 1"}, {1}},
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.attrs);
        Loaded l(one_group(c.attrs));
        ASSERT_NE(l.box, nullptr);
        object *view = kivtest::new_headless_view(l.patcher);
        ASSERT_NE(view, nullptr);
        object *x = jbox_get_object(l.box);
        uitest::Heard heard(x);
        Capture cap;
        cap.watch(l.box);
        auto down = reinterpret_cast<MouseFn>(
            reinterpret_cast<void (*)()>(object_getmethod(x, gensym("mousedown"))));
        ASSERT_TRUE(down);
        for (double y : c.ys)
            down(x, view, {8, y}, 0);
        const std::vector<std::string> out = cap.take();
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(heard.take(), std::vector<std::string>(out.size(), "modified"));
        EXPECT_EQ(value_of(x), c.held);
        object_free(view);
    }
}

TEST(Radiogroup, SavesItsAttributesAndReadsThemBackUnchanged)
{
    Loaded first(one_group(R"("itemtype": 1, "size": 5, "bgcolor": [0.0, 0.0, 0.0, 0.0], )"
                           R"("activecolor": [0.8, 0.8, 0.8, 1.0])"));
    ASSERT_NE(first.box, nullptr);
    const std::string written = kivtest::write_document(first.patcher);
    for (const char *entry : {"\"kivclass\" : \"radiogroup\"", "\"itemtype\" : 1", "\"size\" : 5",
                              "\"activecolor\" : [ 0.8, 0.8, 0.8, 1.0 ]"})
        EXPECT_NE(written.find(entry), std::string::npos) << entry << "\n" << written;
    Loaded again("{\"patcher\": " + written + "}");
    ASSERT_NE(again.patcher, nullptr);
    EXPECT_EQ(kivtest::write_document(again.patcher), written);
}

bool near(t_jsurface *s, int x, int y, double r, double g, double b)
{
    t_jrgba c{};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    return std::abs(c.red - r) < .08 && std::abs(c.green - g) < .08 && std::abs(c.blue - b) < .08;
}

// The chosen radio button has a dot, the others none; a checked box has
// a tick through its middle.
TEST(Radiogroup, PaintsTheChosenAndCheckedItems)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(
        R"({"patcher": {"rect": [0.0, 0.0, 120.0, 80.0], "locked": 1, "boxes": [)"
        R"({"box": {"kivclass": "radiogroup", "id": "obj-1", "patching_rect": [10.0, 10.0, 20.0, 48.0],)"
        R"( "size": 3, "activecolor": [1.0, 0.0, 0.0, 1.0]}},)"
        R"({"box": {"kivclass": "radiogroup", "id": "obj-2", "patching_rect": [50.0, 10.0, 20.0, 32.0],)"
        R"( "size": 2, "itemtype": 1, "activecolor": [0.0, 0.0, 1.0, 1.0]}}]}})");
    ASSERT_NE(patcher, nullptr);
    send(jpatcher_getboxfromid(patcher, gensym("obj-1")), "1");
    send(jpatcher_getboxfromid(patcher, gensym("obj-2")), "0 1");
    object *view = kivtest::new_headless_view(patcher);
    ASSERT_NE(view, nullptr);
    t_rect area = {0, 0, 120, 80};
    t_jsurface *shot = (t_jsurface *)object_method(view, gensym("getimage"), &area);
    ASSERT_NE(shot, nullptr);
    // Items 16 high, marks 12 wide from x = 2 inside the box: centres at 8.
    EXPECT_TRUE(near(shot, 18, 34, 1, 0, 0));   // the second button's dot
    EXPECT_FALSE(near(shot, 18, 18, 1, 0, 0));  // the first has none
    EXPECT_FALSE(near(shot, 18, 50, 1, 0, 0));
    EXPECT_TRUE(near(shot, 18, 18, 1, 1, 1));
    // Inside the frames of the two check boxes, 12 high from y = 12 and 28.
    auto blue_inside = [&](int top) {
        bool any = false;
        for (int px = 55; px < 62; ++px)
            for (int py = top + 3; py < top + 10; ++py)
                any |= near(shot, px, py, 0, 0, 1);
        return any;
    };
    EXPECT_FALSE(blue_inside(12));
    EXPECT_TRUE(blue_inside(28));
    if (const char *out = std::getenv("KIV_RADIOGROUP_PNG")) {
        const std::string file =
            *out ? out : KIV_TEST_DATA "/../internals/ui/radiogroup_patcher.png";
        EXPECT_EQ(jgraphics_image_surface_writepng(shot, file.c_str(), 0, 72), 0);
    }
    jgraphics_surface_destroy(shot);
    object_free(view);
    object_free(patcher);
}

}  // namespace
