// Boxes in their patcher: the dictionary form writes only what differs from
// the defaults, tabs sit where the placement puts them and the hit test
// finds them, drawing-order moves keep background boxes below, the box path
// names the boxes that hold a sub-patcher, marks nest up to 64 levels,
// notifications coalesce inside a bulk bracket, and work from other threads
// waits for the main thread.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/defer.h"
#include "kiv/internals.h"
#include "kiv/loadbang.h"
#include "kiv/mess.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace kivtest;

namespace {

// Has the box write itself into a fresh dictionary and returns the key names in stored order, so
// tests compare the sequence as well as the set.
std::vector<std::string> keys_of(object *box)
{
    t_dictionary *d = dictionary_new();
    object_method(box, gensym("appendtodictionary"), d);
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(keys[i]->name);
    // The names are already copied into strings. The key array is released through its dictionary,
    // so it has to go before the dictionary does.
    dictionary_freekeys(d, count, keys);
    object_free(d);
    return out;
}

// Joins ids, not varnames, from back to front. Tests that use it give their boxes one-letter ids
// so that the string stays readable.
std::string order(object *patcher)
{
    std::string s;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        s += jbox_get_id(b)->name;
    return s;
}

class BoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This runs before each test in the same process, so registering the test boxes has to
        // bear being repeated.
        register_test_boxes();
        box_log().clear();
        patcher = jpatcher_new_fromdictionary(nullptr);
    }
    void TearDown() override { object_free(patcher); }
    object *patcher = nullptr;
};

TEST_F(BoxTest, TheDictionaryHoldsOnlyWhatDiffersFromTheDefaults)
{
    struct Case {
        const char *json;
        std::vector<std::string> keys;
    };
    // The second row spells out default values and yields the same keys as the first. In the
    // fourth, "presentation" 1 also brings a presentation_rect that the input never had, copied
    // from the patching rectangle. The last two show the text box's default font size: 12 is left
    // out, 20 is written.
    const Case cases[] = {
        {R"({"kivclass":"kivtest.node"})",
         {"kivclass", "patching_rect", "id", "numinlets", "numoutlets", "outlettype"}},
        {R"({"kivclass":"kivtest.node","hidden":0,"background":0,"value":0,"presentation_rect":[0.0,0.0,0.0,0.0]})",
         {"kivclass", "patching_rect", "id", "numinlets", "numoutlets", "outlettype"}},
        {R"({"kivclass":"kivtest.node","hidden":1,"value":3,"varname":"v","hint":"h"})",
         {"kivclass", "hint", "varname", "patching_rect", "hidden", "id", "numinlets", "numoutlets",
          "outlettype", "value"}},
        {R"({"kivclass":"kivtest.node","presentation":1,"patching_rect":[5.0,6.0,7.0,8.0]})",
         {"kivclass", "presentation_rect", "patching_rect", "id", "presentation", "numinlets",
          "numoutlets", "outlettype"}},
        {R"({"kivclass":"kivtest.text","text":"a b c","fontsize":12.0})",
         {"kivclass", "text", "patching_rect", "id", "numinlets", "numoutlets", "outlettype"}},
        {R"({"kivclass":"kivtest.text","fontsize":20.0})",
         {"kivclass", "patching_rect", "fontsize", "id", "numinlets", "numoutlets", "outlettype"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        object *b = make_box(patcher, c.json);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(keys_of(b), c.keys);
    }
    // With "imprint" every saved attribute is written.
    object_attr_setchar(patcher, gensym("imprint"), 1);
    // The same input as the first row above, but now hidden, background, ignoreclick,
    // presentation, presentation_rect and value appear with their default values. The hint and
    // varname keys still stay out.
    object *b = make_box(patcher, R"({"kivclass":"kivtest.node"})");
    EXPECT_EQ(keys_of(b),
              (std::vector<std::string>{"kivclass", "presentation_rect", "patching_rect", "hidden",
                                        "id", "background", "ignoreclick", "presentation",
                                        "numinlets", "numoutlets", "outlettype", "value"}));
}

TEST_F(BoxTest, BoxesRoundTripThroughTheirDictionaries)
{
    // The three inputs cover a negative value with a varname, text whose quotes need escaping, and
    // a presentation rectangle that differs from the patching one.
    const char *jsons[] = {
        R"({"kivclass":"kivtest.node","patching_rect":[1.5,2.0,30.0,22.0],"hidden":1,"value":-4,"varname":"x"})",
        R"({"kivclass":"kivtest.text","text":"line \"quoted\"","patching_rect":[0.0,0.0,100.0,40.0],"fontsize":9.5})",
        R"({"kivclass":"kivtest.node","presentation":1,"presentation_rect":[3.0,4.0,30.0,22.0],"annotation":"note"})",
    };
    for (const char *json : jsons) {
        SCOPED_TRACE(json);
        object *first = make_box(patcher, json);
        t_dictionary *d1 = dictionary_new();
        object_method(first, gensym("appendtodictionary"), d1);
        // d1 was filled before this and describes the box after it is gone.
        object_free(first);
        // The id is free again, so the second box takes it too.
        atom arg, rv{};
        atom_setobj(&arg, d1);
        // The dictionary travels as an object atom, and the new box comes back through rv.
        jpatcher_newobject(patcher, gensym("newobject"), 1, &arg, &rv);
        t_dictionary *d2 = dictionary_new();
        object_method((object *)atom_getobj(&rv), gensym("appendtodictionary"), d2);
        // Comparing the JSON text makes key order and number formatting count too. d1 has also
        // served to build the second box by now, so building must leave its contents as they were.
        EXPECT_EQ(json_text(d2), json_text(d1));
        object_free(d1);
        object_free(d2);
    }
}

