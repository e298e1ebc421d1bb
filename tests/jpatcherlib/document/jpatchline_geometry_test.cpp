// Cord geometry: end points sit on the tabs (the inlet end one pixel
// higher), "lineup" gives two or four bend points, "route" leads around a
// box in the way, bend points are inserted, moved and kept in line, rectangles hit the segment they cross, and a patcher with
// straight, curved and watched cords paints as its reference picture.

#include "jpatcherlib/jgraphics_support.h"
#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/atomtext.h"
#include "kiv/jedit.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/msgstack.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"
#include "kiv/wiretap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Checks the geometry of patch cords against a small document loaded afresh for the fixture's
// tests. They look up a cord by its source box, change it through direct calls, typed messages or
// the patcher controller, and read the bend points back as a flat list of x and y values. Expected
// positions are mostly computed from the cord's own start and end points, so they do not depend on
// the exact tab placement. The curved-cords preference and the tracing switch are shared state
// outside the patcher, so tests that change them must not leave them set for the next one. The
// history ring is tested without a patcher.
const char *kDoc = R"({"patcher":{"boxes":[
 {"box":{"kivclass":"kivtest.node","patching_rect":[20.0,20.0,40.0,22.0],"id":"obj-1","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[20.0,180.0,40.0,22.0],"id":"obj-2","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[120.0,20.0,40.0,22.0],"id":"obj-3","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[200.0,170.0,40.0,22.0],"id":"obj-4","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[250.0,20.0,40.0,22.0],"id":"obj-5","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[250.0,100.0,40.0,22.0],"id":"obj-6","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[10.0,90.0,80.0,30.0],"id":"obj-7","numinlets":2,"numoutlets":2,"outlettype":["",""]}}
],"lines":[
 {"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}},
 {"patchline":{"source":["obj-3",1],"destination":["obj-4",1]}},
 {"patchline":{"source":["obj-5",0],"destination":["obj-6",0]}}
]}})";

// Owns the patcher for the length of one test. Boxes and cords found through it are borrowed; a
// test that frees a cord itself must not use that pointer, or the cord's watchpoint, afterwards.
class CordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before loading because the document names its boxes by class.
        register_test_boxes();
        patcher = load_document(kDoc, false);
        // A fatal failure here makes the test framework skip the test body, so the tests can use
        // the patcher without checking it again.
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override
    {
        object_free(patcher);
        // The preference outlives the patcher. The picture test ends with it at 1, which would
        // leave later tests with curved cords.
        preferences_setlong("patchline_curved", 0);
    }
    // Returns the first cord whose source box has this id, or null when none has. Ids are compared
    // as symbols, by pointer, which works because gensym gives the same symbol for the same text.
    // A box with several outgoing cords would yield just the first in the patcher's list.
    object *cord(const char *from)
    {
        for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            if (jbox_get_id(jpatchline_get_box1(l)) == gensym(from))
                return l;
        return nullptr;
    }
    // Flattens the bend points to x0, y0, x1, y1 and so on, so the size is twice the number of
    // points and point i has its height at index 2 * i + 1. A cord without bends gives an empty
    // vector.
    std::vector<double> bends(object *l)
    {
        long n = 0;
        atom *v = nullptr;
        // With a null pointer and a count of 0 passed in, the getter supplies the block, and the
        // caller has to free it once the values are copied.
        object_attr_getvalueof(l, gensym("midpoints"), &n, &v);
        std::vector<double> out;
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(v + i));
        if (v)
            sysmem_freeptr(v);
        return out;
    }
    object *patcher = nullptr;
};

TEST_F(CordTest, EndPointsSitOnTheTabs)
{
    object *l = cord("obj-1");
    t_rect b1{}, b2{}, out{}, in{};
    jbox_getrect(jpatcher_getboxfromid(patcher, gensym("obj-1")), gensym("patching_rect"), &b1);
    jbox_getrect(jpatcher_getboxfromid(patcher, gensym("obj-2")), gensym("patching_rect"), &b2);
    // Tab rectangles are relative to their box, hence the box position added in the expectations
    // below. The last argument selects the outlet side with 1 and the inlet side with 0.
    jbox_ioplacement(jpatcher_getboxfromid(patcher, gensym("obj-1")), nullptr, 0, &out, nullptr, 1);
    jbox_ioplacement(jpatcher_getboxfromid(patcher, gensym("obj-2")), nullptr, 0, &in, nullptr, 0);
    double x, y;
    ASSERT_EQ(jpatchline_getstartpoint(l, &x, &y), 0);
    EXPECT_DOUBLE_EQ(x, b1.x + out.x + out.width / 2);
    EXPECT_DOUBLE_EQ(y, b1.y + out.y + out.height / 2);
    ASSERT_EQ(jpatchline_getendpoint(l, &x, &y), 0);
    EXPECT_DOUBLE_EQ(x, b2.x + in.x + in.width / 2);
    EXPECT_DOUBLE_EQ(y, b2.y + in.y + in.height / 2 - 1.0);
    EXPECT_EQ(jpatchline_getstartpoint(nullptr, &x, &y), -1);
    // x still held the inlet's position from the call before, so 0 shows that the failing call
    // clears its output.
    EXPECT_EQ(x, 0);
}

