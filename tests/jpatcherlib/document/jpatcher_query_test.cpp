// Box queries: filters keep the passing boxes in place and in order (the
// half-open box rectangle, attribute comparisons with and without invert,
// the error texts), the nearest neighbours fill their slots without
// sorting, boxes by class, and cords a box could line up with run downward.

#include "jpatcherlib/patcher_support.h"

#include "kiv/jpatcher_services.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Boxes "a" to "e" (ids obj-1 ...), x, y, value.
const char *kDocument = R"({"patcher": {"boxes": [
  {"box": {"kivclass": "kivtest.node", "id": "obj-1", "patching_rect": [0, 0, 20, 20], "value": 3}},
  {"box": {"kivclass": "kivtest.node", "id": "obj-2", "patching_rect": [0, 30, 20, 20], "value": 5}},
  {"box": {"kivclass": "kivtest.node", "id": "obj-3", "patching_rect": [0, 50, 20, 20], "value": 9}},
  {"box": {"kivclass": "kivtest.node", "id": "obj-4", "patching_rect": [0, 40, 20, 20]}},
  {"box": {"kivclass": "kivtest.text", "id": "obj-5", "patching_rect": [0, -60, 20, 20]}}
]}})";

// Puts the boxes into atoms in the patcher's own order. The atoms only point at the boxes, and the
// queries overwrite the array, so each case needs a fresh list.
std::vector<atom> all_boxes(object *p)
{
    std::vector<atom> out;
    for (object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        atom a;
        atom_setobj(&a, b);
        out.push_back(a);
    }
    return out;
}

// Reads only the first count atoms, because a query shrinks the count and not the vector.
std::vector<std::string> ids(const std::vector<atom> &boxes, long count)
{
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(jbox_get_id((object *)atom_getobj(&boxes[(size_t)i]))->name);
    return out;
}

using Ids = std::vector<std::string>;

// Each test gets its own freshly loaded patcher, so cords made in one test do not reach another.
class PatcherQuery : public testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        patcher = load_document(kDocument, false);
        ASSERT_NE(patcher, nullptr);
        ASSERT_EQ(jpatcher_get_count(patcher), 5);
    }
    void TearDown() override { object_free(patcher); }
    object *box(const char *id) { return jpatcher_getboxfromid(patcher, gensym(id)); }
    object *patcher = nullptr;
};

}  // namespace

TEST_F(PatcherQuery, PointsHitTheHalfOpenRectangle)
{
    struct Case {
        t_pt pt;
        Ids kept;
    };
    // The left and top edges belong to a box, the right and bottom ones do not. At y 50, obj-2 (30
    // to 50) is out while obj-3 (50 to 70) and obj-4 (40 to 60) are in; x 20 misses obj-2, and y
    // 70 misses obj-3.
    const Case cases[] = {
        {{0, 35}, {"obj-2"}}, {{20, 35}, {}}, {{10, 50}, {"obj-3", "obj-4"}}, {{5, 70}, {}}};
    for (const Case &c : cases) {
        std::vector<atom> boxes = all_boxes(patcher);
        // Goes in as the number of atoms and comes back as the number kept.
        long n = (long)boxes.size();
        ASSERT_EQ(
            jpatcher_ptintersectsboxrect(patcher, c.pt, gensym("patching_rect"), &n, boxes.data()),
            0);
        EXPECT_EQ(ids(boxes, n), c.kept) << c.pt.x << "," << c.pt.y;
    }
    EXPECT_EQ(jpatcher_ptintersectsboxrect(patcher, {0, 0}, nullptr, nullptr, nullptr), -1);
}