TEST_F(BoxTest, RectanglesAndTheColourTable)
{
    object *b = make_box(patcher, R"({"kivclass":"kivtest.node","rect":[1.0,2.0,3.0,4.0]})");
    t_rect r;
    // The key "rect" in the input sets the patching rectangle.
    jbox_get_patching_rect(b, &r);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.height, 4);
    // A presentation rectangle without a size is ignored; "presentation" 1
    // copies the patching rectangle, 0 clears it again.
    object *c = make_box(
        patcher,
        R"({"kivclass":"kivtest.node","patching_rect":[5.0,6.0,7.0,8.0],"presentation_rect":[9.0,9.0,0.0,5.0]})");
    // The input gave a height of 5 but a width of 0, which is enough to drop the whole rectangle.
    jbox_get_presentation_rect(c, &r);
    EXPECT_EQ(r.width, 0);
    // The patching rectangle is 5, 6, 7, 8, so x reads 5 and height reads 8 afterwards.
    object_attr_setlong(c, gensym("presentation"), 1);
    jbox_get_presentation_rect(c, &r);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.height, 8);
    object_attr_setlong(c, gensym("presentation"), 0);
    jbox_get_presentation_rect(c, &r);
    EXPECT_EQ(r.width, 0);
    // "size" needs two numbers.
    atom one;
    atom_setfloat(&one, 50);
    // The single number is refused with an error and the old width of 7 stays.
    EXPECT_NE(object_attr_setvalueof(c, gensym("size"), 1, &one), 0);
    jbox_get_patching_rect(c, &r);
    EXPECT_EQ(r.width, 7);

    struct Row {
        long row;
        double red, green, blue;
    };
    // Rows 16 and -1 read white just as row 0 does. Row 6 is written as channel values over 255,
    // so its red is 40 / 255, about 0.157.
    for (const Row &row : {Row{0, 1, 1, 1}, Row{16, 1, 1, 1}, Row{-1, 1, 1, 1},
                           Row{6, 40 / 255.0, 204 / 255.0, 140 / 255.0}}) {
        t_jrgba col;
        jbox_colortable(row.row, &col);
        EXPECT_DOUBLE_EQ(col.red, row.red) << row.row;
        EXPECT_DOUBLE_EQ(col.green, row.green) << row.row;
        EXPECT_DOUBLE_EQ(col.blue, row.blue) << row.row;
        EXPECT_EQ(col.alpha, 1.0);
    }
    // Null texts are empty texts.
    jbox_set_hint(b, nullptr);
    jbox_set_annotation(b, nullptr);
    // The hint reads back as a null pointer, not as an empty string, so callers have to test it
    // before use.
    EXPECT_EQ(jbox_get_hint(b), nullptr);
}