TEST_F(CordTest, LineupGivesTwoOrFourBends)
{
    object *down = cord("obj-1");
    double sx, sy, ex, ey;
    jpatchline_getstartpoint(down, &sx, &sy);
    jpatchline_getendpoint(down, &ex, &ey);
    ASSERT_EQ(jpatchline_lineup(down), 0);
    // Both bends lie at the mean height of the two ends, one in the outlet's column and one in the
    // inlet's, which gives a vertical, a horizontal and a vertical segment.
    EXPECT_EQ(bends(down), (std::vector<double>{sx, (sy + ey) / 2, ex, (sy + ey) / 2}));

    // An inlet above its outlet: leave downwards, come back over the top.
    object *b1 = jpatcher_getboxfromid(patcher, gensym("obj-6"));
    object *b2 = jpatcher_getboxfromid(patcher, gensym("obj-5"));
    // obj-6 at y 100 is the source and obj-5 at y 20 the destination, so this cord has to climb.
    // It is the one cord starting at obj-6, which lets the lookup by source find it.
    ASSERT_EQ(jpatcher_connect(patcher, b1, 1, b2, 1), 0);
    object *up = cord("obj-6");
    jpatchline_getstartpoint(up, &sx, &sy);
    jpatchline_getendpoint(up, &ex, &ey);
    jpatchline_lineup(up);
    const double c = (sx + ex) / 2;
    // The path drops 10 below the outlet, crosses to the column halfway between the ends, climbs
    // to 10 above the inlet and enters it from the top: four points, eight values.
    EXPECT_EQ(bends(up), (std::vector<double>{sx, sy + 10, c, sy + 10, c, ey - 10, ex, ey - 10}));
}

TEST_F(CordTest, ARouteLeadsAroundTheBoxInTheWay)
{
    object *l = cord("obj-1");
    t_rect wall{};
    // obj-7 covers x 10 to 90 and y 90 to 120, between obj-1 and obj-2. The same rectangle is
    // tested before and after routing, so the change from a hit to -1 comes from the new bends.
    jbox_getrect(jpatcher_getboxfromid(patcher, gensym("obj-7")), gensym("patching_rect"), &wall);
    EXPECT_GE(jpatchline_hittest(l, wall.x, wall.y, wall.width, wall.height), 0)
        << "the straight cord crosses the box";
    ASSERT_EQ(jpatchline_route(l), 0);
    EXPECT_FALSE(bends(l).empty());
    EXPECT_EQ(jpatchline_hittest(l, wall.x, wall.y, wall.width, wall.height), -1)
        << "the routed cord passes by";
}

TEST_F(CordTest, RectanglesHitTheSegmentTheyCross)
{
    object *l = cord("obj-3");
    double sx, sy, ex, ey;
    jpatchline_getstartpoint(l, &sx, &sy);
    jpatchline_getendpoint(l, &ex, &ey);
    preferences_setlong("patchline_curved", 0);
    const double mx = (sx + ex) / 2, my = (sy + ey) / 2;
    EXPECT_EQ(jpatchline_hittest(l, mx - 3, my - 3, 6, 6), 0) << "no bend points: the path";
    EXPECT_EQ(jpatchline_hittest(l, mx + 40, my - 3, 6, 6), -1);
    // The hit test now numbers three segments: 0 from the outlet to the first bend, 1 between the
    // bends, 2 from the second bend to the inlet.
    jpatchline_lineup(l);
    struct Case {
        t_rect r;
        long segment;
    };
    // The last case needs a true crossing test: the rectangle spans 10 pixels either side of the
    // vertical segment, but neither end of that segment lies inside it. The case before it sits 20
    // below the middle segment and well between the two columns, so it hits nothing.
    const Case cases[] = {
        {{sx - 3, sy + 5, 6, 6}, 0},      // leaving the outlet
        {{mx - 1, my - 3, 2, 6}, 1},      // along the middle
        {{ex - 3, ey - 20, 6, 6}, 2},     // arriving at the inlet
        {{mx, my + 20, 6, 6}, -1},        // off every segment
        {{sx - 10, sy + 20, 20, 10}, 0},  // across, no end inside
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.segment);
        EXPECT_EQ(jpatchline_hittest(l, c.r.x, c.r.y, c.r.width, c.r.height), c.segment);
    }
}

