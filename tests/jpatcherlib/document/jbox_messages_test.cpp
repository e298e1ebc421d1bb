// The messages a box answers in its patcher: drawing-order moves (deferred
// while the box list is being walked), messages forwarded to the held object,
// its own attribute changes reaching the views, the locked context menu's
// item bound, and its description.

#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view_support.h"
#include "support/console_capture.h"

#include "kiv/atomtext.h"
#include "kiv/defer.h"
#include "kiv/jpatcher_views.h"
#include "kiv/linklist.h"
#include "kiv/systhread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace kivtest;

namespace {

// Walks the box list from its first box to its last, which is back to front: a box sent to the
// back moves towards the start of the string. Each box walked needs a varname, because the symbol
// is dereferenced directly.
std::string order(object *patcher)
{
    std::string out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        out += jbox_get_varname(b)->name;
    return out;
}

// One pass may queue more work, so a fixed run of 100 passes lets follow-up work finish too,
// without a condition to wait on.
void drain()
{
    for (int i = 0; i < 100; ++i)
        sched_dequeue();
}

class BoxMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        box_log().clear();
        view_log().clear();
        patcher = jpatcher_new_fromdictionary(nullptr);
        // A and B sort below 'C' and become background boxes; C and D stay in the foreground.
        // boxes[0] to boxes[3] therefore match A to D, and the layer border lies between B and C.
        for (const char *name : {"A", "B", "C", "D"}) {
            std::string json = std::string(R"({"kivclass":"kivtest.node","varname":")") + name +
                               "\"" + (name[0] < 'C' ? R"(,"background":1})" : "}");
            boxes.push_back(make_box(patcher, json.c_str()));
        }
    }
    void TearDown() override
    {
        // The patcher goes before the view that may be linked to it. Tests that make no view leave
        // the pointer null.
        object_free(patcher);
        if (view)
            object_free(view);
    }
    object *patcher = nullptr;
    object *view = nullptr;
    std::vector<object *> boxes;
};

TEST_F(BoxMessages, OrderingMessagesKeepTheLayers)
{
    ASSERT_EQ(order(patcher), "ABCD");
    struct Case {
        const char *box;
        const char *message;
        const char *after;
        long answer;
    } cases[] = {
        {"D", "sendtoback", "ABDC", 0},      {"A", "bringtofront", "BADC", 0},
        {"D", "sendbackward", "BADC", 0},    {"C", "orderdecrement", "BACD", 0},
        {"D", "orderincrement", "BACD", -1},
    };
    // The rows build on one another, so their order matters. D sent to the back stops above the
    // background (ABDC), A brought to the front stops below the foreground (BADC), D is already
    // lowest in its layer, C swaps with D (BACD), and D at the very front answers -1.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.message);
        object *b = jpatcher_getnamedbox(patcher, gensym(c.box));
        EXPECT_EQ((long)(intptr_t)object_method(b, gensym(c.message)), c.answer);
        EXPECT_EQ(order(patcher), c.after);
    }
    object *other = jpatcher_new_fromdictionary(nullptr);
    object *stranger = make_box(other, R"({"kivclass":"kivtest.node"})");
    // The stranger lives in another patcher, so C cannot be ordered before it and the answer is
    // -1.
    EXPECT_EQ((long)(intptr_t)object_method(boxes[2], gensym("orderbefore"), stranger), -1);
    object_free(other);
}

// A message sent to every box while the list is walked.
long send_bringtofront(object *box, void *, void *, void *)
{
    // The move is asked for from inside the walk, while the walk stands on C and D is still to
    // come.
    if (jbox_get_varname(box) == gensym("C"))
        object_method(box, gensym("bringtofront"));
    return 0;
}

TEST_F(BoxMessages, AMoveDuringAWalkWaitsForTheQueue)
{
    jpatcher_applytoboxes(patcher, as_method(send_bringtofront), nullptr, nullptr, nullptr);
    // The request has returned but the list is unchanged; C passes D once the queue runs.
    EXPECT_EQ(order(patcher), "ABCD");
    drain();
    EXPECT_EQ(order(patcher), "ABDC");
}