TEST_F(BoxTest, TabsArePlacedAndHitWhereThePlacementPutsThem)
{
    // These three patcher attributes fix the geometry that the expected numbers below are worked
    // out from, so the test does not depend on their defaults.
    object_attr_setfloat(patcher, gensym("inlettargetwidth"), 10);
    object_attr_setfloat(patcher, gensym("inletinset"), 4);
    object_attr_setfloat(patcher, gensym("inletscaleratio"), 0.8);
    struct Case {
        double width;
        long outlets;  // the placeholder's outlets (and inlets)
        long index;
        double x, tab;
    };
    // With three tabs on a width of 100, the insets leave 100 - 2 * 4 = 92. Taking off one tab of
    // 10 gives 82 to share over two gaps, a step of 41, so the tabs start at 4, 45 and 86 and the
    // last ends at 96. At width 20 a single tab needs 4 + 10 + 4 = 18 and fits; at width 8 it does
    // not.
    const Case cases[] = {
        {20, 1, 0, 4, 10},   // fits: starts at the inset with the full width
        {8, 1, 0, 0.8, 6},   // too narrow: a small tab inside the box
        {100, 3, 0, 4, 10},  // three: centres 9, 50, 91
        {100, 3, 1, 45, 10}, {100, 3, 2, 86, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.outlets << " " << c.index);
        // The class "gone" stands for one that cannot be found; the placeholder made for it takes
        // its inlet and outlet counts from the dictionary, so the test can choose them freely.
        std::string json = "{\"kivclass\":\"gone\",\"patching_rect\":[0.0,0.0," +
                           std::to_string(c.width) +
                           ",20.0],\"numinlets\":" + std::to_string(c.outlets) +
                           ",\"numoutlets\":" + std::to_string(c.outlets) + "}";
        ConsoleCapture quiet;
        object *b = make_box(patcher, json.c_str());
        t_rect r;
        ASSERT_EQ(jbox_ioplacement(b, nullptr, c.index, &r, nullptr, 1), 0);
        EXPECT_NEAR(r.x, c.x, 1e-9);
        EXPECT_NEAR(r.width, c.tab, 1e-9);
        // Indices start at 0, so the count itself is one past the last tab and is refused.
        EXPECT_EQ(jbox_ioplacement(b, nullptr, c.outlets, &r, nullptr, 1), -1);
        object_free(b);
    }
    ConsoleCapture quiet;
    object *b = make_box(
        patcher,
        R"({"kivclass":"gone","patching_rect":[100.0,100.0,100.0,20.0],"numinlets":3,"numoutlets":3})");
    struct Hit {
        double x, y;
        long code, index;
    };
    // The box covers 100 to 200 across and 100 to 120 down, with tabs starting at 104, 145 and
    // 186. The point 102.5, 99 misses the first inlet by 1.5 and 1 and still counts. Code 0 is a
    // miss, 1 the body, 2 an inlet and 3 an outlet; the index is -1 when no tab is hit.
    const Hit hits[] = {
        {150, 110, 1, -1},      // the body
        {102.5, 99, 2, 0},      // within the tolerance left of and above the first inlet
        {191, 100, 2, 2},       // the last inlet
        {150, 119.5, 3, 1},     // the middle outlet
        {100.2, 100.2, 0, -1},  // outside the rounded corner, between tabs
        {300, 300, 0, -1},
    };
    for (const Hit &h : hits) {
        // No row expects -7, so a result that the hit test failed to write shows up as a mismatch.
        long code = -7, index = -7;
        jbox_hittest(b, nullptr, 0, &code, &index, h.x, h.y);
        EXPECT_EQ(code, h.code) << h.x << "," << h.y;
        EXPECT_EQ(index, h.index) << h.x << "," << h.y;
    }
    object *n = make_box(patcher, R"({"kivclass":"kivtest.node"})");
    // A box cannot be connected to itself, even with valid indices.
    EXPECT_EQ(jbox_outletcanconnecttoinlet(n, n, 0, 0), 0);
    EXPECT_EQ(jbox_outletcanconnecttoinlet(n, b, 0, 1), 1);
    EXPECT_EQ(jbox_outletcanconnecttoinlet(n, b, 0, 2), 0);
    EXPECT_EQ(jbox_outletcanconnecttoinlet(n, b, -1, -1), 0);
}