// A watchpoint put on a cord the way the patcher does it: the cord makes and
// owns it.
object *watch(object *line, long number, long flags)
{
    // The number is a request; when it is already taken the watchpoint gets another one.
    jpatchline_addwiretap(line, number, flags);
    return wiretap_forline(line);
}

// The picture: boxes as plain frames, a straight cord, a curved one and a
// watched one. KIV_WRITE_REFERENCE=1 writes the reference instead.
TEST_F(CordTest, PaintsAsItsReferencePicture)
{
    trace_enable(1);
    object *watched = watch(cord("obj-5"), 1, 1);
    ASSERT_NE(watched, nullptr);
    Canvas canvas(320, 240);
    const t_jrgba white{1, 1, 1, 1}, frame{0.3, 0.3, 0.3, 1};
    jgraphics_set_source_jrgba(canvas.g, &white);
    jgraphics_rectangle(canvas.g, 0, 0, 320, 240);
    jgraphics_fill(canvas.g);
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        t_rect r{};
        jbox_getrect(b, gensym("patching_rect"), &r);
        jgraphics_set_source_jrgba(canvas.g, &frame);
        jgraphics_set_line_width(canvas.g, 1);
        // Half a pixel in and one pixel smaller puts the one-pixel stroke inside the box: for x 20
        // and width 40 the lines are centred on 20.5 and 59.5 and cover pixels 20 to 59.
        jgraphics_rectangle(canvas.g, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1);
        jgraphics_stroke(canvas.g);
    }
    jpatchline_route(cord("obj-1"));
    // The preference applies to cords in general, so the order of switching and painting decides
    // which cord is drawn straight and which curved.
    preferences_setlong("patchline_curved", 0);
    jpatchline_paint(cord("obj-1"), canvas.g, 0);
    jpatchline_paint(cord("obj-5"), canvas.g, 1);
    preferences_setlong("patchline_curved", 1);
    jpatchline_paint(cord("obj-3"), canvas.g, 0);

    const std::string reference = std::string(KIV_TEST_DATA) + "/cords/patcher_cords.png";
    expect_matches_png(canvas.s, reference);
    trace_enable(0);
}

TEST_F(CordTest, WatchpointsNumberRecordAndForget)
{
    trace_enable(1);
    object *a = watch(cord("obj-1"), 5, 1);
    object *b = watch(cord("obj-3"), 5, 1);
    EXPECT_EQ(wiretap_get_id(a), 5);
    EXPECT_EQ(wiretap_get_id(b), 1) << "a number in use gives the lowest free one";
    // b was added second but has number 1 against 5, so it comes first.
    EXPECT_EQ(wiretap_nth(0), b) << "the list is in number order";

    auto sym = [](const char *s) {
        atom x;
        atom_setsym(&x, gensym(s));
        return x;
    };
    auto num = [](long n) {
        atom x;
        atom_setlong(&x, n);
        return x;
    };
    // This is the outlet the cord watched by a leaves from, so what is sent here is recorded by a
    // and not by b.
    outlet *o = (outlet *)jbox_getoutlet(jpatcher_getboxfromid(patcher, gensym("obj-1")), 0);
    atom l3[3] = {num(1), num(2), num(3)}, lx[2] = {sym("x"), num(2)}, one = num(1);
    struct Case {
        std::function<void()> send;
        std::vector<std::string> recorded;
    };
    // Plain numbers are recorded without a message name, but a list that starts with a symbol gets
    // "list" in front, so that "x" cannot be read as the name. The last two cases call the
    // watchpoint directly, with the argument count passed as a pointer-sized value.
    const Case cases[] = {
        {[&] { outlet_int(o, 7); }, {"7"}},
        {[&] { outlet_list(o, nullptr, 3, l3); }, {"1", "2", "3"}},
        {[&] { outlet_list(o, nullptr, 2, lx); }, {"list", "x", "2"}},
        {[&] { object_method(a, gensym("monitor"), gensym("bang"), (void *)0, nullptr); },
         {"bang"}},
        {[&] { object_method(a, gensym("monitor"), gensym("foo"), (void *)1, &one); },
         {"foo", "1"}},
    };
    // Runs on across the cases because the watchpoint counts messages, not atoms: the three-number
    // list adds 1.
    long count = 0;
    for (const Case &c : cases) {
        c.send();
        atom *last = nullptr;
        long n = wiretap_getlastmessage(a, &last);
        std::vector<std::string> got;
        for (long i = 0; i < n; i++) {
            char *t = nullptr;
            long size = 0;
            // Converting one atom at a time keeps the recorded items apart; the text block is
            // allocated by the call and freed after copying.
            atom_gettext(1, last + i, &size, &t, 0);
            got.push_back(t);
            sysmem_freeptr(t);
        }
        sysmem_freeptr(last);
        EXPECT_EQ(got, c.recorded);
        EXPECT_EQ(wiretap_getcount(a), ++count);
    }
    trace_enable(0);
    outlet_int(o, 9);
    EXPECT_EQ(wiretap_getcount(a), count) << "nothing is recorded while tracing is off";

    // Freeing the cord frees its watchpoint; the last one switches tracing
    // off.
    trace_enable(1);
    object_free(cord("obj-1"));
    EXPECT_EQ(wiretap_count(), 1);
    object_free(cord("obj-3"));
    EXPECT_EQ(wiretap_count(), 0);
    EXPECT_EQ(trace_isenabled(), 0);
}

