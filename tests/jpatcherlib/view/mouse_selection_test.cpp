// The selection at scale and what the mouse makes around it: each step of
// a rubber band changes only the boxes that enter or leave it and the
// view's clients hear once per change; sizing handles exist for selected
// boxes in sight, and a selected box gets them when it comes into sight; a
// double-click on the empty canvas opens a new object box there; a box
// dropped to be selected is selected in the view; a box's first paint
// applies its object's size limits while a box never shown is written as
// it was read.

#include "mouse_support.h"

#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/registry.h"
#include "probes/probes.h"

#include <set>
#include <string>

namespace {

using namespace kivtest;

// A view client that counts the "selectedboxes" changes it hears.
struct Listener {
    object ob;
    long heard;
};

void *listener_notify(Listener *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg == S("attr_modified") && data &&
        (symbol *)object_method((object *)data, S("getname")) == S("selectedboxes"))
        x->heard++;
    return nullptr;
}

Listener *new_listener()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("mouseselection.listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, (method)listener_notify, "notify", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    Listener *x = (Listener *)object_alloc(c);
    x->heard = 0;
    return x;
}

// A grid of 8 columns and 6 rows of 40 x 20 boxes, 60 and 40 apart, from
// (20, 20): the view (400 x 300) shows part of it.
constexpr int kCols = 8, kRows = 6;
t_rect grid_rect(int i) { return {20.0 + 60 * (i % kCols), 20.0 + 40 * (i / kCols), 40, 20}; }

std::string grid_document()
{
    std::string d = R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0, "boxes": [)";
    for (int i = 0; i < kCols * kRows; i++) {
        const t_rect r = grid_rect(i);
        d += std::string(i ? "," : "") + R"({"box": {"kivclass": "kivtest.node", "id": "n)" +
             std::to_string(i) + R"(", "patching_rect": [)" + std::to_string(r.x) + "," +
             std::to_string(r.y) + ",40,20]}}";
    }
    return d + R"(], "lines": []}})";
}

class MouseSelection : public MouseFixture
{
protected:
    void SetUp() override
    {
        node_class_named("kivtest.node");
        load(grid_document().c_str());
        setSwitches(0, 0);
        listener = new_listener();
        object_attach_byptr_register(listener, view, S("nobox"));
    }
    void TearDown() override
    {
        object_detach_byptr(listener, view);
        object_free(listener);
        MouseFixture::TearDown();
    }
    object *node(int i) { return box(("n" + std::to_string(i)).c_str()); }
    std::set<object *> selectedSet()
    {
        const std::vector<object *> v = selected();
        return {v.begin(), v.end()};
    }
    long heard() const { return listener->heard; }

    Listener *listener = nullptr;
};

// The boxes a band from p to q meets (canvas units at zoom 1 are world
// pixels; a band without width or height meets nothing).
bool band_meets(const t_rect &r, double px, double py, double qx, double qy)
{
    const double x0 = std::min(px, qx), x1 = std::max(px, qx), y0 = std::min(py, qy),
                 y1 = std::max(py, qy);
    return x1 > x0 && y1 > y0 && r.x < x1 && x0 < r.x + r.width && r.y < y1 && y0 < r.y + r.height;
}

TEST_F(MouseSelection, EachBandStepSelectsWhatItMeetsAndIsHeardOncePerChange)
{
    // The band swings round its start, grows, shrinks, stands still and
    // crosses to the other side, with and without Shift (which toggles the
    // state each box had when the band began).
    const double sx = 235, sy = 125;
    const std::vector<std::pair<double, double>> path = {
        {240, 130}, {300, 170}, {300, 170}, {420, 250}, {410, 240}, {260, 130}, {120, 60},
        {30, 30},   {30, 250},  {470, 250}, {470, 30},  {236, 126}, {235, 300}, {5, 5}};
    for (long mods : {kNone, kShift}) {
        SCOPED_TRACE(mods);
        // Before a Shift band, every third box is selected.
        std::set<object *> before;
        std::vector<object *> start;
        if (mods == kShift)
            for (int i = 0; i < kCols * kRows; i += 3)
                start.push_back(node(i));
        setSelected(start);
        before.insert(start.begin(), start.end());
        press(sx, sy, mods);
        std::set<object *> last = selectedSet();
        for (auto [qx, qy] : path) {
            SCOPED_TRACE(testing::Message() << "to " << qx << ", " << qy);
            const long was = heard();
            drag(qx, qy, mods);
            std::set<object *> want;
            for (int i = 0; i < kCols * kRows; i++) {
                const bool hit = band_meets(grid_rect(i), sx, sy, qx, qy);
                if (mods == kShift ? hit != (before.count(node(i)) > 0) : hit)
                    want.insert(node(i));
            }
            ASSERT_EQ(selectedSet(), want);
            EXPECT_EQ(heard() - was, want == last ? 0 : 1);
            last = want;
        }
        release(5, 5, mods);
    }
}

TEST_F(MouseSelection, OnlyAChangeIsHeardAndWhatStaysKeepsItsPlace)
{
    // A press on the one selected box changes nothing and tells nobody;
    // a Shift-click adds a box, heard once; the view's order is the order
    // of selecting.
    click(30, 30);
    ASSERT_EQ(selected(), std::vector<object *>{node(0)});
    long was = heard();
    click(30, 30);
    EXPECT_EQ(heard(), was);
    click(150, 70, kShift);  // n10
    EXPECT_EQ(heard(), was + 1);
    click(90, 30, kShift);  // n1
    EXPECT_EQ(selected(), (std::vector<object *>{node(0), node(10), node(1)}));
    // Deleting a selected box takes it out of the selection, heard once.
    was = heard();
    object_free(node(10));
    EXPECT_EQ(selected(), (std::vector<object *>{node(0), node(1)}));
    EXPECT_EQ(heard(), was + 1);
    EXPECT_EQ(one("sizinghandles"), 8);
}

