// Patcher geometry: what a click hits, the nearest box and tab, grid and
// box snapping, arrow navigation and spans, with the half-open containment
// the editor relies on.

#include "jpatcherlib/patcher_support.h"

#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatchline.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// obj-1 and obj-2 overlap (obj-2 in front); obj-3 and obj-4 sit right of
// them; obj-5 is hidden.
const char *kDoc = R"({"patcher":{"boxes":[
 {"box":{"kivclass":"kivtest.node","patching_rect":[0.0,0.0,100.0,20.0],"id":"obj-1","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[50.0,0.0,100.0,20.0],"id":"obj-2","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[200.0,0.0,20.0,20.0],"id":"obj-3","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[200.0,40.0,20.0,20.0],"id":"obj-4","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[300.0,300.0,20.0,20.0],"id":"obj-5","hidden":1,"numinlets":2,"numoutlets":2,"outlettype":["",""]}}
],"lines":[]}})";

// Each test gets its own patcher built from kDoc, a view, and an array of the patcher's boxes. The
// fixture owns all three: TearDown releases the array with sysmem_freeptr and the two objects with
// object_free. Tests may therefore hide boxes, change the grid or add cords without affecting each
// other.
class GeometryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        patcher = load_document(kDoc, false);
        view = jpatcher_new_fromdictionary(nullptr);  // a stand-in view in patching layout
        // A fatal assertion leaves SetUp at once, so a failed load never reaches
        // jpatcher_getboxes. GoogleTest then skips the test body but still runs TearDown, with
        // count at 0 and all at nullptr.
        ASSERT_NE(patcher, nullptr);
        jpatcher_getboxes(patcher, &count, &all);
    }
    void TearDown() override
    {
        sysmem_freeptr(all);
        object_free(patcher);
        object_free(view);
    }
    object *box(const char *id) { return jpatcher_getboxfromid(patcher, gensym(id)); }
    // Turns ids into the atom array that the box-set calls take. The order given is kept, because
    // some tests check that order matters (the z-order sort) and others that it does not (the
    // spans). An empty list gives an empty vector, hence a count of 0.
    std::vector<atom> set(std::vector<const char *> ids)
    {
        std::vector<atom> v;
        for (const char *id : ids) {
            atom a;
            atom_setobj(&a, box(id));
            v.push_back(a);
        }
        return v;
    }
    object *patcher = nullptr, *view = nullptr;
    long count = 0;
    atom *all = nullptr;
};

