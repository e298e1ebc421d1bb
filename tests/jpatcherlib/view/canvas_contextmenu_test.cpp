// The canvas's context menu: a right click on the empty canvas of a view
// shows what the view's patcher offers there (a sub-patcher shown in its
// box offers a copy of itself and a new view), and the chosen item acts; a
// patcher with nothing to offer shows no menu.

#include "jpatcherlib/view/headless_view.h"

#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_views.h"
#include "kiv/jpopupmenu.h"
#include "kiv/patcherview.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr long kRightButton = 32;

// The boxes of the test's own class, as they are made.
std::vector<object *> g_made;

void *counted_new(symbol *s, long argc, atom *argv)
{
    void *x = kivtest::node_new(s, argc, argv);
    if (x)
        g_made.push_back((object *)x);
    return x;
}

void counted_class()
{
    if (class_findbyname(S("box"), S("kivtest.counted")))
        return;
    kivclass *c = class_new("kivtest.counted", kivtest::as_method(counted_new),
                            kivtest::as_method(kivtest::node_free), sizeof(kivtest::Node), nullptr,
                            ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_register(S("box"), c);
}

const char *kDoc = R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "p voice",
            "patching_rect": [20.0, 30.0, 200.0, 150.0],
            "patcher": {"rect": [0.0, 0.0, 200.0, 150.0], "locked": 1, "boxes": [
              {"box": {"kivclass": "kivtest.counted", "id": "obj-9",
                       "patching_rect": [10.0, 10.0, 40.0, 22.0]}}]}}}]}})";

// What the menu showed, and the item picked (0: dismissed).
struct Shown {
    std::vector<std::string> items;
    long pick = 0;
    int count = 0;
};

long show(void *ctx, t_jpopupmenu *menu, t_rect, long)
{
    auto &shown = *static_cast<Shown *>(ctx);
    shown.count++;
    t_jpopupmenu_iteminfo info;
    for (long i = 0; jpopupmenu_getitem(menu, i, &info) == 0; i++)
        shown.items.push_back(info.text);
    return shown.pick;
}

class CanvasContextMenu : public kivtest::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        counted_class();
        g_made.clear();
        open(kDoc);
        sub = kivtest::sub_of(box("obj-1"));
        ASSERT_NE(sub, nullptr);
        ASSERT_EQ(g_made.size(), 1u);
        object_attr_setsym(sub, S("name"), S("[voice]"));
    }
    void TearDown() override
    {
        jpopupmenu_setshowhook(nullptr, nullptr);
        kivtest::HeadlessViewTest::TearDown();
    }
    // A view of the sub-patcher that its box shows in place.
    object *inplace_view()
    {
        object *v = make_view(sub);
        object_attr_setobj(v, S("owner"), box("obj-1"));
        object_attr_setlong(v, S("visible"), 1);
        return v;
    }
    Shown rightclick(object *v, double x, double y, long pick)
    {
        Shown shown;
        shown.pick = pick;
        jpopupmenu_setshowhook(show, &shown);
        EXPECT_EQ(patcherview_mouseevent(v, "down", x, y, kRightButton, 1), 0);
        EXPECT_EQ(patcherview_mouseevent(v, "up", x, y, kRightButton, 1), 0);
        jpopupmenu_setshowhook(nullptr, nullptr);
        return shown;
    }
    object *sub = nullptr;
};

TEST_F(CanvasContextMenu, ASubPatcherShownInItsBoxOffersACopyAndTheChoiceActs)
{
    object *v = inplace_view();
    Shown shown = rightclick(v, 150, 100, 0);
    ASSERT_EQ(shown.count, 1);
    EXPECT_EQ(shown.items, (std::vector<std::string>{"New Patcher With Contents of voice",
                                                     "New View of voice"}));
    EXPECT_EQ(g_made.size(), 1u) << "dismissed: nothing made";

    // The first item: a new patcher holding a copy of the sub-patcher's box.
    shown = rightclick(v, 150, 100, 1);
    ASSERT_EQ(g_made.size(), 2u);
    object *copy = jbox_get_patcher(g_made[1]);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, sub);
    EXPECT_EQ(jpatcher_get_parentpatcher(copy), nullptr);
    EXPECT_EQ(jpatcher_get_count(copy), 1);
    others.push_back(copy);
}

TEST_F(CanvasContextMenu, NoMenuWhereThePatcherOffersNothing)
{
    // The top-level patcher offers nothing on its canvas.
    EXPECT_EQ(rightclick(view, 300, 250, 1).count, 0);
    // Nor does the sub-patcher in a view of its own.
    object *own = make_view(sub);
    EXPECT_EQ(rightclick(own, 150, 100, 1).count, 0);
    EXPECT_EQ(g_made.size(), 1u);
}

}  // namespace