TEST_F(BoxTest, DrawingOrderMovesKeepTheBackgroundBelow)
{
    object *a = make_box(patcher, R"({"kivclass":"kivtest.node","id":"A","background":1})");
    object *b = make_box(patcher, R"({"kivclass":"kivtest.node","id":"B","background":1})");
    object *c = make_box(patcher, R"({"kivclass":"kivtest.node","id":"C"})");
    object *d = make_box(patcher, R"({"kivclass":"kivtest.node","id":"D"})");
    ASSERT_EQ(order(patcher), "ABCD");
    // D is a foreground box, so the back of its own layer is just above B.
    EXPECT_EQ(jbox_sendtoback(d), 0);
    EXPECT_EQ(order(patcher), "ABDC");
    jbox_bringtofront(d);
    // D has gone back to the end by now, giving ABCD again. A is a background box and rises no
    // further than the top of that layer, past B.
    EXPECT_EQ(jbox_bringtofront(a), 0);
    EXPECT_EQ(order(patcher), "BACD");
    // C is already the lowest foreground box. Going further back would take it below A and across
    // the layer border, so the order stays, and the query below agrees.
    jbox_sendbackward(c);
    EXPECT_EQ(order(patcher), "BACD");
    EXPECT_EQ(jbox_canmovebackward(c), 0);
    // A tops the background layer, so it cannot move forward although C and D lie in front of it.
    EXPECT_EQ(jbox_canmoveforward(a), 0);
    EXPECT_EQ(jbox_canmoveforward(c), 1);
    jbox_bringforward(c);
    EXPECT_EQ(order(patcher), "BADC");
    object *other = jpatcher_new_fromdictionary(nullptr);
    object *e = make_box(other, R"({"kivclass":"kivtest.node","id":"E"})");
    // E belongs to another patcher. The refused call must leave C where it was, because the next
    // call still starts from BADC.
    EXPECT_EQ(jbox_orderbefore(c, e), -1);
    EXPECT_EQ(jbox_orderbefore(c, d), 0);
    EXPECT_EQ(order(patcher), "BACD");
    object_free(other);
    // A box made with "orderbefore" takes that place; with "orderfront" the front.
    make_box(patcher, R"({"kivclass":"kivtest.node","id":"F","orderbefore":"C"})");
    // F has no background flag and lands directly before C, which keeps it above A.
    EXPECT_EQ(order(patcher), "BAFCD");
    // Turning a box into a background box sends it to the back of that layer.
    object_attr_setlong(d, gensym("background"), 1);
    // D was the frontmost box. As a background box it goes below B and A, which leaves F and C as
    // the foreground.
    EXPECT_EQ(order(patcher), "DBAFC");
    (void)b;
}

TEST_F(BoxTest, TheBoxPathNamesTheBoxesThatHoldIt)
{
    make_box(patcher, R"({"kivclass":"kivtest.node"})");
    make_box(patcher, R"({"kivclass":"kivtest.node"})");
    object *holder = make_box(patcher, R"({"kivclass":"kivtest.holder"})");
    // The two plain boxes before it took obj-1 and obj-2; the path checked below relies on the
    // holder being the third.
    ASSERT_EQ(jbox_get_id(holder), gensym("obj-3"));
    object *sub = ((Holder *)holder)->sub;
    object *inner = nullptr;
    // Ids are numbered within each patcher, so the seventh box here is obj-7 whatever the outer
    // patcher has used.
    for (int i = 0; i < 7; i++)
        inner = make_box(sub, R"({"kivclass":"kivtest.node"})");
    // The path runs from the outermost holder inwards, joined by "::". A box in the top patcher
    // has no holder, so its path is just its own id.
    EXPECT_EQ(jbox_get_boxpath(inner), gensym("obj-3::obj-7"));
    EXPECT_EQ(jbox_get_boxpath(holder), gensym("obj-3"));
    EXPECT_EQ(jpatcher_get_parentpatcher(sub), patcher);
}

