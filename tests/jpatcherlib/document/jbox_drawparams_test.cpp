// A box's drawing parameters: a new patcher's values for a plain box, none
// of a border for a box made without one, and a box's own "getdrawparams"
// answer, which moves its tabs, their hit zones and the corners the hit
// test cuts.

#include "jpatcherlib/document/framed_box.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

using namespace kivtest;

namespace {

class BoxDrawParams : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        register_framed_box();
    }
    object *at(const char *cls, double x, double y)
    {
        std::string json = std::string("{\"kivclass\":\"") + cls + "\",\"patching_rect\":[" +
                           std::to_string(x) + "," + std::to_string(y) + ",100.0,20.0]}";
        return make_box(patcher, json);
    }
};

TEST_F(BoxDrawParams, ANewPatcherGivesPlainBoxesItsValuesAndTheBoxItsBorder)
{
    t_jboxdrawparams p;
    jbox_getdrawparams(at("kivtest.node", 0, 0), nullptr, &p);
    EXPECT_EQ(p.d_inletheight, 3.0f);
    EXPECT_EQ(p.d_inletoffset, 0.5f);
    EXPECT_EQ(p.d_outletheight, 3.0f);
    EXPECT_EQ(p.d_outletoffset, 0.5f);
    EXPECT_EQ(p.d_cornersize, 4.0f);
    EXPECT_EQ(p.d_borderthickness, 1.0f);
    EXPECT_DOUBLE_EQ(p.d_bordercolor.red, 146 / 255.0);
    EXPECT_EQ(p.d_bordercolor.alpha, 1.0);
    EXPECT_EQ(p.d_boxfillcolor.alpha, 0.0) << "a box that asks for no background gets none";

    // A box made without a border has no border thickness; a text box that
    // asks for a background is filled (white, as it has no colour of its
    // own).
    object *text = make_box(patcher, R"({"kivclass":"newobj","text":"t b b"})");
    ASSERT_NE(text, nullptr);
    jbox_getdrawparams(text, nullptr, &p);
    EXPECT_EQ(p.d_borderthickness, 0.0f);
    EXPECT_EQ(p.d_boxfillcolor.alpha, 1.0);

    // Nothing is written for an object that is not a box, and a null record
    // is no fault.
    p.d_cornersize = -7;
    jbox_getdrawparams(patcher, nullptr, &p);
    EXPECT_EQ(p.d_cornersize, -7.0f);
    jbox_getdrawparams(text, nullptr, nullptr);
}

TEST_F(BoxDrawParams, TheBoxsOwnAnswerPlacesItsTabsAndShapesWhatItsHitTestFinds)
{
    object *plain = at("kivtest.node", 0, 0);
    object *framed = at("kivtest.framed", 200, 0);
    ASSERT_NE(framed, nullptr);
    object *view = (object *)0x1234;  // handed to the box untouched
    t_jboxdrawparams p;
    jbox_getdrawparams(framed, view, &p);
    EXPECT_EQ(framed_last_view(), view);
    EXPECT_EQ(p.d_borderthickness, 3.0f);
    EXPECT_EQ(p.d_bordercolor.red, 1.0);

    // Tabs: y = offset - height / 2 for inlets, H - offset - height / 2 for
    // outlets; the horizontal placement does not change.
    struct Tab {
        object *box;
        long which;
        double y, height;
    };
    for (const Tab &t : {Tab{plain, 0, -1, 3}, Tab{plain, 1, 18, 3}, Tab{framed, 0, -4, 8},
                         Tab{framed, 1, 14, 8}}) {
        t_rect r;
        ASSERT_EQ(jbox_ioplacement(t.box, nullptr, 1, &r, nullptr, t.which), 0);
        EXPECT_DOUBLE_EQ(r.y, t.y) << t.which;
        EXPECT_DOUBLE_EQ(r.height, t.height) << t.which;
        EXPECT_DOUBLE_EQ(r.x, 87) << "the last of two tabs ends at the inset";
    }

    // The outlet zone reaches as far up as the tabs do, and the wide corner
    // of the framed box cuts points that the plain box's corner keeps.
    struct Hit {
        double x, y;  // relative to the box
        long plain, framed;
    };
    const Hit hits[] = {
        {90, 13, 1, 3},    // over the right outlet: above the plain box's zone
        {2.5, 2.5, 1, 0},  // inside a corner of radius 4, outside one of 10
        {50, 10, 1, 1},    // the middle of the body
        {8, -3.5, 0, 2},   // above the top edge, on the tall left inlet
    };
    for (const Hit &h : hits) {
        long code = -1, index = -1;
        jbox_hittest(plain, nullptr, 0, &code, &index, h.x, h.y);
        EXPECT_EQ(code, h.plain) << h.x << "," << h.y;
        jbox_hittest(framed, nullptr, 0, &code, &index, 200 + h.x, h.y);
        EXPECT_EQ(code, h.framed) << h.x << "," << h.y;
    }
}

}  // namespace
