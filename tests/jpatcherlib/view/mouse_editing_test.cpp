// Editing a patcher view with the mouse, driven by synthetic mouse events:
// clicks and Shift-clicks select, the rubber band selects by area, dragging
// moves (one undo step, Shift locks an axis, Alt duplicates from 4 pixels,
// a cord follows each step of a move of one of its boxes),
// the handles size (width-only boxes, the object's limits keep the anchored
// edge), neighbours snap at the margin, the scaling
// tool gives the handles back when it closes; the window rectangle drawn
// on the canvas is sized by its edges.

#include "mouse_support.h"

#include "kiv/jpatcher_services.h"
#include "kiv/jpatcher_views.h"
#include "kiv/jpatchline.h"

namespace {

using namespace kivtest;

// Three plain boxes (width-only: no grow flags).
const char *kBoxes =
    R"({"patcher": {"rect": [0.0, 0.0, 600.0, 400.0], "gridsize": [15.0, 15.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "kivtest.node", "id": "a", "patching_rect": [40.0, 40.0, 60.0, 20.0]}},
   {"box": {"kivclass": "kivtest.node", "id": "b", "patching_rect": [200.0, 40.0, 60.0, 20.0]}},
   {"box": {"kivclass": "kivtest.node", "id": "c", "patching_rect": [40.0, 200.0, 60.0, 20.0]}}],
  "lines": []}})";

class MouseEditing : public MouseFixture
{
protected:
    void SetUp() override
    {
        node_class_named("kivtest.node");
        load(kBoxes);
        setSwitches(0, 0);
    }
};

// Inside each box's body, clear of its inlets and outlets.
constexpr double kAx = 70, kAy = 50, kBx = 230, kBy = 50;

TEST_F(MouseEditing, ClicksAndShiftClicksSelectAsUsersExpect)
{
    click(kAx, kAy);
    EXPECT_EQ(selected(), std::vector<object *>{box("a")});

    // Shift-click on an unselected box selects it at the press and keeps it.
    press(kBx, kBy, kShift);
    EXPECT_EQ(selected(), (std::vector<object *>{box("a"), box("b")}));
    release(kBx, kBy, kShift);
    EXPECT_EQ(selected().size(), 2u);

    // A plain click on one box of the selection leaves only that box at the
    // release; the press alone keeps both (a drag would move both).
    press(kAx, kAy);
    EXPECT_EQ(selected().size(), 2u);
    release(kAx, kAy);
    EXPECT_EQ(selected(), std::vector<object *>{box("a")});

    // Shift-click on a selected box deselects it at the release.
    press(kAx, kAy, kShift);
    EXPECT_EQ(selected().size(), 1u);
    release(kAx, kAy, kShift);
    EXPECT_TRUE(selected().empty());

    // A click on the empty canvas deselects everything.
    click(kAx, kAy);
    click(400, 300);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(undoSize(), 0) << "selecting is no edit";
}

TEST_F(MouseEditing, TheRubberBandSelectsByAreaAndShiftTogglesTheStartState)
{
    press(20, 20);
    drag(60, 100);
    EXPECT_EQ(one("bandactive"), 1);
    drag(120, 250);
    release(120, 250);
    EXPECT_EQ(selected(), (std::vector<object *>{box("a"), box("c")}));
    EXPECT_EQ(one("bandactive"), 0);

    // With Shift, each box in the band takes the state opposite to the one
    // it had when the band began: a goes, b comes, c (outside) stays (and
    // keeps its place before the newcomer).
    dragFromTo(20, 20, 300, 80, kShift);
    EXPECT_EQ(selected(), (std::vector<object *>{box("c"), box("b")}));
    // A band that touches only the margin around a box does not take it.
    dragFromTo(300, 300, 105, 66);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(undoSize(), 0);
}

