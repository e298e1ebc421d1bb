// Edits over every box of a patcher and what the views hear of them: scale
// and font scale with their clamps, remove and disconnect, bulk updates that
// tell cords once, and the redraw queue.

#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view_support.h"

#include "kiv/atomtext.h"
#include "kiv/defer.h"
#include "kiv/jpatcher_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Matches whole log entries exactly, so the leading number, the spacing and the <obj> placeholder
// all have to agree. The log is shared by the whole program, so the count covers what came in
// since the last clear.
long count_of(const std::string &line)
{
    return (long)std::count(view_log().begin(), view_log().end(), line);
}

// Each test starts with boxes a and b joined by one cord from a to b. The view stays null until a
// test links one, so a test can choose what happens before anything is listening.
class PatcherViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        view_log().clear();
        patcher = jpatcher_new_fromdictionary(nullptr);
        a = make_box(patcher,
                     R"({"kivclass":"kivtest.node","id":"obj-1","patching_rect":[10,20,30,40]})");
        b = make_box(patcher,
                     R"({"kivclass":"kivtest.node","id":"obj-2","patching_rect":[100,20,30,40]})");
        // A fatal failure here skips the test body, but TearDown still runs, which is why it has
        // to cope with a null view.
        ASSERT_EQ(jpatcher_connect(patcher, a, 0, b, 0), 0);
    }
    void TearDown() override
    {
        // The boxes are not freed one by one, and the patcher goes before the view, so a view
        // still linked outlives its patcher here.
        object_free(patcher);
        if (view)
            object_free(view);
    }
    void link_view()
    {
        view = make_view(0);
        jpatcher_linkview(patcher, view);
    }
    t_rect rect(object *box)
    {
        // Starts at zero so that a getter that writes nothing yields a known rectangle instead of
        // stack garbage.
        t_rect r = {0, 0, 0, 0};
        jbox_get_patching_rect(box, &r);
        return r;
    }
    object *patcher = nullptr, *a = nullptr, *b = nullptr, *view = nullptr;
};

// Each scale is absolute, and boxes are multiplied by new over old: x goes 10 to 30 at scale 3,
// then by 6/3 to 60, while the height goes 40 to 240. Multiplying by the bare argument would give
// 180 in the second step.
TEST_F(PatcherViews, ScaleMultipliesByTheRatioWithinOneToTen)
{
    object_method_parse(patcher, gensym("scale"), "3", nullptr);
    EXPECT_DOUBLE_EQ(rect(a).x, 30);
    object_method_parse(patcher, gensym("scale"), "6", nullptr);
    EXPECT_DOUBLE_EQ(rect(a).x, 60);
    EXPECT_DOUBLE_EQ(rect(a).height, 240);
    // Clamped to 10, the ratio is 10/6 and x becomes 100; without the clamp it would be 200.
    object_method_parse(patcher, gensym("scale"), "20", nullptr);  // taken as 10
    EXPECT_DOUBLE_EQ(rect(a).x, 100);

    double size = object_attr_getfloat(a, gensym("fontsize"));
    object_method_parse(patcher, gensym("scalefonts"), "0.5", nullptr);  // taken as 1
    EXPECT_DOUBLE_EQ(object_attr_getfloat(a, gensym("fontsize")), size);
    // Doubling exactly shows that the clamped 1 was also what got stored: a remembered 0.5 would
    // make the ratio 4.
    object_method_parse(patcher, gensym("scalefonts"), "2", nullptr);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(a, gensym("fontsize")), size * 2);
}

TEST_F(PatcherViews, DisconnectAndRemove)
{
    atom rv{};
    // No cord leaves outlet 1, so the result is -1 and the existing cord from outlet 0 must
    // survive.
    object_method_parse(patcher, gensym("disconnect"), "obj-1 1 obj-2 0", &rv);
    EXPECT_EQ(atom_getlong(&rv), -1);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1);
    object_method_parse(patcher, gensym("disconnect"), "obj-1 0 obj-2 0", &rv);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 0);
    object_method_parse(patcher, gensym("disconnect"), "obj-1 0 obj-2 0", &rv);
    EXPECT_EQ(atom_getlong(&rv), -1);  // no cords at all

    ASSERT_EQ(jpatcher_connect(patcher, a, 0, b, 0), 0);
    // No box is called obj-9, yet the call still returns 0 and removes obj-1. Its cord goes with
    // it, and the pointer a must not be used after this.
    object_method_parse(patcher, gensym("remove"), "obj-1 obj-9", &rv);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(jpatcher_get_count(patcher), 1);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 0);
}

