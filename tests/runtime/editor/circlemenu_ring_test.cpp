// The run-only program's ring menu in a view, with the shipped interface
// definition: it shows on a box's menu spot and goes off it, a segment under
// the pointer shows its menu's title under the ring, a click pops up that
// segment's menu, whose choice acts on the box, and the ring stays while its
// menu is up, even when the pointer leaves it, but goes with its box.

#include "jpatcherlib/view/headless_view.h"

#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jmenu.h"
#include "kiv/jpatcher.h"
#include "kiv/jpopupmenu.h"
#include "kiv/patcherview.h"
#include "kiv/runedit.h"
#include "kiv/variant.h"
#include "probes/probes.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// One box whose menu spot is at its left edge, x 100 to 108, y 65.5 to
// 76.5; its ring is 36 across, centred on (85.5, 71).
const char *const kDoc = R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "print a", "patching_rect": [100.0, 60.0, 80.0, 22.0]}}]}})";
const double kCx = 85.5, kCy = 71;

// A point of segment i, 13 units out from the ring's centre at its middle.
void segment_point(int i, double &x, double &y)
{
    const double a = (i + 0.5) * M_PI / 3;
    x = kCx + 13 * std::sin(a);
    y = kCy - 13 * std::cos(a);
}

struct Shown {
    std::vector<std::string> items;
    std::vector<long> ids;
    t_rect target{};
    long pick = 0;
    int count = 0;
    std::function<void()> meanwhile;
};

long show(void *ctx, t_jpopupmenu *menu, t_rect target, long)
{
    auto &shown = *static_cast<Shown *>(ctx);
    shown.count++;
    shown.target = target;
    t_jpopupmenu_iteminfo info;
    for (long i = 0; jpopupmenu_getitem(menu, i, &info) == 0; i++) {
        shown.items.push_back(info.text);
        shown.ids.push_back(info.header || info.separator ? 0 : info.itemid);
    }
    if (shown.meanwhile)
        shown.meanwhile();
    return shown.pick;
}