TEST_F(PatcherQuery, AttributeTests)
{
    struct Case {
        const char *attr;
        long op, invert, value;
        Ids kept;
    };
    // Op 1 keeps values at or above the operand (5 and 9 for 5), -1 those below it, 0 equal ones.
    // obj-4 gives no value in the document and counts as below 5. A box lacking the attribute is
    // dropped even when the test is inverted.
    const Case cases[] = {
        {"value", 1, 0, 5, {"obj-2", "obj-3"}},
        {"value", 1, 1, 5, {"obj-1", "obj-4"}},
        {"value", -1, 0, 5, {"obj-1", "obj-4"}},
        {"value", 0, 0, 9, {"obj-3"}},
        {"nosuchattr", 0, 1, 9, {}},
    };
    for (const Case &c : cases) {
        std::vector<atom> boxes = all_boxes(patcher);
        boxes.pop_back();  // the text box has no "value"
        long n = (long)boxes.size();
        atom v;
        atom_setlong(&v, c.value);
        jpatcher_queryattr(patcher, gensym(c.attr), c.op, c.invert, 1, &v, &n, boxes.data());
        EXPECT_EQ(ids(boxes, n), c.kept) << c.attr << " " << c.op << " " << c.invert;
    }
    ConsoleCapture console;
    std::vector<atom> boxes = all_boxes(patcher);
    // Only the first box is offered; the unknown op 7 must drop it as well as post the error.
    long n = 1;
    atom v;
    atom_setlong(&v, 1);
    jpatcher_queryattr(patcher, gensym("value"), 7, 0, 1, &v, &n, boxes.data());
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(console.contains("jpatcher_queryattr: unknown attr_op"));
}

TEST_F(PatcherQuery, NeighboursAndBoxesByClass)
{
    long n = 0;
    atom *near = nullptr;
    // Asks for at most two. From obj-1 at y 0 the others lie 30 (obj-2), 40 (obj-4), 50 (obj-3)
    // and 60 (obj-5) away, so obj-2 and obj-4 are returned.
    ASSERT_EQ(jpatcher_getneighbors(patcher, box("obj-1"), nullptr, 2, 0, &n, &near), 0);
    std::vector<atom> found(near, near + n);
    EXPECT_EQ(ids(found, n), (Ids{"obj-2", "obj-4"}));
    // The call allocates the array and the caller frees it, after copying out what it needs.
    sysmem_freeptr(near);

    symbol *excluded[] = {gensym("kivtest.node"), gensym("")};
    ASSERT_EQ(jpatcher_getneighbors(patcher, box("obj-1"), excluded, 2, 1, &n, &near), 0);
    found.assign(near, near + n);
    // With the nodes ruled out only the text box remains, so fewer boxes than the two asked for
    // come back.
    EXPECT_EQ(ids(found, n), (Ids{"obj-5"}));
    sysmem_freeptr(near);

    // Counting starts at 1 within the class: 0 is out of range, and so is 5, as the document has
    // four nodes.
    EXPECT_EQ(jpatcher_nthintobox(patcher, gensym("kivtest.node"), 2), box("obj-2"));
    EXPECT_EQ(jpatcher_nthintobox(patcher, gensym("kivtest.node"), 0), nullptr);
    EXPECT_EQ(jpatcher_nthintobox(patcher, gensym("kivtest.node"), 5), nullptr);
}

TEST_F(PatcherQuery, OnlyDownwardStraightCordsSnap)
{
    ASSERT_EQ(jpatcher_connect(patcher, box("obj-1"), 0, box("obj-2"), 0), 0);
    ASSERT_EQ(jpatcher_connect(patcher, box("obj-1"), 1, box("obj-4"), 1), 0);
    // The starting values differ from the first expected results, so a call that wrote nothing
    // would fail the checks.
    long index = -2, into = -1;
    double x = 0, y = 0, ox = 0, oy = 0;
    jpatcher_snapobjecttoconnection(patcher, box("obj-1"), 0, nullptr, 0, &index, &x, &y, &into,
                                    &ox, &oy, 2);
    // Both cords out of obj-1 run straight down; the higher outlet wins.
    EXPECT_EQ(index, 1);
    // 0 says that the box is at the cord's source end, 1 that it is at the destination.
    EXPECT_EQ(into, 0);
    EXPECT_LT(y, oy);

    // Seen from the lower box the same cord ends at its inlet.
    jpatcher_snapobjecttoconnection(patcher, box("obj-2"), 0, nullptr, 0, &index, &x, &y, &into,
                                    &ox, &oy, 2);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(into, 1);

    // A cord that runs upward is never chosen.
    ASSERT_EQ(jpatcher_connect(patcher, box("obj-3"), 0, box("obj-1"), 0), 0);
    // This is obj-3's only cord, running from y 50 up to obj-1 at y 0, so no candidate is left and
    // index becomes -1.
    jpatcher_snapobjecttoconnection(patcher, box("obj-3"), 0, nullptr, 0, &index, &x, &y, &into,
                                    &ox, &oy, 2);
    EXPECT_EQ(index, -1);
}