TEST(History, TheRingKeepsTheNewestInArrivalOrder)
{
    t_history *h = history_new(0);
    // One more than the ring holds: 0 to 2048 go in and the 0 drops out, so index 0 reads 1, index
    // 2047 reads 2048 and index 2048 is out of range.
    for (long i = 0; i < 2049; i++) {
        atom a;
        atom_setlong(&a, i);
        history_appendatom(h, &a);
    }
    EXPECT_EQ(history_getcount(h), 2048);
    atom first, last, none;
    ASSERT_EQ(history_getatom(h, 0, &first), 0);
    ASSERT_EQ(history_getatom(h, 2047, &last), 0);
    EXPECT_EQ(history_getatom(h, 2048, &none), -1);
    EXPECT_EQ(atom_getlong(&first), 1);
    EXPECT_EQ(atom_getlong(&last), 2048);
    char text[256];
    history_textrecent(h, 0, sizeof text, text);
    // The text runs from new to old and leaves out the newest entry, 2048. The buffer has room for
    // more, so stopping after three is the function's own limit.
    EXPECT_STREQ(text, "2047 2046 2045");
    history_free(h);

    t_history *one = history_new(4);
    atom a;
    atom_setlong(&a, 1);
    history_appendatom(one, &a);
    history_textrecent(one, 0, sizeof text, text);
    // The single entry is the newest and is left out, and the text from the call before is
    // replaced by an empty string.
    EXPECT_STREQ(text, "");
    history_free(one);
}

}  // namespace

namespace {

TEST_F(CordTest, RoutingIsOneUndoableStep)
{
    object *ctl = jpatcher_get_controller(patcher);
    object *l = cord("obj-1");
    object *other = cord("obj-3");
    // Gives a second cord bends before the snapshot, so the undo below must restore the routed
    // cord without disturbing this one, and must stop short of undoing the alignment.
    jpatchercontroller_alignlines(ctl, 1, &other);
    const std::string before = write_document(patcher);
    jpatchercontroller_route(ctl, 1, &l);
    const std::string routed = write_document(patcher);
    // Without a real change here, the comparison after undo would pass even if undo did nothing.
    EXPECT_NE(routed, before);
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(write_document(patcher), before) << "each cord keeps its own recorded bends";
    jpatchercontroller_redo(ctl);
    EXPECT_EQ(write_document(patcher), routed);
}

}  // namespace

