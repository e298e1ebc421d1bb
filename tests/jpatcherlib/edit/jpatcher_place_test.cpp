// Placing and arranging: new boxes move clear of what they land on (up to
// a limit), splice into a selected cord as one undoable step, and the
// arranging operations line boxes up, align and distribute them.

#include "jpatcherlib/patcher_support.h"

#include "kiv/jedit.h"
#include "kiv/jpatchline_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

class PlaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        patcher = jpatcher_new_fromdictionary(nullptr);
        ctl = jpatcher_get_controller(patcher);
    }
    void TearDown() override { object_free(patcher); }
    // The flags are passed on to the controller: tests use 0 for plain placing, 32 where a box
    // should move clear and 1024 where it should join the selection. The box is then looked up by
    // id, so null means that no box has that id.
    object *add(const char *id, double x, double y, double w = 30, long flags = 0)
    {
        char text[512];
        std::snprintf(text, sizeof text,
                      "{\"box\":{\"kivclass\":\"kivtest.node\",\"patching_rect\":[%g,%g,%g,22.0],"
                      "\"id\":\"%s\",\"numinlets\":2,\"numoutlets\":2,\"outlettype\":[\"\",\"\"]}}",
                      x, y, w, id);
        t_dictionary *d = dictionary_fromjson(text);
        atom a;
        atom_setobj(&a, d);
        jpatchercontroller_newobjects(ctl, flags, 1, &a);
        object_free(d);
        return jpatcher_getboxfromid(patcher, gensym(id));
    }
    t_rect rect(object *b)
    {
        t_rect r{};
        jbox_getrect(b, gensym("patching_rect"), &r);
        return r;
    }
    // Sends the operation as a message, with each atom in the order given, and returns the
    // method's own status, 0 on success.
    long op(const char *name, std::vector<atom> args)
    {
        atom rv{};
        return object_method_typed(ctl, gensym(name), (long)args.size(), args.data(), &rv);
    }
    static atom S(const char *s)
    {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    static atom O(object *o)
    {
        atom a;
        atom_setobj(&a, o);
        return a;
    }
    object *patcher = nullptr;
    object *ctl = nullptr;
};

TEST_F(PlaceTest, NewBoxesMoveRightToClearWhatTheyLandOn)
{
    add("obj-1", 100, 100, 40);
    // The first box covers 100 to 140, so a box put at 110 overlaps it and has to start at 140 or
    // further right.
    object *n = add("obj-2", 110, 100, 30, 32);
    EXPECT_GE(rect(n).x, 140) << "pushed past the box it landed on";
    EXPECT_EQ(rect(n).y, 100) << "only ever to the right";

    // This box reaches from 300 to 900. Clearing it from 310 would take a move of 590, more than
    // the 500 allowed, so the new box stays at 310.
    add("obj-3", 300, 300, 600);
    object *m = add("obj-4", 310, 300, 30, 32);
    EXPECT_EQ(rect(m).x, 310) << "beyond 500 units the box stays where it was put";
}

TEST_F(PlaceTest, ANewBoxSplicesIntoTheSelectedCordAsOneStep)
{
    object *a = add("obj-1", 10, 10);
    object *b = add("obj-2", 10, 200);
    // Ends at inlet 1, not 0, so that the check below can tell whether the new cord kept the
    // original inlet.
    jpatchercontroller_connectobjects(ctl, a, 0, b, 1, nullptr);
    const std::string before = write_document(patcher);
    object *cord = jpatcher_get_firstline(patcher);
    jpatchercontroller_setselection(ctl, 0, nullptr, 1, &cord);
    // The open transaction joins the creation of the box and the exchange of cords, so a single
    // undo takes back both.
    jpatchercontroller_begintransaction(ctl, "New Object");
    object *n = add("obj-3", 200, 50, 30, 1024);
    jpatchercontroller_endtransaction(ctl);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 2);
    bool into = false, out = false;
    // Results are gathered over the whole list, so the order of the cords does not matter.
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
        into |= jpatchline_get_box1(l) == a && jpatchline_get_box2(l) == n;
        out |= jpatchline_get_box1(l) == n && jpatchline_get_box2(l) == b &&
               jpatchline_get_inletnum(l) == 1;
    }
    EXPECT_TRUE(into && out);
    // Halfway between the two tops, 10 and 200, is 105; the 50 asked for is overridden.
    EXPECT_EQ(rect(n).y, 10 + (200 - 10) / 2.0);
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(write_document(patcher), before) << "one undo brings the old cord back";

    // Two selected boxes: nothing to connect to.
    object *two[2] = {a, b};
    jpatchercontroller_setselection(ctl, 2, two, 0, nullptr);
    add("obj-4", 300, 300, 30, 1024);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1);
}

TEST_F(PlaceTest, ArrangingIsOneUndoableStep)
{
    object *a = add("obj-1", 10, 10);
    object *b = add("obj-2", 10, 80);
    object *c = add("obj-3", 40, 40);
    const std::string before = write_document(patcher);
    // The tops spread wider than the left edges: a column on the top box.
    EXPECT_EQ(op("alignboxes", {S("patching_rect"), O(a), O(b), O(c)}), 0);
    // The tops spread over 70 (10 to 80) and the left edges over 30 (10 to 40), so the boxes form
    // a column: the third takes x 10 and keeps its y.
    EXPECT_EQ(rect(c).x, 10);
    EXPECT_EQ(rect(c).y, 40);
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(write_document(patcher), before);

    EXPECT_EQ(op("alignboxes_specific", {S("patching_rect"), S("align_right"), O(a), O(c)}), 0);
    // The right edges are 40 and 70. The first box moves to the larger one, and 70 minus its width
    // of 30 gives 40.
    EXPECT_EQ(rect(a).x, 40);
    jpatchercontroller_undo(ctl);

    // Overlapping boxes: the gap is 0 and they lie edge to edge.
    object *d = add("obj-4", 0, 300, 50);
    object *e = add("obj-5", 20, 300, 50);
    object *f = add("obj-6", 40, 300, 50);
    EXPECT_EQ(
        op("distribute", {S("patching_rect"), S("distribute_horizontally"), O(f), O(d), O(e)}), 0);
    // The boxes were passed as f, d, e but are laid out by position. They span 90 while their
    // widths sum to 150, so the gap would be negative; with 0 they start at 0, 50 and 100.
    EXPECT_EQ(rect(d).x, 0);
    EXPECT_EQ(rect(e).x, 50);
    EXPECT_EQ(rect(f).x, 100);
}

}  // namespace

namespace {

TEST_F(PlaceTest, LinedUpConnectionsRunStraightDown)
{
    object *a = add("obj-1", 10, 10);
    object *b = add("obj-2", 100, 100);
    jpatchercontroller_connectobjects(ctl, a, 0, b, 0, nullptr);
    object *both[2] = {a, b};
    // Moves the lower box until its inlet lies under the outlet feeding it, so the cord's two ends
    // share one x.
    jpatchercontroller_alignconnections(ctl, 2, both);
    double sx, sy, ex, ey;
    object *cord = jpatcher_get_firstline(patcher);
    jpatchline_getstartpoint(cord, &sx, &sy);
    jpatchline_getendpoint(cord, &ex, &ey);
    EXPECT_EQ(sx, ex);
    EXPECT_EQ(rect(a).x, 10) << "the source stays";
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(rect(b).x, 100);
}

}  // namespace
