// Drag-over badges: a box moved over a box whose object answers
// "testdragoverfeedback" gets a 16-unit badge at its top-right corner;
// moving away or ending the move removes it; a moved box that itself
// answers puts the badge on the boxes it is over instead.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view/headless_view.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

namespace {

// Targets answer for any box they are asked about.
long target_test(object *, object *other) { return other ? 1 : 0; }
void target_picture(object *, symbol **name) { *name = gensym("dragtest_badge.svg"); }

// The static's initialiser runs on the first call only, so SetUp can call this before each test
// without adding the two methods to the class again.
void register_target()
{
    static const bool done = [] {
        kivclass *c = kivtest::node_class_named("dragtest.target");
        class_addmethod(c, kivtest::as_method(target_test), "testdragoverfeedback", ATOM_CANT, 0);
        class_addmethod(c, kivtest::as_method(target_picture), "drawdragoverfeedback", ATOM_CANT,
                        0);
        return true;
    }();
    (void)done;
}

// The mover spans x 20 to 70 and y 20 to 40, the target x 40 to 100 and y 25 to 45, so they
// overlap from the start; plain touches neither.
const char *kFixture =
    R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "kivtest.node", "id": "mover", "patching_rect": [20.0, 20.0, 50.0, 20.0]}},
   {"box": {"kivclass": "dragtest.target", "id": "target", "patching_rect": [40.0, 25.0, 60.0, 20.0]}},
   {"box": {"kivclass": "kivtest.node", "id": "plain", "patching_rect": [200.0, 200.0, 50.0, 20.0]}}]}})";

class DragBadgeTest : public kivtest::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        // Comes before open because the fixture's document names dragtest.target.
        register_target();
        open(kFixture);
    }
    // In these tests a badge stage answers -1 for a box that has no badge.
    long probe(const char *stage, const char *id)
    {
        return patcherview_dragprobe(view, stage, id, 0, 0);
    }
    // Changes the position and keeps the size. The tests follow it with a "movebox" probe before
    // they look at the badges again.
    void place(const char *id, double x, double y)
    {
        object *box = jpatcher_getboxfromid(patcher, S(id));
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        r.x = x;
        r.y = y;
        jbox_set_patching_rect(box, &r);
    }
};

}  // namespace

TEST_F(DragBadgeTest, MovedBoxOverAnsweringTargetShowsBadge)
{
    ASSERT_EQ(probe("movebox", "mover"), 0);
    // Right edge 70 less the badge's 16 gives 54; the badge's top is the box's own top.
    EXPECT_EQ(probe("badgex", "mover"), 20 + 50 - 16);
    EXPECT_EQ(probe("badgey", "mover"), 20);
    EXPECT_EQ(probe("badgesize", "mover"), 16);
    EXPECT_EQ(probe("badgex", "target"), -1);

    place("mover", 300, 100);
    probe("movebox", "mover");
    EXPECT_EQ(probe("badgex", "mover"), -1) << "moved away";

    // Overlaps the target again, so that there is a badge for "movedone" to remove.
    place("mover", 30, 30);
    probe("movebox", "mover");
    EXPECT_NE(probe("badgex", "mover"), -1);
    probe("movedone", "mover");
    EXPECT_EQ(probe("badgex", "mover"), -1) << "the move ended";
}

TEST_F(DragBadgeTest, AnsweringBoxMovedPutsBadgeOnWhatItCovers)
{
    probe("movebox", "target");
    EXPECT_EQ(probe("badgex", "target"), -1);
    EXPECT_EQ(probe("badgex", "mover"), 20 + 50 - 16);
    EXPECT_EQ(probe("badgex", "plain"), -1);

    // The target now spans x 190 to 250 and y 195 to 215: over plain, which starts at 200, 200,
    // and clear of the mover.
    place("target", 190, 195);
    probe("movebox", "target");
    EXPECT_EQ(probe("badgex", "mover"), -1) << "left behind";
    EXPECT_EQ(probe("badgex", "plain"), 200 + 50 - 16);
    probe("movedone", "target");
    EXPECT_EQ(probe("badgex", "plain"), -1);
}