TEST_F(GeometryTest, TheNearestBoxIsTheFrontmostUnderThePointElseTheClosest)
{
    struct Case {
        double x, y;
        const char *expected;
    };
    // Containment is half-open: obj-3 covers x from 200 up to but not including 220, so x = 220
    // misses it and the closest box decides. Between obj-3 (bottom at 20) and obj-4 (top at 40), y
    // = 30 is 10 from both and the earlier box in the array wins; y = 31 is 11 from one and 9 from
    // the other.
    const Case cases[] = {
        {60, 10, "obj-2"},   // both under the point: the front one
        {10, 10, "obj-1"},   // only obj-1
        {220, 10, "obj-3"},  // on obj-3's right edge: outside it, and nearest
        {210, 30, "obj-3"},  // halfway between obj-3 and obj-4: the first given
        {210, 31, "obj-4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        object *found = nullptr;
        ASSERT_EQ(jpatcher_nearestbox(patcher, nullptr, count, all, &found, c.x, c.y), 0);
        EXPECT_EQ(found, box(c.expected));
    }
    // A null patcher is answered with -1 before the result pointer matters, which is why that
    // pointer can be null here too.
    EXPECT_EQ(jpatcher_nearestbox(nullptr, nullptr, count, all, nullptr, 0, 0), -1);
}

TEST_F(GeometryTest, ClicksReachOnlyVisibleClickableBoxes)
{
    uint32_t kind = 0;
    object *hit = nullptr;
    long index = -1;
    ASSERT_EQ(jpatcher_hittest(patcher, view, &kind, &hit, &index, 60, 10), 0);
    EXPECT_EQ(hit, box("obj-2"));
    EXPECT_NE(kind, 0u);
    // The point lies well inside obj-5, which covers 300 to 320 both ways, so only its hidden flag
    // can keep it from being hit. The return value is left unchecked; only the box matters.
    jpatcher_hittest(patcher, view, &kind, &hit, &index, 305, 305);
    EXPECT_NE(hit, box("obj-5")) << "hidden boxes are never hit";
    // x = 60 lies in both obj-1 (0 to 100) and obj-2 (50 to 150). Hiding the front one must take
    // effect on the very next hit test, without a reload.
    jbox_set_hidden(box("obj-2"), 1);
    jpatcher_hittest(patcher, view, &kind, &hit, &index, 60, 10);
    EXPECT_EQ(hit, box("obj-1")) << "the box behind answers";
    EXPECT_EQ(jpatcher_hittest(patcher, nullptr, &kind, &hit, &index, 60, 10), -1);
}

TEST_F(GeometryTest, GridSnappingRoundsHalvesAwayFromZero)
{
    struct Case {
        double in, out;
    };
    // The document sets no gridsize, so these numbers rest on a default step of 15. 7.4 / 15 is
    // just under a half and goes to 0, 7.5 / 15 is exactly a half and goes up to 15, and -7.5 goes
    // to -15 rather than 0. The null y pointer leaves that axis out.
    for (const Case &c : {Case{7.4, 0}, Case{7.5, 15}, Case{-7.5, -15}, Case{22.4, 15}}) {
        double x = c.in;
        jpatcher_snappointtogrid(patcher, &x, nullptr);
        EXPECT_EQ(x, c.out) << c.in;
    }
    atom zero;
    atom_setfloat(&zero, 0);
    // Rounding to a multiple of the step divides by it, so a step of 0 needs a path of its own
    // that leaves the coordinate as it came.
    object_attr_setvalueof(patcher, gensym("gridsize"), 1, &zero);
    double x = 7.5;
    jpatcher_snappointtogrid(patcher, &x, nullptr);
    EXPECT_EQ(x, 7.5) << "a grid step of 0 is no grid: nothing snaps";
}

TEST_F(GeometryTest, SnappingToARightEdgeKeepsToTheThreshold)
{
    // The right edge of obj-3 is at 200 + 20 = 220. With a threshold of 5, a start of 218 is 2
    // away and is pulled to 220, while 226 is 6 away and must come back unchanged with no box
    // returned. obj-4 has the same right edge, but the point at y = 10 is level with obj-3.
    for (double start : {218.0, 226.0}) {
        double x = start, y = 10;
        object *to =
            jpatcher_snappointtoobject(patcher, nullptr, &x, &y, 0, nullptr, 0, nullptr, 3, 5);
        if (start == 218.0) {
            EXPECT_EQ(to, box("obj-3"));
            EXPECT_EQ(x, 220);
        } else {
            EXPECT_EQ(to, nullptr);
            EXPECT_EQ(x, start);
        }
    }
}

TEST_F(GeometryTest, ArrowsPreferBoxesInLine)
{
    // From obj-4, up: obj-3 overlaps it horizontally; obj-2 lies off to
    // the side at the same distance and loses.
    object *next = nullptr;
    jpatcher_findnextbox(patcher, nullptr, box("obj-4"), 1, 0, nullptr, &next);
    EXPECT_EQ(next, box("obj-3"));
    // Direction 4 goes right. obj-4 is below obj-3 in the same columns and does not count as being
    // to its right, so the answer is obj-5, although it is hidden: unlike clicks, this search does
    // not pass over hidden boxes.
    jpatcher_findnextbox(patcher, nullptr, box("obj-3"), 4, 0, nullptr, &next);
    EXPECT_EQ(next, box("obj-5"));
    // next still holds obj-5 from the call before, so finding nothing has to write a null and not
    // merely leave the pointer alone.
    jpatcher_findnextbox(patcher, nullptr, box("obj-5"), 4, 0, nullptr, &next);
    EXPECT_EQ(next, nullptr);
}

TEST_F(GeometryTest, SpansAndTabs)
{
    // The span is the union of the two rectangles: x runs from 200 to 220 and y from 0 to the
    // bottom of obj-4 at 40 + 20 = 60.
    std::vector<atom> pair = set({"obj-3", "obj-4"});
    t_rect r{};
    ASSERT_EQ(jpatcher_boxspan(patcher, nullptr, 2, pair.data(), &r), 0);
    EXPECT_EQ(r.x, 200);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 20);
    EXPECT_EQ(r.height, 60);
    object *empty = jpatcher_new_fromdictionary(nullptr);
    // r still holds the span of the pair, so a patcher without boxes must overwrite it with zeros.
    jpatcher_boxspan(empty, nullptr, 0, nullptr, &r);
    EXPECT_EQ(r.width + r.height + r.x + r.y, 0);
    object_free(empty);

    object *found = nullptr;
    long index = -1;
    // The point is inside obj-3, the reference box, which would win if it were not left out. obj-4
    // is then nearest, 30 below the point, while obj-2 ends at x = 150, 60 away.
    jpatcher_nearestconnectableinlet(patcher, nullptr, box("obj-3"), 0, count, all, &found, &index,
                                     210, 10);
    EXPECT_NE(found, box("obj-3")) << "never the reference box itself";
    EXPECT_EQ(found, box("obj-4"));

    std::vector<atom> order = set({"obj-2", "obj-4", "obj-1"});
    // With 1 as the second argument the array is sorted in place from front to back. Later boxes
    // of the document lie in front, so obj-4 comes first and obj-1 last.
    jpatcher_sortboxes_byzorder(patcher, 1, 3, order.data());
    EXPECT_EQ(atom_getobj(&order[0]), box("obj-4"));
    EXPECT_EQ(atom_getobj(&order[2]), box("obj-1"));
    long n = 3;
    std::vector<atom> drop = set({"obj-4"});
    // The exclusion works in place on both the array and its count, so the caller must use n
    // afterwards and not the vector's size.
    jpatcher_excludeboxes(patcher, 1, drop.data(), &n, order.data());
    EXPECT_EQ(n, 2);

    // The bag of a box's cords.
    jpatcher_connect(patcher, box("obj-3"), 0, box("obj-4"), 0);
    long bagged = 0;
    atom *bags = nullptr;
    ASSERT_EQ(jpatcher_baglines(patcher, box("obj-4"), &bagged, &bags), 0);
    ASSERT_EQ(bagged, 1);
    object *line = nullptr;
    EXPECT_EQ(
        dictionary_getdictionary((t_dictionary *)atom_getobj(bags), gensym("patchline"), &line), 0);
    // The caller owns both layers of the result: the dictionary in each atom and the array that
    // holds the atoms. Freeing the array alone would leak the dictionary, so the dictionary goes
    // first.
    object_free(atom_getobj(bags));
    sysmem_freeptr(bags);
    jpatcher_baglines(patcher, box("obj-1"), &bagged, &bags);
    EXPECT_EQ(bagged, 0);
}