std::string shipped_interface()
{
    std::ifstream in(std::string(KIV_SOURCE_DIR) + "/resources/interfaces/kivinterface.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ring_bar_defined()
{
    t_dictionary *d = jmenu_interface_getdictionary();
    object *bar = nullptr;
    return d && dictionary_getdictionary(d, gensym("menubar"), &bar) == 0 && bar &&
           dictionary_hasentry((t_dictionary *)bar, gensym("_menus_wonderwheel_box_blank"));
}

class RunOnlyRingMenu : public HeadlessViewTest
{
protected:
    void SetUp() override
    {
        // The start-up may have read it already; a second load would only
        // replace every record.
        if (!ring_bar_defined()) {
            tree.file("ui/kivinterface.json", shipped_interface());
            ASSERT_EQ(jmenu_interface_fromfile("kivinterface.json", tree.id("ui")), 0);
        }
        ASSERT_TRUE(ring_bar_defined());
        kiv_setrunonly(1);
        open(kDoc);
    }
    void TearDown() override
    {
        jpopupmenu_setshowhook(nullptr, nullptr);
        HeadlessViewTest::TearDown();
        kiv_setrunonly(0);
    }
    bool shown()
    {
        double v = 0;
        return circlemenu_ring_probe(view, "shown", &v, 1) == 1 && v == 1;
    }
    std::vector<double> ring(const char *what = "ring")
    {
        std::vector<double> v(8, -99);
        circlemenu_ring_probe(view, what, v.data(), (long)v.size());
        return v;
    }
    void move(double x, double y)
    {
        EXPECT_EQ(patcherview_mouseevent(view, "move", x, y, 0, 0), 0);
    }
    // Rests on the menu spot, then on segment i of the ring.
    void hover_segment(int i)
    {
        move(104, 71);
        ASSERT_TRUE(shown());
        double x = 0, y = 0;
        segment_point(i, x, y);
        move(x, y);
    }
    TempTree tree;
};

}  // namespace

TEST_F(RunOnlyRingMenu, ShowsOnTheMenuSpotBesideTheBoxAndGoesOffIt)
{
    struct Case {
        double x, y;
        bool ring;
    };
    // The spot is the left 8 units of the box in its middle half.
    const Case cases[] = {{104, 71, true},  {100.5, 66, true}, {109, 71, false}, {104, 64, false},
                          {140, 71, false}, {104, 71, true},   {300, 250, false}};
    for (const Case &c : cases) {
        move(c.x, c.y);
        EXPECT_EQ(shown(), c.ring) << c.x << "," << c.y;
    }
    move(104, 71);
    const std::vector<double> r = ring();
    EXPECT_DOUBLE_EQ(r[0], 67.5);
    EXPECT_DOUBLE_EQ(r[1], 53);
    EXPECT_DOUBLE_EQ(r[2], 36);
    EXPECT_DOUBLE_EQ(r[3], 36);
    EXPECT_EQ(r[4], -1);  // no segment until the pointer is on the ring
    EXPECT_EQ(r[7], 1);   // the shipped definition has its bar

    // The main program shows its button there instead.
    move(300, 250);
    kiv_setrunonly(0);
    move(104, 71);
    EXPECT_FALSE(shown());
}

TEST_F(RunOnlyRingMenu, ASegmentUnderThePointerShowsItsTitleUnderTheRing)
{
    hover_segment(1);
    std::vector<double> r = ring();
    EXPECT_EQ(r[4], 1);
    EXPECT_EQ(r[5], 1);
    const std::vector<double> screen = ring("ringscreen");
    std::vector<double> c = ring("caption");
    EXPECT_EQ(c[0], 1);
    // Centred under the ring, 3 pixels below it, 18 high, as wide as the
    // title in its font and 8 more.
    EXPECT_NEAR(c[1] + c[3] / 2, screen[0] + screen[2] / 2, 0.5);
    EXPECT_DOUBLE_EQ(c[2], screen[1] + screen[3] + 3);
    EXPECT_NEAR(c[3], c[5], 1);
    EXPECT_EQ(c[4], 18);
    EXPECT_GT(c[5], 8);
    EXPECT_LT(c[5], 100);

    // Close to the centre nothing switches; another segment does.
    move(kCx + 1, kCy + 1);
    EXPECT_EQ(ring()[4], 1);
    double x = 0, y = 0;
    segment_point(0, x, y);
    move(x, y);
    EXPECT_EQ(ring()[4], 0);
    EXPECT_NE(ring("caption")[5], c[5]);  // "Object" is wider than "Edit"
}

TEST_F(RunOnlyRingMenu, AClickPopsUpTheSegmentsMenuAndItsChoiceActsOnTheBox)
{
    hover_segment(1);
    const long before = box_count(patcher);
    Shown s;
    s.pick = -1;
    bool upMeanwhile = false, keptMeanwhile = false;
    s.meanwhile = [&] {
        upMeanwhile = ring()[6] == 1;
        // The pointer leaving for the canvas leaves a ring with its menu up.
        move(300, 250);
        keptMeanwhile = shown();
    };
    // The hook answers with the Duplicate item, once it has seen the ids.
    jpopupmenu_setshowhook(
        [](void *ctx, t_jpopupmenu *menu, t_rect target, long def) -> long {
            auto &seen = *static_cast<Shown *>(ctx);
            show(ctx, menu, target, def);
            for (size_t i = 0; i < seen.items.size(); i++)
                if (seen.items[i] == "Duplicate")
                    return seen.ids[i];
            return 0;
        },
        &s);
    double x = 0, y = 0;
    segment_point(1, x, y);
    ASSERT_EQ(patcherview_mouseevent(view, "down", x, y, 0, 1), 0);
    jpopupmenu_setshowhook(nullptr, nullptr);
    ASSERT_EQ(s.count, 1);
    const std::vector<std::string> items = {"Edit", "Cut", "Copy", "Duplicate"};
    EXPECT_EQ(s.items, items);
    EXPECT_TRUE(upMeanwhile);
    EXPECT_TRUE(keptMeanwhile);
    // The click made the box the one selected, and Duplicate copied it.
    EXPECT_EQ(box_count(patcher), before + 1);
    EXPECT_EQ(ring()[6], 0);
    EXPECT_EQ(ring("caption")[0], 0);  // the menu hid the caption
}

TEST_F(RunOnlyRingMenu, PlacesWithoutAMenuShowNoneAndAnUnknownChoiceOnlySaysSo)
{
    Shown s;
    jpopupmenu_setshowhook(show, &s);
    hover_segment(3);  // an "emptymenu" place
    double x = 0, y = 0;
    segment_point(3, x, y);
    ASSERT_EQ(patcherview_mouseevent(view, "down", x, y, 0, 1), 0);
    EXPECT_EQ(s.count, 0);

    hover_segment(1);
    ConsoleCapture console;
    const long before = box_count(patcher);
    double id = 77;
    EXPECT_EQ(circlemenu_ring_probe(view, "choose", &id, 1), 0);
    EXPECT_TRUE(console.contains("no menu item found 77 0"));
    EXPECT_EQ(box_count(patcher), before);
}

TEST_F(RunOnlyRingMenu, FreeingTheBoxWhileItsMenuIsUpTakesTheRingAlong)
{
    hover_segment(1);
    Shown s;
    s.meanwhile = [&] { object_free(box("obj-1")); };
    jpopupmenu_setshowhook(show, &s);
    double x = 0, y = 0;
    segment_point(1, x, y);
    patcherview_mouseevent(view, "down", x, y, 0, 1);
    EXPECT_EQ(s.count, 1);
    EXPECT_FALSE(shown());
    EXPECT_EQ(box_count(patcher), 0);
}
