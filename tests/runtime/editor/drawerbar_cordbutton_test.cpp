// The run-only drawer's tab bar: one toggle per tab of the drawer
// controller, in a centred row; the drawer turns on the tab it shows and a
// click asks the controller for that tab. And the run-only cord menu
// button: shown on the cord under the pointer, on the middle of its
// longest stretch, empty on a stretch too short for it, and not at all in
// the main program or while more than one cord is selected. And the
// run-only program probes a signal cord under the pointer only while
// probing is on.

#include "jpatcherlib/view/headless_view.h"

#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/outlet.h"
#include "kiv/preferences.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

struct Tab {
    std::string text;
    int x, width, on;
};

// The bar's height and buttons, as the probe writes them.
std::vector<Tab> read_bar(object *controller, const char *select, long click, int *height)
{
    char out[1024] = {};
    EXPECT_GE(drawerbar_probe(controller, 600, select, click, out, sizeof out), 0);
    std::istringstream in(out);
    std::string word;
    in >> word >> *height;
    std::vector<Tab> tabs;
    Tab t;
    while (in >> t.text >> t.x >> t.width >> t.on)
        tabs.push_back(t);
    return tabs;
}

class RunOnlyDrawerBarAndCordButton : public HeadlessViewTest
{
protected:
    void SetUp() override { kiv_setrunonly(1); }
    void TearDown() override
    {
        if (controller)
            object_free(controller);
        HeadlessViewTest::TearDown();
        kiv_setrunonly(0);
    }
    object *controller = nullptr;
};

}  // namespace

TEST_F(RunOnlyDrawerBarAndCordButton, TheDrawerBarCentresOneToggleATabAndFollowsTheShownTab)
{
    controller = drawercontroller_probe_new(nullptr);
    ASSERT_NE(controller, nullptr);
    int height = 0;
    std::vector<Tab> tabs = read_bar(controller, nullptr, -1, &height);
    EXPECT_EQ(height, 26);
    const std::vector<std::string> names = {"Explorer", "Inspector", "Reference", "Kiv", "Lessons"};
    ASSERT_EQ(tabs.size(), names.size());
    int total = 0;
    for (size_t i = 0; i < tabs.size(); i++) {
        EXPECT_EQ(tabs[i].text, names[i]);
        EXPECT_GT(tabs[i].width, 0) << names[i];
        EXPECT_EQ(tabs[i].on, 0) << names[i];
        if (i > 0) {
            EXPECT_EQ(tabs[i].x, tabs[i - 1].x + tabs[i - 1].width) << "gap before " << names[i];
        }
        total += tabs[i].width;
    }
    EXPECT_EQ(tabs[0].x, (600 - total) / 2);

    struct Case {
        const char *select;
        int on;  // the index of the one button on, -1 for none
    } cases[] = {{"Reference", 2}, {"Kiv", 3}, {"", -1}, {"Nothing", -1}};
    for (const Case &c : cases) {
        tabs = read_bar(controller, c.select, -1, &height);
        for (size_t i = 0; i < tabs.size(); i++)
            EXPECT_EQ(tabs[i].on, (int)i == c.on ? 1 : 0) << c.select << " " << tabs[i].text;
    }

    // A click chooses the tab through the controller.
    read_bar(controller, nullptr, 1, &height);
    EXPECT_EQ(object_attr_getsym(controller, gensym("activeviewname")), gensym("Inspector"));
}

TEST_F(RunOnlyDrawerBarAndCordButton, AControllerWithoutTabsGivesAnEmptyBar)
{
    int height = 0;
    EXPECT_TRUE(read_bar(nullptr, "", -1, &height).empty());
    EXPECT_EQ(height, 26);
}

namespace {

// A long cord (obj-1 down to obj-2, about 100 units) and a short one (obj-3
// down to obj-4, 18 units).
const char *const kCords = R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "t b", "patching_rect": [20.0, 30.0, 60.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-2", "text": "print a", "patching_rect": [20.0, 150.0, 60.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-3", "text": "t b", "patching_rect": [200.0, 30.0, 60.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-4", "text": "print b", "patching_rect": [200.0, 70.0, 60.0, 22.0]}}],
  "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},
            {"patchline": {"source": ["obj-3", 0], "destination": ["obj-4", 0]}}]}})";

struct Ends {
    double x0, y0, x1, y1;
};

Ends ends_of(object *line)
{
    Ends e{};
    jpatchline_get_startpoint(line, &e.x0, &e.y0);
    jpatchline_get_endpoint(line, &e.x1, &e.y1);
    return e;
}

}  // namespace