TEST_F(MouseEditing, DraggingMovesTheSelectionAsOneUndoStep)
{
    click(kAx, kAy);
    click(kBx, kBy, kShift);
    press(kAx, kAy);
    drag(kAx + 10, kAy + 5);
    drag(kAx + 30, kAy + 17);
    release(kAx + 30, kAy + 17);
    EXPECT_EQ(rect("a").x, 70);
    EXPECT_EQ(rect("a").y, 57);
    EXPECT_EQ(rect("b").x, 230) << "the whole selection moves";
    EXPECT_EQ(undoSize(), 1);
    EXPECT_EQ(selected().size(), 2u) << "a move keeps the selection";
    undo();
    EXPECT_EQ(rect("a").x, 40);
    EXPECT_EQ(rect("a").y, 40);
    EXPECT_EQ(rect("b").x, 200);
}

// Where the cord is drawn after each step, against where it is drawn once
// every cord has been placed anew: the same, for either end's box, by the
// mouse and by the arrow keys.
TEST_F(MouseEditing, ACordIsRedrawnAtEachStepOfAMoveOfOneOfItsBoxes)
{
    ASSERT_EQ(jpatcher_connect(patcher, box("a"), 0, box("c"), 0), 0);
    object *cord = jpatcher_get_firstline(patcher);
    ASSERT_NE(cord, nullptr);
    auto drawn = [&] {
        double out[4] = {0, 0, 0, 0};
        EXPECT_EQ(patcherview_probe(view, "linebounds", cord, out, 4), 4);
        return std::vector<double>(out, out + 4);
    };
    auto placedAnew = [&] {
        jpatcher_notifyalllineschanged(patcher);
        return drawn();
    };
    for (const char *id : {"a", "c"}) {
        SCOPED_TRACE(id);
        const t_rect r = rect(id);
        const double cx = r.x + 30, cy = r.y + 10;
        press(cx, cy);
        for (int step = 1; step <= 3; step++) {
            const std::vector<double> before = drawn();
            drag(cx + 7 * step, cy + 5 * step);
            const std::vector<double> now = drawn();
            EXPECT_NE(now, before) << "step " << step;
            EXPECT_EQ(now, placedAnew()) << "step " << step;
        }
        release(cx + 21, cy + 15);
        double key[3] = {29, 0, 0};  // the right arrow
        const std::vector<double> before = drawn();
        ASSERT_EQ(patcherview_keys_probe(view, "press", key, 3), 1);
        const std::vector<double> now = drawn();
        EXPECT_NE(now, before);
        EXPECT_EQ(now, placedAnew());
    }
}

TEST_F(MouseEditing, ShiftLocksAMoveToOneAxis)
{
    struct Case {
        double dx, dy, wantdx, wantdy;
    } cases[] = {
        {5, 30, 0, 30},    // mostly vertical, sideways within 9: vertical only
        {12, 30, 12, 30},  // sideways beyond 9: diagonal
        {30, 5, 30, 0},    // mostly horizontal
        {30, 12, 30, 12},
    };
    click(kAx, kAy);
    for (const Case &c : cases) {
        press(kAx, kAy, kShift);
        drag(kAx + c.dx, kAy + c.dy, kShift);
        release(kAx + c.dx, kAy + c.dy, kShift);
        EXPECT_EQ(rect("a").x, 40 + c.wantdx) << c.dx << "," << c.dy;
        EXPECT_EQ(rect("a").y, 40 + c.wantdy) << c.dx << "," << c.dy;
        undo();
    }
}