// Three moves inside the update must end as one cord note and one patching_rect note. The zero
// count before the finish shows that cord notes are held back, not merely merged.
TEST_F(PatcherViews, BulkUpdateTellsTheCordsOnceAtTheEnd)
{
    link_view();
    jpatcher_beginbulkupdate(patcher);
    for (double x : {11.0, 12.0, 13.0}) {
        t_rect r = rect(a);
        r.x = x;
        jbox_set_patching_rect(a, &r);
    }
    EXPECT_EQ(count_of("0 linenotify linechanged <obj>"), 0);
    jpatcher_finishbulkupdate(patcher);
    EXPECT_EQ(count_of("0 linenotify linechanged <obj>"), 1);
    EXPECT_EQ(count_of("0 boxnotify patching_rect <obj>"), 1);
    EXPECT_EQ(jpatcher_box_gettemp(patcher), 0u);
}

// A box moved on its own tells each of its cords, and only those, as cords
// come and go between moves.
TEST_F(PatcherViews, AMovedBoxTellsTheCordsItHasNow)
{
    object *c = make_box(
        patcher, R"({"kivclass":"kivtest.node","id":"obj-3","patching_rect":[200,20,30,40]})");
    link_view();
    // Clears the log first, so the result counts only the cord notes caused by this one move.
    auto move = [&](object *box, double x) {
        view_log().clear();
        t_rect r = rect(box);
        r.x = x;
        jbox_set_patching_rect(box, &r);
        return count_of("0 linenotify linechanged <obj>");
    };
    EXPECT_EQ(move(a, 11), 1);
    EXPECT_EQ(move(c, 201), 0);
    ASSERT_EQ(jpatcher_connect(patcher, b, 0, c, 0), 0);
    ASSERT_EQ(jpatcher_connect(patcher, a, 0, c, 0), 0);
    // The cords are now a-b, b-c and a-c, so each box touches two of them.
    EXPECT_EQ(move(c, 202), 2);
    EXPECT_EQ(move(b, 101), 2);
    atom rv{};
    object_method_parse(patcher, gensym("disconnect"), "obj-1 0 obj-3 0", &rv);
    ASSERT_EQ(atom_getlong(&rv), 0);
    ASSERT_EQ(jpatcher_get_linecount(patcher), 2);
    // With a-c gone, c keeps only b-c and a keeps only a-b.
    EXPECT_EQ(move(c, 203), 1);
    EXPECT_EQ(move(a, 12), 1);
}

TEST_F(PatcherViews, RedrawRequestsCoalesceUntilTheQueueRuns)
{
    // Two requests for a merge into one note, and the full redraw wins over the contents-only one
    // although it came second. Box a keeps its place ahead of b.
    jbox_redrawcontents((t_jbox *)a);
    jbox_redraw((t_jbox *)a);
    jbox_redrawcontents((t_jbox *)b);
    // Linked only after the requests were made, so the notes seen below must be sent when the
    // queue runs, not when a redraw is asked for.
    link_view();
    jpatcher_redrawpendingnow(patcher);
    EXPECT_EQ(view_log(), (std::vector<std::string>{"0 boxnotify redraw <obj>",
                                                    "0 boxnotify redrawcontents <obj>"}));
    view_log().clear();
    jbox_redraw((t_jbox *)b);
    jbox_redraw((t_jbox *)b);
    EXPECT_TRUE(view_log().empty());
    // Repeated so that the test does not depend on a single call reaching the queued redraw.
    for (int i = 0; i < 100; ++i)
        sched_dequeue();
    EXPECT_EQ(view_log(), (std::vector<std::string>{"0 boxnotify redraw <obj>"}));
}

}  // namespace

namespace {

TEST_F(PatcherViews, DeletingAnObjectBoxTakesItsCordsBothWays)
{
    object *t = make_box(patcher, R"({"kivclass":"newobj","id":"obj-3","text":"t i"})");
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(jbox_get_bogus(t));
    ASSERT_EQ(jpatcher_connect(patcher, a, 0, t, 0), 0);
    ASSERT_EQ(jpatcher_connect(patcher, t, 0, b, 0), 0);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 3);
    // Of the three cords, a-t and t-b go with the box, leaving a-b.
    EXPECT_EQ(jpatcher_deleteobj(patcher, t), 0);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1);
    // Nothing is asserted about the value; the send has to complete without following a cord to
    // the deleted box.
    object_method(a, gensym("int"), (void *)3);  // the remaining cord still carries
}

}  // namespace