TEST_F(BoxTest, MarkLevelsNestUpTo64AndTheSearchFollowsCords)
{
    // Each level owns one bit: three pushes give 1, 2 and 4. The pops then uncover 2 and 1, and 0
    // says that no level is open.
    std::vector<uint64_t> bits;
    for (int i = 0; i < 3; i++) {
        jpatcher_box_pushtemp(patcher);
        bits.push_back(jpatcher_box_gettemp(patcher));
    }
    for (int i = 0; i < 3; i++) {
        jpatcher_box_poptemp(patcher);
        bits.push_back(jpatcher_box_gettemp(patcher));
    }
    EXPECT_EQ(bits, (std::vector<uint64_t>{1, 2, 4, 2, 1, 0}));
    ConsoleCapture console;
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(jpatcher_box_pushtemp(patcher), 0);
    // A 64-bit mark has no bit for a 65th level. The refused push leaves the top mark at bit 63.
    EXPECT_EQ(jpatcher_box_pushtemp(patcher), -1);
    EXPECT_EQ(jpatcher_box_gettemp(patcher), (uint64_t)1 << 63);
    // The refused push opened nothing, so 64 pops balance the 64 that succeeded and the search
    // below starts with no level open.
    for (int i = 0; i < 64; i++)
        jpatcher_box_poptemp(patcher);

    object *a = make_box(patcher, R"({"kivclass":"kivtest.node"})");
    object *lone = make_box(patcher, R"({"kivclass":"kivtest.node"})");
    object *b = make_box(patcher, R"({"kivclass":"kivtest.node"})");
    object *c = make_box(patcher, R"({"kivclass":"kivtest.node"})");
    jpatcher_connect(patcher, a, 0, b, 0);
    jpatcher_connect(patcher, b, 0, c, 0);
    jpatcher_connect(patcher, c, 0, a, 1);  // a loop back
    // The same box is given twice on purpose, to show that it is found once.
    atom given[2];
    atom_setobj(given, a);
    atom_setobj(given + 1, a);
    long count = 0;
    atom *found = nullptr;
    ASSERT_EQ(jpatcher_findconnected(patcher, 2, given, &count, &found), 0);
    // The cords lead from a to b to c and back to a. The loop ends at a box already marked, the
    // repeated start adds nothing, and the uncabled box is not found.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atom_getobj(found), a);
    EXPECT_EQ(atom_getobj(found + 1), b);
    EXPECT_EQ(atom_getobj(found + 2), c);
    // The result array belongs to the caller.
    sysmem_freeptr(found);
    (void)lone;
}

// A bare listener. The object header comes first so that the struct can be handled as an object.
// The log is a pointer to the test's own vector, because object_alloc runs no C++ constructor for
// a vector held inside.
struct Heard {
    object ob;
    std::vector<std::string> *log;
};

void heard_notify(Heard *x, symbol *, symbol *msg, void *, void *data)
{
    // Notes whose data is missing or is not a box are skipped, so the log holds nothing but the
    // message name and the id of the box concerned.
    if (data && jbox_isbox((object *)data))
        x->log->push_back(std::string(msg->name) + " " + jbox_get_id((object *)data)->name);
}