TEST_F(MouseSelection, HandlesFollowSelectedBoxesIntoSight)
{
    // n0 at (20, 20) is in sight, n47 at (440, 220) is not: of all the
    // boxes selected, only those in sight have handles.
    std::vector<object *> all;
    for (int i = 0; i < kCols * kRows; i++)
        all.push_back(node(i));
    setSelected(all);
    const double shown = one("sizinghandles");
    EXPECT_GE(shown, 4);
    EXPECT_LT(shown, 4.0 * kCols * kRows);
    EXPECT_EQ((long)shown % 4, 0);

    // A selected box that moves into sight gets its four.
    setSelected({node(0), node(kCols * kRows - 1)});
    EXPECT_EQ(one("sizinghandles"), 4);
    object *far = node(kCols * kRows - 1);
    t_rect r = rect(far);
    r.x = 100;
    r.y = 100;
    jbox_set_patching_rect(far, &r);
    EXPECT_EQ(one("sizinghandles"), 8);
    // Deselected, its handles go; selected again, they come back once.
    setSelected({node(0)});
    EXPECT_EQ(one("sizinghandles"), 4);
    setSelected({node(0), far});
    EXPECT_EQ(one("sizinghandles"), 8);

    // Scrolling brings the handles of what comes into sight.
    object *corner = node(kCols * kRows - 2);  // at (380, 220)
    setSelected({corner});
    const double seen = one("sizinghandles");
    double v[4] = {300, 180, 200, 150};
    object_attr_setdouble_array(view, S("visiblecanvasrect"), 4, v);
    EXPECT_EQ(one("sizinghandles"), 4) << "it had " << seen << " before the scroll";
}

TEST_F(MouseSelection, ADoubleClickOnTheEmptyCanvasOpensANewObjectBoxThere)
{
    const long before = boxCount();
    // One click makes nothing; the second click of a double-click makes an
    // object box at the point, open for typing, as one undo step.
    click(30, 270);
    EXPECT_EQ(boxCount(), before);
    press(30, 270, kNone);
    EXPECT_EQ(mouse("up", 30, 270, kNone, 2), 0);
    ASSERT_EQ(boxCount(), before + 1);
    object *made = nullptr;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        made = b;
    EXPECT_EQ(jbox_get_kivclass(made), S("newobj"));
    EXPECT_EQ(rect(made).x, 30);
    EXPECT_EQ(rect(made).y, 270);
    EXPECT_EQ(object_attr_getobj(view, S("editbox")), made) << "open for typing";
    atom rv;
    object_method_typed(view, S("endeditbox"), 0, nullptr, &rv);
    undo();
    EXPECT_EQ(boxCount(), before);

    // With a modifier, or after a press on a box, a double-click makes nothing.
    press(30, 270, kShift);
    mouse("up", 30, 270, kShift, 2);
    click(40, 30);
    press(30, 270);
    mouse("up", 30, 270, kNone, 2);
    EXPECT_EQ(boxCount(), before);
}

TEST_F(MouseSelection, ADroppedBoxMadeToBeSelectedIsSelectedInTheView)
{
    // A box class dropped by name is made selected (an object box dropped
    // by a class name opens for typing instead, with nothing selected).
    setSelected({node(0)});
    const std::string own = jdrag_url_tostring("object:kivtest.node");
    ASSERT_EQ(patcherview_dragprobe(view, "interested", own.c_str(), 0, 0), 1);
    patcherview_dragprobe(view, "enter", own.c_str(), 30, 265);
    patcherview_dragprobe(view, "move", own.c_str(), 31, 266);
    patcherview_dragprobe(view, "drop", own.c_str(), 32, 267);
    ASSERT_EQ(boxCount(), kCols * kRows + 1);
    object *made = nullptr;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        made = b;
    EXPECT_EQ(selected(), std::vector<object *>{made});
    EXPECT_EQ(one("sizinghandles"), 4) << "it shows its handles";
    undo();
    EXPECT_EQ(boxCount(), kCols * kRows);
    EXPECT_TRUE(selected().empty());
}

TEST_F(MouseSelection, ABoxTakesItsSizeLimitsAtItsFirstPaintOnly)
{
    narrow_class();
    // Read 150 wide; never shown, it is written 150 wide.
    object *n = make_box(
        patcher,
        R"({"kivclass": "kivtest.narrow", "id": "n", "patching_rect": [100.0, 120.0, 150.0, 20.0]})");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(rect(n).width, 150);
    t_dictionary *d = dictionary_new();
    jbox_appendtodictionary((t_jbox *)n, d);
    long count = 0;
    atom *v = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("patching_rect"), &count, &v), 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(atom_getfloat(v + 2), 150);
    object_free(d);

    // Painted once, it takes the object's limit; the left edge stays.
    t_rect area = {0, 0, 400, 300};
    jgraphics_surface_destroy(patcherview_probe_image(view, &area));
    EXPECT_EQ(rect(n).width, 100);
    EXPECT_EQ(rect(n).x, 100);
    // From then on every size passes the check.
    click(140, 130);
    ASSERT_EQ(selected(), std::vector<object *>{n});
    press(200, 139);  // the bottom-right handle
    drag(300, 139);
    release(300, 139);
    EXPECT_EQ(rect(n).width, 100);
}

}  // namespace