TEST_F(RunOnlyDrawerBarAndCordButton, TheCordMenuButtonSitsOnTheMiddleOfTheCordUnderThePointer)
{
    open(kCords);
    object *first = jpatcher_get_firstline(patcher);
    ASSERT_NE(first, nullptr);
    object *second = jpatchline_get_nextline(first);
    ASSERT_NE(second, nullptr);
    Ends l = ends_of(first), s = ends_of(second);
    if (l.y1 - l.y0 < s.y1 - s.y0)
        std::swap(l, s);
    ASSERT_GT(l.y1 - l.y0, 33);
    ASSERT_LT(s.y1 - s.y0, 33);

    double out[6] = {};
    ASSERT_EQ(cordmenubutton_probe(view, out, 6), 1);
    EXPECT_EQ(out[0], 0) << "no button before the pointer comes";

    const double mx = (l.x0 + l.x1) / 2, my = (l.y0 + l.y1) / 2;
    ASSERT_EQ(patcherview_mouseevent(view, "move", mx, my, 0, 0), 0);
    ASSERT_EQ(cordmenubutton_probe(view, out, 6), 6);
    EXPECT_EQ(out[0], 1);
    EXPECT_NEAR(out[1], mx - 6, 1e-6);
    EXPECT_NEAR(out[2], my - 6, 1e-6);
    EXPECT_NEAR(out[3], 14, 1e-6);
    EXPECT_NEAR(out[4], 14, 1e-6);

    // The pointer goes on to the short cord: the button follows it, with no
    // room to show.
    ASSERT_EQ(patcherview_mouseevent(view, "move", (s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2, 0, 0), 0);
    ASSERT_EQ(cordmenubutton_probe(view, out, 6), 6);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 0);
}

TEST_F(RunOnlyDrawerBarAndCordButton, NoCordMenuButtonInTheMainProgramOrWithTwoCordsSelected)
{
    open(kCords);
    object *first = jpatcher_get_firstline(patcher);
    ASSERT_NE(first, nullptr);
    object *second = jpatchline_get_nextline(first);
    Ends l = ends_of(first);
    if (l.x0 > 100)
        l = ends_of(second);
    const double mx = (l.x0 + l.x1) / 2, my = (l.y0 + l.y1) / 2;
    double out[6] = {};

    kiv_setrunonly(0);
    ASSERT_EQ(patcherview_mouseevent(view, "move", mx, my, 0, 0), 0);
    ASSERT_GE(cordmenubutton_probe(view, out, 6), 1);
    EXPECT_EQ(out[0], 0) << "the main program";
    ASSERT_EQ(patcherview_mouseevent(view, "move", 350, 250, 0, 0), 0);

    kiv_setrunonly(1);
    atom both[2];
    atom_setobj(both, first);
    atom_setobj(both + 1, second);
    ASSERT_EQ(object_attr_setvalueof(view, gensym("selectedlines"), 2, both), 0);
    ASSERT_EQ(patcherview_mouseevent(view, "move", mx, my, 0, 0), 0);
    ASSERT_GE(cordmenubutton_probe(view, out, 6), 1);
    EXPECT_EQ(out[0], 0) << "two cords selected";
}

namespace {

// A box whose outlet carries "runonlysig": the cord's probe messages reach
// it under that type's names, and it counts the probes started.
struct SigBox {
    t_jbox box;
    void *out;
    long started;
};
kivclass *sigbox_class();
void *sigbox_new(symbol *, long argc, atom *argv)
{
    auto *x = (SigBox *)object_alloc(sigbox_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    x->out = outlet_new(x, "runonlysig");
    x->started = 0;
    jbox_ready(&x->box);
    return x;
}
void sigbox_free(SigBox *x) { jbox_free(&x->box); }
void sigbox_take(SigBox *, symbol *, long, atom *) {}
void sigbox_startprobe(SigBox *x) { x->started++; }
void sigbox_endprobe(SigBox *x) { x->started--; }
kivclass *sigbox_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("runonlytest.sig", as_method(sigbox_new), as_method(sigbox_free),
                                sizeof(SigBox), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(sigbox_take), "runonlysig", ATOM_GIMME, 0);
        class_addmethod(k, as_method(sigbox_startprobe), "runonlysig_startprobe", ATOM_CANT, 0);
        class_addmethod(k, as_method(sigbox_endprobe), "runonlysig_endprobe", ATOM_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

}  // namespace

TEST_F(RunOnlyDrawerBarAndCordButton, TheRunOnlyProgramProbesACordOnlyWhileProbingIsOn)
{
    sigbox_class();
    open(R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0, "boxes": [
      {"box": {"kivclass": "runonlytest.sig", "id": "obj-1", "patching_rect": [20.0, 30.0, 20.0, 20.0]}},
      {"box": {"kivclass": "newobj", "id": "obj-2", "text": "print", "patching_rect": [20.0, 150.0, 60.0, 22.0]}}],
      "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})");
    object *line = jpatcher_get_firstline(patcher);
    ASSERT_NE(line, nullptr);
    auto *source = (SigBox *)jbox_get_object(box("obj-1"));
    ASSERT_NE(source, nullptr);
    const Ends e = ends_of(line);
    struct Case {
        long runonly, probing, started;
    } cases[] = {{1, 0, 0}, {1, 1, 1}, {0, 0, 1}};
    for (const Case &c : cases) {
        kiv_setrunonly(c.runonly);
        preferences_setlong("probeenable", c.probing);
        source->started = 0;
        // Clear of the cord's menu button, which the run-only hover leaves
        // at the middle until its timer runs.
        ASSERT_EQ(patcherview_mouseevent(view, "move", e.x0, e.y0 + 25, 0, 0), 0);
        EXPECT_EQ(source->started, c.started)
            << "run-only " << c.runonly << " probing " << c.probing;
        ASSERT_EQ(patcherview_mouseevent(view, "move", 350, 250, 0, 0), 0);
    }
    preferences_setlong("probeenable", 0);
}