kivclass *heard_class()
{
    // The static initialiser runs once per process, so the class is registered a single time
    // however often it is asked for.
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, as_method(heard_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(BoxTest, NotificationsInsideABulkBracketArriveOnceWhenItCloses)
{
    std::vector<std::string> log;
    Heard *h = (Heard *)object_alloc(heard_class());
    // The log has to be set before the listener is attached, because heard_notify writes through
    // it without a check.
    h->log = &log;
    object_attach_byptr_register(h, patcher, gensym("nobox"));
    object *a = make_box(patcher, R"({"kivclass":"kivtest.node","id":"a"})");
    // With no bracket open, the note arrives at once.
    EXPECT_EQ(log, (std::vector<std::string>{"newobject a"}));
    log.clear();
    // Two brackets are opened so that the first bulkend below closes just the inner one; notes are
    // held until the count is back at zero.
    jpatcher_bulkbegin(patcher);
    jpatcher_bulkbegin(patcher);
    // Two moves of the same box are merged into one "patching_rect a", while the hidden change
    // keeps its own note.
    jbox_set_patching_position(a, 10, 10);
    jbox_set_patching_position(a, 20, 20);
    jbox_set_hidden(a, 1);
    jpatcher_bulkend(patcher);
    EXPECT_TRUE(log.empty());
    object *b = make_box(patcher, R"({"kivclass":"kivtest.node","id":"b"})");
    object_free(b);  // held notes about b are dropped; "free" comes at once
    EXPECT_EQ(log, (std::vector<std::string>{"free b"}));
    jpatcher_bulkend(patcher);
    // The held notes follow in the order in which their changes were first made. Neither
    // "newobject b" nor a second move appears.
    EXPECT_EQ(log, (std::vector<std::string>{"free b", "patching_rect a", "hidden a"}));
    // The patcher outlives this test body and is freed in TearDown, so the listener must be
    // detached before it and its log go away.
    object_detach_byptr(h, patcher);
    object_free(h);
}

TEST_F(BoxTest, WorkFromAnotherThreadWaitsForTheMainThread)
{
    object *t = make_box(patcher, R"({"kivclass":"kivtest.text","text":"before"})");
    object *gone = make_box(patcher, R"({"kivclass":"kivtest.node","varname":"gone"})");
    // Both calls answer 0 here, which means that the work was accepted, not that it was done.
    std::thread worker([&] {
        EXPECT_EQ(jbox_settext(t, "after"), 0);
        EXPECT_EQ(jpatcher_deleteobj(patcher, gone), 0);
    });
    // Joining first ensures that both requests have been made before the state is checked, so the
    // old values below are no matter of timing.
    worker.join();
    // Nothing has changed before the main thread runs its queue.
    EXPECT_STREQ(jbox_get_text(t), "before");
    // The box is still the same living object, found under its name and counted.
    EXPECT_EQ(jpatcher_getnamedbox(patcher, gensym("gone")), gone);
    EXPECT_EQ(jpatcher_get_count(patcher), 2);
    for (int i = 0; i < 5; i++)
        sched_dequeue();
    EXPECT_STREQ(jbox_get_text(t), "after");
    EXPECT_EQ(jpatcher_getnamedbox(patcher, gensym("gone")), nullptr);
    EXPECT_EQ(jpatcher_get_count(patcher), 1);
    // On the main thread the deletion takes effect at once: the count is 0 without another pass of
    // the queue.
    EXPECT_EQ(jpatcher_deleteobj(patcher, t), 0);
    EXPECT_EQ(jpatcher_get_count(patcher), 0);
}

TEST_F(BoxTest, ABoxWithoutAPatcherSaysSoAndStandsNowhere)
{
    ConsoleCapture console;
    t_dictionary *d = dictionary_fromjson(R"({"kivclass":"kivtest.node"})");
    atom arg;
    atom_setobj(&arg, d);
    // Allocating the object directly goes round the patcher's "newobject", so nothing adds a
    // patcher to the dictionary and jbox_new has to give up with -1.
    Node *x = (Node *)object_alloc(node_class_named("kivtest.node"));
    EXPECT_EQ(jbox_new(&x->box, 0, 1, &arg), -1);
    EXPECT_TRUE(console.contains("no patcher in box dictionary constructor"));
    EXPECT_EQ(x->box.b_patcher, nullptr);
    // The constructor failed halfway, and freeing must still cope with a box that has no patcher.
    object_free(x);
    object_free(d);
    t_rect r{};
    // A rectangle needs four numbers. Three of them count as an error, just like a key that is not
    // there.
    t_dictionary *short_rect = dictionary_fromjson(R"({"r":[1.0,2.0,3.0]})");
    EXPECT_NE(dictionary_gettrect(short_rect, gensym("r"), &r), 0);
    EXPECT_NE(dictionary_gettrect(short_rect, gensym("missing"), &r), 0);
    object_free(short_rect);
}

TEST_F(BoxTest, TheNewestBoxIsForgottenWhenItIsFreed)
{
    // The symbol's thing field holds the box made last, so it must not keep pointing at a box that
    // has been freed.
    symbol *newest = gensym("g_kiv_newest_box");
    object *a = make_box(patcher, R"({"kivclass":"kivtest.node"})");
    EXPECT_EQ(newest->thing, a);
    object *b = make_box(patcher, R"({"kivclass":"kivtest.node"})");
    object_free(a);
    // Freeing the older box leaves the entry alone; it is cleared when the box it points to goes.
    EXPECT_EQ(newest->thing, b);
    object_free(b);
    EXPECT_EQ(newest->thing, nullptr);
}

TEST_F(BoxTest, TheLoadbangObjectBangsWhenItsPatcherLoads)
{
    // The class must be registered before object_new can find it by name.
    loadbang_initclass();
    object *lb = (object *)object_new(gensym("box"), gensym("loadbang"));
    ASSERT_NE(lb, nullptr);
    // The bang method below is a lambda turned into a plain function pointer, which allows no
    // captures, so the list has to be static. It outlives the test run and is cleared for that
    // reason.
    static std::vector<std::string> got;
    got.clear();
    static kivclass *sink = [] {
        kivclass *k = class_new("kivtest.banged", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, as_method(+[](object *) { got.push_back("bang"); }), "bang", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *s = object_alloc(sink);
    ASSERT_EQ(outlet_add(outlet_nth(lb, 0), s), 0);
    // No patcher holds this object, so the test sends the load message itself. That and the plain
    // bang each put one bang through outlet 0.
    typedmess(lb, gensym("loadbang"), 0, nullptr);
    typedmess(lb, gensym("bang"), 0, nullptr);
    EXPECT_EQ(got, (std::vector<std::string>{"bang", "bang"}));
    // The sender goes first because its outlet still lists the sink.
    object_free(lb);
    object_free(s);
}

// Every box class starts from the same box attributes; what one class changes
// in its own stays in that class, whichever class reads first.
std::vector<double> attrattr_values(kivclass *c, const char *attr, const char *attrattr)
{
    long count = 0;
    atom *atoms = nullptr;
    std::vector<double> out;
    // A failed lookup gives the single value -1. None of the expected lists contains it, so the
    // failure shows up as a mismatch.
    if (class_attr_attr_getvalueof(c, gensym(attr), gensym(attrattr), &count, &atoms) != 0)
        return {-1};
    // Values of type char, long and float64 are all read as floats, which lets one table hold
    // them.
    for (long i = 0; i < count; i++)
        out.push_back(atom_getfloat(atoms + i));
    sysmem_freeptr(atoms);
    return out;
}

TEST(BoxClassTest, AClassChangingABoxAttributeLeavesTheOtherBoxClassesAsTheyWere)
{
    // Builds a box class of its own under a fresh name, so changes made here cannot reach a class
    // that other tests use.
    auto box_class = [](const char *suffix) {
        std::string name = unique_name(suffix);
        kivclass *k =
            class_new(name.c_str(), nullptr, nullptr, sizeof(t_jbox), nullptr, ATOM_GIMME, 0);
        jbox_initclass(k, JBOX_TEXTFIELD);
        return k;
    };
    kivclass *before = box_class("readbefore");
    kivclass *changed = box_class("changed");
    kivclass *after = box_class("readafter");
    // One class has read its attributes before the change, one reads after.
    EXPECT_EQ(attrattr_values(before, "hidden", "default"), (std::vector<double>{0}));
    EXPECT_EQ(class_attr_attr_get(after, gensym("hidden"), gensym("label")), nullptr);
    ASSERT_EQ(
        class_attr_addattr_parse(changed, gensym("hidden"), "default", gensym("char"), 0, "1"), 0);
    ASSERT_EQ(class_attr_addattr_parse(changed, gensym("presentation_rect"), "save", gensym("long"),
                                       0, "0"),
              0);
    // The text is parsed into two numbers, the least width and the least height.
    ASSERT_EQ(class_attr_addattr_parse(changed, gensym("patching_size"), "min", gensym("float64"),
                                       0, "20. 30."),
              0);

    struct Case {
        const char *attr;
        const char *attrattr;
        std::vector<double> in_changed, in_others;
    };
    // Each changed property is paired with one left alone: "hidden" gets a new default but keeps
    // its jboxattr, and presentation_rect loses "save" but keeps its default of four zeros. The
    // text colour is never touched and must match everywhere. The least size of 20 by 30 must show
    // in the changed class while the others stay at 10 by 10.
    const Case cases[] = {
        {"hidden", "default", {1}, {0}},
        {"hidden", "jboxattr", {1}, {1}},
        {"presentation_rect", "save", {0}, {1}},
        {"presentation_rect", "default", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"patching_size", "min", {20, 30}, {10, 10}},
        {"textcolor", "default", {0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    // The class that read its default before the change and the one that reads it now for the
    // first time are held to the same values, so neither an early nor a late read may pick up the
    // change.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.attr) + " " + c.attrattr);
        EXPECT_EQ(attrattr_values(changed, c.attr, c.attrattr), c.in_changed);
        EXPECT_EQ(attrattr_values(before, c.attr, c.attrattr), c.in_others);
        EXPECT_EQ(attrattr_values(after, c.attr, c.attrattr), c.in_others);
    }
}

}  // namespace