namespace {

// "getboxview" and "makeview" make real patcher views of the patcher: linked
// to it at once, owned by the box when one is given (without one, no window
// of their own), and unlinked when freed.
TEST_F(PatcherViews, MakeviewAndGetboxviewMakeLinkedViews)
{
    struct Case {
        const char *message;
        object *box;
    };
    const Case cases[] = {{"getboxview", nullptr}, {"makeview", nullptr}, {"makeview", a}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        object *made = c.box ? (object *)object_method(patcher, gensym(c.message), c.box)
                             : (object *)object_method(patcher, gensym(c.message), nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(object_classname(made), gensym("patcherview"));
        EXPECT_EQ(jpatcher_getnumviews(patcher), 1);
        EXPECT_EQ(jpatcher_getnthview(patcher, 0), made);
        if (!c.box) {
            EXPECT_EQ(object_attr_getlong(made, gensym("viewownswindow")), 0);
        }
        EXPECT_EQ((object *)object_attr_getobj(made, gensym("owner")), c.box);
        // Freed within the round, so the next case again expects exactly one view.
        object_free(made);
        EXPECT_EQ(jpatcher_getnumviews(patcher), 0);
    }
}

}  // namespace

namespace {

// A view that records which box each box note is about.
std::vector<std::pair<std::string, object *>> &heard()
{
    static std::vector<std::pair<std::string, object *>> notes;
    return notes;
}

// Keeps only notes that start with a symbol followed by an object; others are dropped silently.
void heard_boxnote(object *, symbol *, long argc, atom *argv)
{
    if (argc >= 2 && atom_gettype(argv) == ATOM_SYM && atom_gettype(argv + 1) == ATOM_OBJ)
        heard().emplace_back(atom_getsym(argv)->name, (object *)atom_getobj(argv + 1));
}

object *make_recording_view()
{
    // The static initialiser runs once, so later calls reuse the registered class.
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.noteview", nullptr, nullptr, sizeof(object) + 64, nullptr, 0);
        class_addmethod(k, as_method(heard_boxnote), "boxnotify", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

}  // namespace

TEST_F(PatcherViews, ABulkUpdateDeliversEachNoteOnceInTheOrderFirstMade)
{
    view = make_recording_view();
    jpatcher_linkview(patcher, view);
    heard().clear();
    jpatcher_beginbulkupdate(patcher);
    std::vector<object *> made;
    for (int k = 0; k < 150; ++k)  // enough held notes for the table to grow
        made.push_back(
            make_box(patcher, R"({"kivclass":"kivtest.node","patching_rect":[0,0,9,9]})"));
    // Going round all boxes three times makes 450 moves, with each box's repeats far from its
    // first. Repeats must neither add notes nor shift the order.
    for (int round = 0; round < 3; ++round)
        for (object *box : made) {
            t_rect r = rect(box);
            r.x += 1;
            jbox_set_patching_rect(box, &r);
        }
    // Freed while its notes are still held, so those must be dropped and the 149 others must keep
    // their order.
    object *gone = made[70];
    object_free(gone);
    made.erase(made.begin() + 70);
    const size_t before_end = heard().size();  // the freed box's own note only
    jpatcher_finishbulkupdate(patcher);

    std::vector<std::pair<std::string, object *>> expected;
    // All newobject notes come first because every box was made before any was moved: 149 of each
    // kind, 298 in total.
    for (object *box : made)
        expected.emplace_back("newobject", box);
    for (object *box : made)
        expected.emplace_back("patching_rect", box);
    std::vector<std::pair<std::string, object *>> delivered(heard().begin() + before_end,
                                                            heard().end());
    delivered.erase(std::remove_if(delivered.begin(), delivered.end(),
                                   [](const auto &n) {
                                       return n.first != "newobject" && n.first != "patching_rect";
                                   }),
                    delivered.end());
    EXPECT_EQ(delivered, expected);
    // Searches the whole recording, not just the end of the update. The freed pointer is only
    // compared, never followed.
    EXPECT_EQ(std::count_if(heard().begin(), heard().end(),
                            [&](const auto &n) { return n.second == gone && n.first != "free"; }),
              0);
    jpatcher_unlinkview(patcher, view);
}
