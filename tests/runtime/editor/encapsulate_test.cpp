// Encapsulate: the selection moves into a "p" box whose inlet and outlet
// objects carry the cords that crossed the selection's edge, in one undo
// step.

#include "kiv/jedit.h"
#include "kiv/runedit.h"
#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace kivtest;

namespace {

object *box_with_id(object *patcher, const char *id)
{
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_id(b) == gensym(id))
            return b;
    return nullptr;
}

// Every cord as (source, outlet, destination, inlet), boxes named by id,
// a sub-patcher box "p", anything else by class.
using Cord = std::tuple<std::string, long, std::string, long>;
std::string name_of(object *b)
{
    std::string id = jbox_get_id(b) ? jbox_get_id(b)->name : "";
    if (sub_of(b))
        return "p";
    return id.rfind("obj-", 0) == 0 || id.empty() ? jbox_get_kivclass(b)->name : id;
}
std::multiset<Cord> cords_of(object *patcher)
{
    std::multiset<Cord> out;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        out.insert({name_of(jpatchline_get_box1(l)), jpatchline_get_outletnum(l),
                    name_of(jpatchline_get_box2(l)), jpatchline_get_inletnum(l)});
    return out;
}
}  // namespace

TEST(RunOnlyEncapsulate, CrossingCordsRunThroughNewPortsInOneUndoStep)
{
    register_test_boxes();
    // Two outside sources into mid's left inlet, a third into inner's right
    // inlet, and inner out to dst; mid and inner are encapsulated.
    object *patcher = load_document(node_document(
        {{"src1", 0, 0}, {"src2", 100, 0}, {"mid", 50, 100}, {"inner", 50, 150}, {"dst", 50, 250}},
        {{"src1", 0, "mid", 0},
         {"src2", 0, "mid", 0},
         {"src2", 1, "inner", 1},
         {"mid", 0, "inner", 0},
         {"inner", 0, "dst", 0}}));
    ASSERT_NE(patcher, nullptr);
    object *controller = jpatcher_get_controller(patcher);
    const std::multiset<Cord> before = cords_of(patcher);
    long steps = jpatchercontroller_getundosize(controller);

    object *chosen[] = {box_with_id(patcher, "mid"), box_with_id(patcher, "inner")};
    object *p = jpatcher_encapsulate(patcher, 2, chosen);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatchercontroller_getundosize(controller), steps + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(controller), "encapsulate");
    EXPECT_EQ(box_count(patcher), 4);  // src1, src2, dst and the new box
    t_rect r{};
    jbox_get_patching_rect(p, &r);
    EXPECT_EQ(r.x, 50);
    EXPECT_EQ(r.y, 100);
    EXPECT_EQ(jbox_getnuminlets(p), 2);
    EXPECT_EQ(jbox_getnumoutlets(p), 1);
    // One inlet object for mid's inlet (both sources), one for inner's; the
    // left one is the left inlet of the new box.
    EXPECT_EQ(
        cords_of(patcher),
        (std::multiset<Cord>{
            {"src1", 0, "p", 0}, {"src2", 0, "p", 0}, {"src2", 1, "p", 1}, {"p", 0, "dst", 0}}));
    object *sub = sub_of(p);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(box_count(sub), 5);
    EXPECT_EQ(cords_of(sub), (std::multiset<Cord>{{"inlet", 0, "mid", 0},
                                                  {"inlet", 0, "inner", 1},
                                                  {"mid", 0, "inner", 0},
                                                  {"inner", 0, "outlet", 0}}));
    // Inside, the selection's corner is at (50, 100), the inlets 60 above
    // it and the outlet 60 below it; no scripting name is left behind.
    for (object *b = jpatcher_get_firstobject(sub); b; b = jbox_get_nextobject(b)) {
        jbox_get_patching_rect(b, &r);
        std::string what = name_of(b);
        double want = what == "mid" ? 100 : what == "inlet" ? 40 : what == "outlet" ? 232 : r.y;
        EXPECT_EQ(r.y, want) << what;
        symbol *v = jbox_get_varname(b);
        EXPECT_TRUE(!v || !*v->name) << what << " " << v->name;
    }

    jpatchercontroller_undo(controller);
    EXPECT_EQ(box_count(patcher), 5);
    EXPECT_EQ(cords_of(patcher), before);
    object_free(patcher);
}

TEST(RunOnlyEncapsulate, ASelectionWithoutOutsideCordsGetsNoPorts)
{
    register_test_boxes();
    object *patcher = load_document(
        node_document({{"a", 10, 10}, {"b", 10, 60}, {"c", 200, 10}}, {{"a", 0, "b", 0}}));
    ASSERT_NE(patcher, nullptr);
    object *chosen[] = {box_with_id(patcher, "a"), box_with_id(patcher, "b")};
    object *p = jpatcher_encapsulate(patcher, 2, chosen);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jbox_getnuminlets(p), 0);
    EXPECT_EQ(jbox_getnumoutlets(p), 0);
    EXPECT_EQ(cords_of(sub_of(p)), (std::multiset<Cord>{{"a", 0, "b", 0}}));
    EXPECT_EQ(jpatcher_encapsulate(patcher, 0, nullptr), nullptr);
    object_free(patcher);
}
