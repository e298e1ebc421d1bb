// New boxes placed against a real patcher view (no window): pasted far from
// what the view shows they come into its visible canvas; made in
// presentation they join it; asked to be selected they are, alone.

#include "jpatcherlib/view/headless_view.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/jedit.h"
#include "kiv/patcher.h"
#include "kiv/patcherview.h"

#include "kiv/sysmem.h"

#include <cstdio>
#include <vector>

namespace {

class PlaceOnViewTest : public kivtest::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        open(kivtest::kTwoPrintBoxes);
        ctl = jpatcher_get_controller(patcher);
        jpatchercontroller_setpatcherview(ctl, view);
    }
    void TearDown() override
    {
        jpatchercontroller_setpatcherview(ctl, nullptr);
        HeadlessViewTest::TearDown();
    }
    object *add(const char *id, double x, double y, long flags)
    {
        char text[512];
        std::snprintf(text, sizeof text,
                      "{\"box\":{\"kivclass\":\"newobj\",\"text\":\"print %s\","
                      "\"patching_rect\":[%g,%g,60.0,22.0],\"id\":\"%s\"}}",
                      id, x, y, id);
        t_dictionary *d = dictionary_fromjson(text);
        atom a;
        atom_setobj(&a, d);
        jpatchercontroller_newobjects(ctl, flags, 1, &a);
        object_free(d);
        return jpatcher_getboxfromid(patcher, gensym(id));
    }
    std::vector<object *> selected() { return kivtest::view_selectedboxes(view); }
    object *ctl = nullptr;
};

// 1 to the front, 2 scrolled to, 16 selected, 64 kept in the visible canvas.
constexpr long kPasteFlags = 1 | 2 | 16 | 64;

TEST_F(PlaceOnViewTest, PastedFarAwayComesIntoTheVisibleCanvas)
{
    double v[4] = {0, 0, 0, 0};
    ASSERT_EQ(object_attr_getdouble_array(view, gensym("visiblecanvasrect"), 4, v), 4);
    ASSERT_GT(v[2], 0);
    object *far = add("obj-9", v[0] + v[2] + 3000, v[1] + v[3] + 3000, kPasteFlags);
    ASSERT_NE(far, nullptr);
    t_rect r{};
    jbox_get_rect_for_view(far, view, &r);
    EXPECT_GE(r.x, v[0]);
    EXPECT_LT(r.x, v[0] + v[2]);
    EXPECT_GE(r.y, v[1]);
    EXPECT_LT(r.y, v[1] + v[3]);
}

TEST_F(PlaceOnViewTest, TheSelectFlagSelectsTheNewBoxAloneAndWithoutItNothingIsSelected)
{
    object *first = jpatcher_getboxfromid(patcher, gensym("obj-1"));
    ASSERT_NE(first, nullptr);
    struct Case {
        const char *id;
        long flags;
        bool selected;
        bool bulk;  // made inside a bulk edit: the view hears of the box when it ends
    } cases[] = {{"obj-9", 16, true, false},
                 {"obj-10", 0, false, false},
                 {"obj-11", kPasteFlags, true, false},
                 {"obj-12", 16, true, true},
                 {"obj-13", 0, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        atom a;
        atom_setobj(&a, first);
        object_attr_setvalueof(view, gensym("selectedboxes"), 1, &a);
        ASSERT_EQ(selected(), std::vector<object *>{first});
        if (c.bulk)
            jpatcher_bulkbegin(patcher);
        object *made = add(c.id, 30, 200, c.flags);
        if (c.bulk)
            jpatcher_bulkend(patcher);
        ASSERT_NE(made, nullptr);
        // A new box on the view clears the selection; the flag chooses it.
        EXPECT_EQ(selected(), c.selected ? std::vector<object *>{made} : std::vector<object *>{});
    }
}

TEST_F(PlaceOnViewTest, BoxesMadeInPresentationJoinIt)
{
    patcherview_set_presentation(view, 1);
    object *b = add("obj-9", 30, 200, 16);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(jbox_get_presentation(b), 1);
    patcherview_set_presentation(view, 0);
    object *c = add("obj-10", 30, 240, 16);
    EXPECT_EQ(jbox_get_presentation(c), 0);
}

}  // namespace
