// The index tab strip in a real, locked patcher window (the tests run
// themselves again under Xvfb): presses and drags select the tab under the
// pointer and tell the box's clients once per change, "int" selects any
// number, and a number past the tabs highlights none.

#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"
#include "support/test_classes.h"

#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 60.0, 300.0],
  "boxes": [
    {"box": {"kivclass": "rolodex", "patching_rect": [0.0, 0.0, 20.0, 280.0], "id": "obj-1"}}
  ], "lines": []}})";

// A client of the box writing down each "selectedtab" it is told of.
struct Listener {
    object ob;
    object *box;
    std::vector<long> *heard;
};
long listener_notify(Listener *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == gensym("attr_modified") && sender == x->box)
        x->heard->push_back(object_attr_getlong(x->box, gensym("selectedtab")));
    return 0;
}
Listener *listen_to(object *box)
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.rolodexlistener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, kivtest::as_method(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = (Listener *)object_alloc(c);
    x->box = box;
    x->heard = new std::vector<long>;
    object_attach_byptr_register(x, box, gensym("nobox"));
    return x;
}

TEST(RolodexWindow, PressesAndDragsSelectTheTabUnderThePointerOncePerChange)
{
    if (!kivtest::with_display())
        return;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    object *box = jbox_get_object(jpatcher_get_firstobject(window.patcher));
    ASSERT_EQ(object_classname(box), gensym("rolodex"));
    Listener *listener = listen_to(box);

    // 280 high: 28 tabs of 10.
    const struct {
        std::vector<double> ys;  // down, drags ..., up
        std::vector<long> heard;
    } gestures[] = {
        {{15, 15}, {1}},                    // "A"
        {{5, 5}, {0}},                      // "*"
        {{275, 275}, {27}},                 // "-"
        {{15, 25, 28, 35, 35}, {1, 2, 3}},  // through "B" to "C", each once
    };
    for (const auto &g : gestures) {
        listener->heard->clear();
        patcherview_mouseevent(window.view, "down", 10, g.ys.front(), 0, 1);
        for (size_t i = 1; i + 1 < g.ys.size(); i++)
            patcherview_mouseevent(window.view, "drag", 10, g.ys[i], 0, 1);
        patcherview_mouseevent(window.view, "up", 10, g.ys.back(), 0, 1);
        kivtest::run_for(50);
        EXPECT_EQ(*listener->heard, g.heard) << "pressed at " << g.ys.front();
    }

    // The selected tab's background shows at its left edge, left of its
    // letter (tab 15 is never selected here and shows the strip's own);
    // none shows for a number past the tabs, which the attribute keeps.
    const t_rect area = {0, 0, 20, 280};
    auto left_of = [&](long tab) { return kivtest::pixel_at(window.view, area, 1, tab * 10 + 5); };
    object_method(box, gensym("int"), (void *)(intptr_t)5);
    kivtest::run_for(100);
    EXPECT_GT(std::abs(left_of(5).red - left_of(15).red), 0.02) << "tab 5 is highlighted";
    object_method(box, gensym("int"), (void *)(intptr_t)30);
    kivtest::run_for(100);
    EXPECT_EQ(object_attr_getlong(box, gensym("selectedtab")), 30);
    EXPECT_NEAR(left_of(5).red, left_of(15).red, 0.02) << "no tab is highlighted";

    object_detach_byptr(listener, box);
    delete listener->heard;
    object_free(listener);
    window.close();
}

}  // namespace