TEST_F(BoxMessages, MessagesReachTheHeldObject)
{
    object *c = boxes[2];
    object_method_parse(c, gensym("message"), "int 5", nullptr);
    // The node logs its id and the number. The patcher chose the id, so the test reads it back
    // instead of spelling it out.
    EXPECT_EQ(box_log(), (std::vector<std::string>{std::string(jbox_get_id(c)->name) + " 5"}));
    for (const char *selector : {"int", "nosuch"}) {
        atom a, rv{};
        atom_setsym(&a, gensym(selector));
        ASSERT_EQ(object_method_typed(c, gensym("understands"), 1, &a, &rv), 0);
        // The return value above is the call's error code; the answer itself comes in rv. strcmp
        // gives 0 for "int", which makes the expected answer 1, and 0 for "nosuch".
        EXPECT_EQ(atom_getlong(&rv), strcmp(selector, "int") ? 0 : 1) << selector;
    }
    ConsoleCapture console;
    object_method(boxes[0], gensym("boxdump"));
    EXPECT_EQ(console.texts(), (std::vector<std::string>{
                                   "jbox: varname=[A] kivclass=[kivtest.node] background=[1]"}));
    EXPECT_STREQ(jbox_getdescription(c)->name, "kivtest.node");
}

TEST_F(BoxMessages, OwnAttributeChangesReachTheViewsAndOthersAreIgnored)
{
    view = make_view(0);
    jpatcher_linkview(patcher, view);
    t_jbox *c = (t_jbox *)boxes[2];
    object *attr = object_attr_get(c, gensym("hidden"));
    ASSERT_NE(attr, nullptr);
    // The fourth argument is the sender. boxes[3] is not the box being notified, so nothing is
    // passed on to the view.
    jbox_notify(c, gensym("x"), gensym("free"), boxes[3], nullptr);
    EXPECT_TRUE(view_log().empty());
    // Here the box is its own sender, and the message name travels on inside a boxnotify.
    jbox_notify(c, gensym("x"), gensym("freecontainedview"), c, nullptr);
    EXPECT_EQ(view_log(), (std::vector<std::string>{"0 boxnotify freecontainedview <obj>"}));
}

TEST_F(BoxMessages, RunTimeInletChangesHoldTheGlobalRegionAndTellTheViews)
{
    view = make_view(0);
    jpatcher_linkview(patcher, view);
    object_method(boxes[2], gensym("dynlet_begin"));
    std::atomic<bool> entered{false};
    // The region is held by this thread, so a second one has to try the entry. The flag is atomic
    // because both threads use it.
    std::thread other([&] {
        critical_enter(0);
        entered = true;
        critical_exit(0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);  // held while the object rebuilds its lists
    // This must come before the join: the other thread is blocked in critical_enter, and joining
    // first would wait forever.
    object_method(boxes[2], gensym("dynlet_end"));
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(std::count(view_log().begin(), view_log().end(), "0 boxnotify inletoutlet <obj>"), 1);
}

// A menu source that claims more items than the room it was given.
struct Greedy {
    t_jbox box;
};
// Records the capacity of the latest call, so the test can see what room the box passed on.
long g_capacity_seen = 0;
void greedy_menu(Greedy *, object *, long *count, symbol **items, char *checks, long capacity)
{
    // Fills exactly the slots it was given and then reports 1000, so the caller has to cut the
    // count itself.
    g_capacity_seen = capacity;
    for (long i = 0; i < capacity; i++) {
        items[i] = gensym("item");
        checks[i] = 0;
    }
    *count = 1000;
}

TEST_F(BoxMessages, ContextMenuItemsNeverPassTheirRoom)
{
    kivclass *c = node_class_named("kivtest.greedy");
    class_addmethod(c, as_method(greedy_menu), "locked_contextmenu", ATOM_CANT, 0);
    object *greedy = make_box(patcher, R"({"kivclass":"kivtest.greedy"})");
    ASSERT_NE(greedy, nullptr);
    EXPECT_EQ((long)(intptr_t)object_method(greedy, gensym("boxcontextmenu"), nullptr),
              JBOX_CONTEXTMENU_MAX);
    EXPECT_EQ(g_capacity_seen, JBOX_CONTEXTMENU_MAX);
    symbol *items[4] = {};
    char checks[4] = {};
    // The arrays hold four entries and the call says so: the claim of 1000 comes back as 4.
    EXPECT_EQ(jbox_contextmenu_items(greedy, nullptr, items, checks, 4), 4);
    EXPECT_EQ(g_capacity_seen, 4);
    EXPECT_EQ((long)(intptr_t)object_method(boxes[0], gensym("boxcontextmenu"), nullptr), 0);
}

}  // namespace
