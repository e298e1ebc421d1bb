// The pop-up menu box: items appended and cleared, a number choosing and
// sending the item's index and text, "set" choosing quietly, "activename"
// naming the chosen text, a click popping up the items as a menu whose pick
// is sent and told to clients, and the chosen text painted.

#include "internals/ctl_harness.h"
#include "internals/ui/heard.h"
#include "internals/ui/one_box.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpopupmenu.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

using ctltest::Capture;
using ctltest::send;
using uitest::Loaded;

std::string one_menu()
{
    return uitest::one_box("umenu", R"("fontsize": 13.0)", "[10.0, 10.0, 120.0, 22.0]");
}

std::string active(object *x) { return object_attr_getsym(x, gensym("activename"))->name; }

// What arrives at the two outlets ("0: " the index, "1: " the text) and
// what the box holds after each run of messages.
TEST(Umenu, ChoosesItemsByNumberAndSendsIndexAndText)
{
    const struct {
        std::vector<const char *> in;
        std::vector<std::string> out;
        std::string active;
        long count;
    } cases[] = {
        {{"append All", "append video art", "1"},
         {"1: symbol video art", "0: int 1"},
         "video art",
         2},
        {{"append a", "append b", "set 1", ""}, {"1: symbol b", "0: int 1"}, "b", 2},
        {{"append a", "5", "-1", "set 3"}, {}, "", 1},  // outside the items
        {{"append a", "0", "clear", "0", ""}, {"1: symbol a", "0: int 0"}, "", 0},
        {{"append 12 monkeys", "0"}, {"1: symbol 12 monkeys", "0: int 0"}, "12 monkeys", 1},
        {{"", "append"}, {}, "", 0},  // nothing chosen, an empty append ignored
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.front());
        Loaded l(one_menu());
        ASSERT_NE(l.box, nullptr);
        object *x = jbox_get_object(l.box);
        Capture cap;
        cap.watch(x, 0, "0");
        cap.watch(x, 1, "1");
        for (const char *m : c.in)
            send(x, m);
        EXPECT_EQ(cap.take(), c.out);
        EXPECT_EQ(active(x), c.active);
        EXPECT_EQ(object_attr_getlong(x, gensym("count")), c.count);
    }
}

struct Pick {
    std::vector<std::string> items;
    std::vector<long> checked;
    long pick;
};

long show(void *ctx, t_jpopupmenu *menu, t_rect, long)
{
    auto &p = *static_cast<Pick *>(ctx);
    t_jpopupmenu_iteminfo info;
    for (long i = 0; jpopupmenu_getitem(menu, i, &info) == 0; i++) {
        p.items.push_back(info.text);
        p.checked.push_back(info.checked);
    }
    return p.pick;
}

// A click shows every item with the chosen one checked; a pick is chosen,
// sent and told to the clients as "modified", a dismissed menu changes
// nothing, and a box without items shows no menu.
TEST(Umenu, AClickPopsUpTheItemsAndSendsThePick)
{
    using MouseFn = long (*)(object *, object *, t_pt, long);
    const struct {
        std::vector<const char *> in;
        long pick;
        std::vector<std::string> shown;
        std::vector<long> checked;
        std::vector<std::string> out;
        std::string active;
    } cases[] = {
        {{"append All", "append audio", "append video", "set 0"},
         3,
         {"All", "audio", "video"},
         {1, 0, 0},
         {"1: symbol video", "0: int 2"},
         "video"},
        {{"append a", "append b", "set 1"}, 0, {"a", "b"}, {0, 1}, {}, "b"},
        {{}, 1, {}, {}, {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.size());
        Loaded l(one_menu());
        ASSERT_NE(l.box, nullptr);
        object *view = kivtest::new_headless_view(l.patcher);
        ASSERT_NE(view, nullptr);
        object *x = jbox_get_object(l.box);
        for (const char *m : c.in)
            send(x, m);
        uitest::Heard heard(x);
        Capture cap;
        cap.watch(x, 0, "0");
        cap.watch(x, 1, "1");
        auto down = reinterpret_cast<MouseFn>(
            reinterpret_cast<void (*)()>(object_getmethod(x, gensym("mousedown"))));
        ASSERT_TRUE(down);
        Pick p{{}, {}, c.pick};
        jpopupmenu_setshowhook(show, &p);
        down(x, view, {20, 10}, 0);
        jpopupmenu_setshowhook(nullptr, nullptr);
        EXPECT_EQ(p.items, c.shown);
        EXPECT_EQ(p.checked, c.checked);
        EXPECT_EQ(cap.take(), c.out);
        EXPECT_EQ(heard.take(), c.out.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{"modified"});
        EXPECT_EQ(active(x), c.active);
        object_free(view);
    }
}

// The chosen text is drawn in the text colour over the background; an
// empty box shows only its background and arrow.
TEST(Umenu, PaintsTheChosenTextOverItsBackground)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(
        R"({"patcher": {"rect": [0.0, 0.0, 160.0, 60.0], "locked": 1, "boxes": [)"
        R"({"box": {"kivclass": "umenu", "id": "obj-1", "patching_rect": [10.0, 10.0, 140.0, 22.0],)"
        R"( "fontsize": 16.0, "bgcolor": [0.0, 0.0, 1.0, 1.0], "textcolor": [1.0, 1.0, 0.0, 1.0]}}]}})");
    ASSERT_NE(patcher, nullptr);
    object *x = jbox_get_object(jpatcher_getboxfromid(patcher, gensym("obj-1")));
    // A view painted now: each picture comes from a fresh one.
    auto yellow_in_text = [&]() {
        object *view = kivtest::new_headless_view(patcher);
        EXPECT_NE(view, nullptr);
        t_rect area = {0, 0, 160, 60};
        t_jsurface *shot = (t_jsurface *)object_method(view, gensym("getimage"), &area);
        EXPECT_NE(shot, nullptr);
        int yellow = 0, blue = 0;
        for (int px = 16; shot && px < 120; ++px)
            for (int py = 12; py < 30; ++py) {
                t_jrgba c{};
                jgraphics_image_surface_get_pixel(shot, px, py, &c);
                yellow += c.red > .7 && c.green > .7 && c.blue < .3;
                blue += c.blue > .9 && c.red < .1;
            }
        if (shot)
            jgraphics_surface_destroy(shot);
        EXPECT_GT(blue, 500);
        object_free(view);
        return yellow;
    };
    EXPECT_EQ(yellow_in_text(), 0);
    send(x, "append Specialized Topics");
    send(x, "0");
    EXPECT_GT(yellow_in_text(), 40);
    object_free(patcher);
}

}  // namespace