namespace {

TEST_F(CordTest, BendPointsSnapAndSegmentsKeepTheirDirection)
{
    object *l = cord("obj-3");
    jpatchline_lineup(l);  // two bends at half height: a horizontal middle segment
    std::vector<double> b = bends(l);
    ASSERT_EQ(b.size(), 4u);
    // Point 1, 40 right of point 0 and 5 below it, snaps onto its height.
    jpatchline_setmidpoint(l, 1, b[0] + 40, b[1] + 5);
    EXPECT_EQ(bends(l)[3], b[1]);
    // Point 0 of a connected cord keeps its own height.
    double sx, sy;
    // The offset is the same 40 and 5 as above, but measured from the outlet: a neighbouring bend
    // attracts the point, the tab does not.
    jpatchline_getstartpoint(l, &sx, &sy);
    jpatchline_setmidpoint(l, 0, sx + 40, sy + 5);
    EXPECT_EQ(bends(l)[1], sy + 5);

    jpatchline_lineup(l);
    b = bends(l);
    // Segment 1 joins points 0 and 1. It is horizontal, so the 10 sideways is dropped and the 5
    // down is added to both heights.
    ASSERT_EQ(jpatchline_movesegment(l, 1, 10, 5, 0), 0);
    EXPECT_EQ(bends(l), (std::vector<double>{b[0], b[1] + 5, b[2], b[3] + 5}))
        << "a horizontal segment moves only up and down";
    // Segment 2 ends at the inlet, and the move is refused with -1.
    EXPECT_EQ(jpatchline_movesegment(l, 2, 1, 1, 0), -1);
}

TEST_F(CordTest, BendPointsAreInsertedMovedAndKeptInLineWithTheirTabs)
{
    object *l = cord("obj-3");
    double sx, sy, ex, ey;
    jpatchline_getstartpoint(l, &sx, &sy);
    jpatchline_getendpoint(l, &ex, &ey);
    // Sends a text as a typed message: the first atom is the message name and the rest are its
    // arguments, hence n - 1 and v + 1. This exercises the message form beside the direct calls.
    auto send = [&](const char *text) {
        long n = 0;
        atom *v = nullptr;
        atom_setparse(&n, &v, text);
        object_method_typed(l, atom_getsym(v), n - 1, v + 1, nullptr);
        sysmem_freeptr(v);
    };

    // Inserted before the index; an index outside the points appends.
    ASSERT_EQ(jpatchline_insertsegment(l, 0, 130, 60), 0);
    ASSERT_EQ(jpatchline_insertsegment(l, -1, 190, 140), 0);
    send("insertsegment 1 150 100");
    send("insertsegment 99 195 150");
    // After the two direct calls the points are (130, 60) and (190, 140). Index 1 puts (150, 100)
    // between them, and 99 is past the end, so (195, 150) goes last.
    EXPECT_EQ(bends(l), (std::vector<double>{130, 60, 150, 100, 190, 140, 195, 150}));
    EXPECT_EQ(jpatchline_insertsegment(nullptr, 0, 1, 1), -1);
    // The block grows past its first ten points and keeps every one.
    for (int i = 0; i < 30; i++)
        ASSERT_EQ(jpatchline_insertsegment(l, 2, 150, 100 + i), 0);
    EXPECT_EQ(jpatchline_get_nummidpoints(l), 34);

    // End bend points set within 6 pixels of their tabs stand in line with
    // them, and stay so when all points move.
    std::vector<atom> a(8);
    // The first point is 4 right of the outlet and the last 5 left of the inlet, both within the
    // limit. Setting the attribute replaces the 34 earlier points with these four.
    const double pts[8] = {sx + 4, sy + 30, sx + 40, sy + 30, ex - 40, ey - 30, ex - 5, ey - 30};
    for (int i = 0; i < 8; i++)
        atom_setfloat(&a[i], pts[i]);
    object_attr_setvalueof(l, gensym("midpoints"), 8, a.data());
    EXPECT_EQ(jpatchline_get_straightstart(l), 1);
    EXPECT_EQ(jpatchline_get_straightend(l), 1);
    EXPECT_EQ(bends(l),
              (std::vector<double>{sx, sy + 30, sx + 40, sy + 30, ex - 40, ey - 30, ex, ey - 30}));
    // Heights all move by 20, but the flagged end points keep the x of their tabs; the inner
    // points go from sx + 40 to sx + 50 and from ex - 40 to ex - 30.
    send("offsetmidpoints 10 20");
    EXPECT_EQ(bends(l),
              (std::vector<double>{sx, sy + 50, sx + 50, sy + 50, ex - 30, ey - 10, ex, ey - 10}));

    // "straighten" brings a flagged end back; an unflagged end stays.
    jpatchline_set_straightstart(l, 0);
    // Both segments are horizontal, and with 1 as the last argument they do move sideways, unlike
    // the call with 0 in the test above. This takes the end points 15 off their tabs for
    // "straighten" to work on.
    ASSERT_EQ(jpatchline_movesegment(l, 3, 15, 0, 1), 0);  // moves points 2 and 3
    ASSERT_EQ(jpatchline_movesegment(l, 1, 15, 0, 1), 0);  // moves points 0 and 1
    send("straighten");
    std::vector<double> b = bends(l);
    EXPECT_EQ(b[0], sx + 15) << "straightstart is off";
    EXPECT_EQ(b[6], ex) << "straightend is on";
}

}  // namespace