TEST_F(GeometryTest, ASpanTakesTheCordsBetweenItsBoxesOnly)
{
    // Two cords bent far out, one to the right (obj-3 to obj-4) and one
    // down (obj-1 to obj-2), so that each one's part in a span shows.
    jpatcher_connect(patcher, box("obj-3"), 0, box("obj-4"), 0);
    jpatcher_connect(patcher, box("obj-1"), 0, box("obj-2"), 0);
    // The boxes themselves reach no further than 320 in either direction (the far corner of
    // obj-5). An edge at 600 or 500 can therefore only come from a cord's bend points.
    const double right[4] = {600, 10, 600, 50}, down[4] = {10, 500, 60, 500};
    int k = 0;
    // The bends are chosen by each cord's source box and not by its place in the list, so the test
    // does not depend on the order of the cords. k confirms that both connections were made.
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l), k++) {
        const double *bend = jpatchline_get_box1(l) == box("obj-3") ? right : down;
        atom mids[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(mids + i, bend[i]);
        object_attr_setvalueof(l, gensym("midpoints"), 4, mids);
    }
    ASSERT_EQ(k, 2);
    struct Case {
        std::vector<const char *> ids;  // empty: every box
        bool reachesRight, reachesDown;
    };
    // A cord counts only if both its ends are in the set. obj-3 with obj-2 holds one end of each
    // cord and so gets neither, and adding obj-1 to the first pair brings in nothing. The reversed
    // pairs show that the order of the boxes is irrelevant.
    const Case cases[] = {
        {{}, true, true},
        {{"obj-3", "obj-4"}, true, false},
        {{"obj-4", "obj-3", "obj-1"}, true, false},
        {{"obj-2", "obj-1", "obj-4"}, false, true},
        {{"obj-3", "obj-2"}, false, false},
        {{"obj-3"}, false, false},
    };
    for (const Case &c : cases) {
        std::vector<atom> chosen = set(c.ids);
        t_rect r{};
        ASSERT_EQ(jpatcher_boxspan(patcher, nullptr, (long)chosen.size(), chosen.data(), &r), 0);
        const std::string name = c.ids.empty() ? "all" : c.ids.front();
        EXPECT_EQ(r.x + r.width >= 600, c.reachesRight) << name << " " << c.ids.size();
        EXPECT_EQ(r.y + r.height >= 500, c.reachesDown) << name << " " << c.ids.size();
    }
}

}  // namespace