TEST_F(MouseEditing, AltDragDuplicatesFrom4PixelsAndOneUndoTakesCopyAndMove)
{
    click(kAx, kAy);
    const long before = boxCount();
    press(kAx, kAy, kAlt);
    drag(kAx + 3, kAy, kAlt);
    EXPECT_EQ(boxCount(), before) << "3 pixels: no copy";
    EXPECT_EQ(rect("a").x, 40) << "and no move";

    drag(kAx + 4, kAy, kAlt);
    EXPECT_EQ(boxCount(), before + 1) << "4 pixels: one copy";
    drag(kAx + 24, kAy + 30, kAlt);
    release(kAx + 24, kAy + 30, kAlt);
    EXPECT_EQ(boxCount(), before + 1);
    EXPECT_EQ(rect("a").x, 40) << "the original stays";
    ASSERT_EQ(selected().size(), 1u);
    object *copy = selected()[0];
    EXPECT_NE(copy, box("a"));
    EXPECT_EQ(rect(copy).x, 64);
    EXPECT_EQ(rect(copy).y, 70);
    EXPECT_EQ(undoSize(), 1);
    undo();
    EXPECT_EQ(boxCount(), before);
    EXPECT_EQ(rect("a").x, 40);
}

TEST_F(MouseEditing, SelectedBoxesShowOneSetOfHandlesThatSizeTheWidthOnly)
{
    click(kAx, kAy);
    ASSERT_EQ(one("sizinghandles"), 4);
    // Telling the selection again, or the same set in another order, never
    // adds a second set of handles.
    setSelected({box("a")});
    setSelected({box("a")});
    EXPECT_EQ(one("sizinghandles"), 4);
    setSelected({box("a"), box("b")});
    setSelected({box("b"), box("a")});
    EXPECT_EQ(one("sizinghandles"), 8);
    setSelected({box("a")});
    EXPECT_EQ(one("sizinghandles"), 4);

    // 8-unit squares centred on the border's corners (the border is 1
    // thick); a width-only box's corners size sideways (modes 7 and 3).
    const std::vector<double> want[] = {{0, 7, 36.5, 36.5, 8, 8},
                                        {2, 3, 95.5, 36.5, 8, 8},
                                        {4, 3, 95.5, 55.5, 8, 8},
                                        {6, 7, 36.5, 55.5, 8, 8}};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(probe("sizinghandle", nullptr, {(double)i}), want[i]) << i;

    // Dragging the bottom-right handle: the width follows, the height stays.
    press(99, 59);
    drag(129, 89);
    release(129, 89);
    EXPECT_EQ(rect("a").width, 90);
    EXPECT_EQ(rect("a").height, 20);
    EXPECT_EQ(rect("a").x, 40);
    EXPECT_EQ(undoSize(), 1);
    EXPECT_EQ(one("sizinghandles"), 4);
    undo();
    EXPECT_EQ(rect("a").width, 60);
}

TEST_F(MouseEditing, TheObjectsSizeLimitKeepsTheAnchoredEdge)
{
    narrow_class();
    object *n = make_box(
        patcher,
        R"({"kivclass": "kivtest.narrow", "id": "n", "patching_rect": [300.0, 200.0, 80.0, 20.0]})");
    ASSERT_NE(n, nullptr);
    ((t_jbox *)n)->b_boxstate &= ~2;  // laid out, as after its first paint: limits apply
    click(340, 210);
    ASSERT_EQ(selected(), std::vector<object *>{n});
    // The top-left handle moves the left edge: 150 wide would be too wide.
    press(300, 200);
    drag(230, 200);
    release(230, 200);
    EXPECT_EQ(rect(n).width, 100);
    EXPECT_EQ(rect(n).x + rect(n).width, 380) << "the right edge stays";
}

TEST_F(MouseEditing, ANeighbourSnapsAtTheBoxMarginAndLinedUpEdgesShowAGuide)
{
    setSwitches(0, 1);
    EXPECT_EQ(one("snapmargin"), 2);
    click(kBx, kBy);
    // b's left edge comes within 3 units of the margin beside a's right
    // edge at 100: the gap, not the edge, lines up.
    press(kBx, kBy);
    drag(kBx - 95, kBy);
    EXPECT_EQ(rect("b").x, 102);
    release(kBx - 95, kBy);
    EXPECT_EQ(undoSize(), 1);
    undo();

    // Far from any neighbour, b's left edge lines up with a's and c's at
    // 40, and a guide shows it while dragging.
    press(kBx, kBy);
    drag(kBx + 1, kBy + 100);
    EXPECT_EQ(rect("b").x, 201);
    EXPECT_EQ(one("guides"), 0);
    drag(kBx - 159, kBy + 100);
    EXPECT_EQ(rect("b").x, 40);
    ASSERT_EQ(one("guides"), 1);
    // From the top of the box snapped to (c) to the bottom of b.
    EXPECT_EQ(probe("guide", nullptr, {0}), (std::vector<double>{40, 140, 1, 80}));
    release(kBx - 159, kBy + 100);
    EXPECT_EQ(one("guides"), 0);

    // Command held while dragging swaps the switches: with objects on,
    // nothing snaps.
    undo();
    press(kBx, kBy);
    drag(kBx - 95, kBy, kCommand);
    EXPECT_EQ(rect("b").x, 105);
    release(kBx - 95, kBy, kCommand);
}

// A cord into the moved box that runs almost straight down is made
// straight (the box's inlet moves under the outlet), the guide runs along
// the cord clear of both ports, and a cord further off leaves the box be.
TEST_F(MouseEditing, AMovedBoxLinesItsCordUpStraightWithAGuideAlongIt)
{
    setSwitches(0, 1);
    ASSERT_EQ(jpatcher_connect(patcher, box("a"), 1, box("c"), 0), 0);
    object *cord = jpatcher_get_firstline(patcher);
    double sx, sy, ex, ey;
    jpatchline_get_startpoint(cord, &sx, &sy);
    jpatchline_get_endpoint(cord, &ex, &ey);
    // c's inlet 2 units right of a's right outlet, far from other edges.
    t_rect r = rect("c");
    r.x += sx - ex + 2;
    jbox_set_patching_rect(box("c"), &r);
    const double cx = r.x + 30, cy = r.y + 10;
    press(cx, cy);
    drag(cx + 1, cy);
    jpatchline_get_endpoint(cord, &ex, &ey);
    EXPECT_DOUBLE_EQ(ex, sx) << "3 units off, within the tolerance";
    ASSERT_EQ(one("guides"), 1);
    std::vector<double> g = probe("guide", nullptr, {0});
    // From the outlet to the inlet as the patcher places them, 4 units
    // clear of each.
    long index = -1, into = 0;
    double px, py, ox, oy;
    jpatcher_snapobjecttoconnection(patcher, box("c"), 0, nullptr, 0, &index, &px, &py, &into, &ox,
                                    &oy, 0);
    ASSERT_EQ(index, 0);
    EXPECT_DOUBLE_EQ(g[0], sx);
    EXPECT_DOUBLE_EQ(g[1], oy + 4);
    EXPECT_DOUBLE_EQ(g[1] + g[3], py - 4);
    release(cx + 1, cy);
    EXPECT_EQ(undoSize(), 1);
    undo();
    EXPECT_EQ(rect("c").x, r.x);

    // 6 units off: beyond the tolerance, the box follows the mouse.
    press(cx, cy);
    drag(cx + 4, cy);
    EXPECT_EQ(rect("c").x, r.x + 4);
    release(cx + 4, cy);
}

TEST_F(MouseEditing, TheScalingToolScalesAsOneStepAndClosingItGivesTheHandlesBack)
{
    // A rubber band released with Command opens the tool on the selection.
    dragFromTo(20, 20, 300, 80, kCommand);
    ASSERT_EQ(selected().size(), 2u);
    EXPECT_EQ(probe("scaletool"), (std::vector<double>{1, 40, 40, 220, 20}));
    EXPECT_EQ(one("sizinghandles"), 0) << "the tool's grips replace them";

    // Dragging the right grip doubles the spacing and the widths; boxes
    // that grow in width only keep their shape.
    dragFromTo(260, 50, 480, 50);
    EXPECT_EQ(rect("a").x, 40);
    EXPECT_EQ(rect("a").width, 120);
    EXPECT_EQ(rect("a").height, 40);
    EXPECT_EQ(rect("b").x, 360);
    EXPECT_EQ(undoSize(), 1);
    EXPECT_EQ(probe("scaletool"), (std::vector<double>{1, 40, 40, 440, 40}));
    undo();
    EXPECT_EQ(rect("b").x, 200);

    // Closing it with the selection unchanged (a Command band over nothing,
    // Shift keeping the selection) gives the handles back.
    dragFromTo(400, 300, 450, 350, kCommand | kShift);
    EXPECT_EQ(one("scaletool"), 0);
    EXPECT_EQ(one("sizinghandles"), 8);
    // A selection change closes it too; the handles follow the selection.
    dragFromTo(20, 20, 300, 80, kCommand);
    ASSERT_EQ(one("scaletool"), 1);
    setSelected({box("c")});
    EXPECT_EQ(one("scaletool"), 0);
    EXPECT_EQ(one("sizinghandles"), 4);
}

// While a grip is dragged the readout gives the frame's size against its
// size at the press, labelled "scale", or "scale spacing" with Command held
// (the boxes then keep their sizes); the body's drag reads as a move. The
// readout goes with the release.
TEST_F(MouseEditing, TheScalingToolsReadoutNamesTheGestureAndItsExtent)
{
    dragFromTo(20, 20, 300, 80, kCommand);
    ASSERT_EQ(probe("scaletool"), (std::vector<double>{1, 40, 40, 220, 20}));
    auto readout = [&] { return std::string(patcherview_assisttext(view, "scale")); };
    // Each drag presses the right grip of the frame the last one left.
    struct Case {
        double from, to, y;  // the grip sits at the frame's mid-height
        long mods;
        std::string expected;
    };
    for (const Case &c :
         {Case{260, 370, 50, kNone, "scale: width=150.0% height=150.0%"},
          // The boxes keep their 90 x 30: 450 of 330 units.
          Case{370, 535, 55, kCommand, "scale spacing: width=136.4% height=100.0%"}}) {
        press(c.from, c.y, c.mods);
        drag(c.to, c.y, c.mods);
        EXPECT_EQ(readout(), c.expected);
        release(c.to, c.y, c.mods);
        EXPECT_EQ(readout(), "");
    }
    ASSERT_EQ(probe("scaletool"), (std::vector<double>{1, 40, 40, 450, 30}));
    press(200, 55);
    drag(230, 70);
    EXPECT_EQ(readout(), "move: \xce\x94x=30 \xce\x94y=15");
    release(230, 70);
    EXPECT_EQ(readout(), "");
}

TEST_F(MouseEditing, TheWindowRectanglesEdgesAreGrabbedWithin2UnitsAndNeverShrinkBelow5)
{
    const double start[4] = {10, 20, 300, 250};
    atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, start[i]);
    ASSERT_EQ(object_attr_setvalueof(patcher, gensym("openrect"), 4, r), 0);
    auto openrect = [&] {
        double v[4] = {0};
        object_attr_getdouble_array(patcher, gensym("openrect"), 4, v);
        return std::vector<double>(v, v + 4);
    };
    // 3 units off the right edge (measured from the canvas origin): a band.
    dragFromTo(303, 120, 340, 130);
    EXPECT_EQ(openrect(), (std::vector<double>{10, 20, 300, 250}));
    EXPECT_EQ(undoSize(), 0);

    press(302, 120);
    drag(340, 120);
    EXPECT_EQ(openrect(), (std::vector<double>{10, 20, 338, 250}));
    drag(-100, 120);
    EXPECT_EQ(openrect(), (std::vector<double>{10, 20, 5, 250})) << "never below 5";
    release(-100, 120);
    EXPECT_EQ(undoSize(), 1);
    undo();
    EXPECT_EQ(openrect(), (std::vector<double>{10, 20, 300, 250}));

    // The bottom edge, and both at the corner.
    dragFromTo(299, 249, 320, 280);
    EXPECT_EQ(openrect(), (std::vector<double>{10, 20, 321, 281}));
}

}  // namespace
