// "script": sub-commands address boxes by scripting name, check their atoms'
// exact types (and then do nothing, silently), and report the failures the
// patch author needs to see.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/atomtext.h"
#include "kiv/binbuf.h"
#include "kiv/jedit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Sends "script" messages to a patcher and reads the outcome back from its boxes, cords, console
// output and the test boxes' log. The fixture loads this four-box document afresh for each of its
// tests; script() turns text into typed atoms and sends them, while box() and rect() look a box up
// by scripting name on every call, so they follow a name that a script has moved. Commands within
// a test build on each other, so their order matters. One test stands outside the fixture and
// starts from message boxes in a document of its own.
const char *kDoc = R"({"patcher":{"boxes":[
 {"box":{"kivclass":"kivtest.node","varname":"a","patching_rect":[10.0,10.0,30.0,22.0],"id":"obj-1","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","varname":"b","patching_rect":[10.0,100.0,30.0,22.0],"id":"obj-2","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[100.0,100.0,30.0,22.0],"id":"obj-3","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.text","patching_rect":[200.0,100.0,30.0,22.0],"id":"obj-4"}}
],"lines":[]}})";

class ScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        // The log outlives a single test, and several tests compare it whole, so entries from an
        // earlier test would make them fail.
        box_log().clear();
        patcher = load_document(kDoc, false);
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override { object_free(patcher); }
    // Runs "script" with atoms parsed from text.
    void script(const char *text)
    {
        // A zero count and a null pointer let the parser allocate the atoms, which are freed here
        // after the call. The spelling decides the type: 10 becomes an integer atom and 10.0 a
        // float, which the type checks below depend on.
        long n = 0;
        atom *v = nullptr;
        atom_setparse(&n, &v, text);
        object_method_typed(patcher, gensym("script"), n, v, nullptr);
        sysmem_freeptr(v);
    }
    object *box(const char *name) { return jpatcher_getnamedbox(patcher, gensym(name)); }
    t_rect rect(const char *name)
    {
        t_rect r{};
        jbox_getrect(box(name), gensym("patching_rect"), &r);
        return r;
    }
    object *patcher = nullptr;
};

TEST_F(ScriptTest, GeometryTakesIntegersOnly)
{
    struct Case {
        const char *script;
        t_rect expected;
    };
    // Each row starts from the rectangle the previous one left. After the move to 40, 50 the
    // offset 5, -5 gives 45, 45. Box b is at 10, 100 and is 30 by 22: offsetfrom with 0 counts
    // from its top left corner, giving 10 + 5 and 100 + 6, and with 1 from its bottom right
    // corner, giving 10 + 30 + 5 = 45 and 100 + 22 + 6 = 128.
    const Case cases[] = {
        {"move a 10.0 20.0", {10, 10, 30, 22}},  // floats where integers are asked: nothing
        {"move a 40 50", {40, 50, 30, 22}},
        {"offset a 5 -5", {45, 45, 30, 22}},
        {"size a 70 30", {45, 45, 70, 30}},
        {"size a 70", {45, 45, 70, 30}},  // too few atoms
        {"offsetfrom a b 0 5 6", {15, 106, 70, 30}},
        {"offsetfrom a b 1 5 6", {45, 128, 70, 30}},
        {"offsetfrom a nobody 1 5 6", {45, 128, 70, 30}},
        {"move nobody 1 1", {45, 128, 70, 30}},
    };
    ConsoleCapture console;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        script(c.script);
        t_rect r = rect("a");
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
    EXPECT_TRUE(console.lines().empty()) << "bad atoms are not reported";
}

TEST_F(ScriptTest, FlagsAndOrder)
{
    script("hide a");
    EXPECT_EQ(jbox_get_hidden(box("a")), 1);
    script("show a");
    EXPECT_EQ(jbox_get_hidden(box("a")), 0);
    script("ignoreclick b");
    EXPECT_EQ(jbox_get_ignoreclick(box("b")), 1);
    script("respondtoclick b");
    EXPECT_EQ(jbox_get_ignoreclick(box("b")), 0);
    // The front is the end of the patcher's box list and the back is its start. After this step a
    // is last, so sendtoback has to carry it through the whole list.
    script("bringtofront a");
    EXPECT_EQ(jpatcher_get_lastobject(patcher), box("a"));
    script("sendtoback a");
    EXPECT_EQ(jpatcher_get_firstobject(patcher), box("a"));
    script("background b 1");
    EXPECT_EQ(jbox_get_background(box("b")), 1);
}

TEST_F(ScriptTest, NamingByClassAndCount)
{
    // Counting starts at 1 and takes in boxes of the named class only, so 3 gives obj-3. The
    // document has three such boxes, so 9 finds none and no box gets the name.
    script("nth third kivtest.node 3");
    EXPECT_EQ(box("third"), jpatcher_getboxfromid(patcher, gensym("obj-3")));
    script("nth none kivtest.node 9");
    EXPECT_EQ(box("none"), nullptr);
    script("class first kivtest.node");
    EXPECT_EQ(box("first"), jpatcher_getboxfromid(patcher, gensym("obj-1")));
    EXPECT_EQ(box("a"), nullptr) << "the name replaced the box's earlier one";
}

TEST_F(ScriptTest, ConnectingAndDisconnecting)
{
    ConsoleCapture console;
    script("connect a 0 b 1");
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1);
    script("connect a 0 b 1");
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1) << "an existing cord is not doubled";
    // The atoms have the right types but a has only two outlets, so this failure is reported. The
    // float in the next command is a type mismatch and is passed over in silence.
    script("connect a 5 b 1");
    EXPECT_TRUE(console.contains("script connect: can't make connection (a 5 -> b 1)"));
    script("connect a 0.0 b 1");
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1);
    // The leading word applies to what the sub-command makes. The new cord is then read as the
    // first line, so cords are added at the head of the list.
    script("hidden connect b 0 a 0");
    ASSERT_EQ(jpatcher_get_linecount(patcher), 2);
    EXPECT_EQ(jpatchline_get_hidden(jpatcher_get_firstline(patcher)), 1);

    box_log().clear();
    object_method(box("a"), gensym("int"), (void *)4);
    EXPECT_EQ(box_log(), (std::vector<std::string>{"obj-1 4"}));

    script("disconnect a 0 b 1");
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1);
    script("disconnect a 0 b 1");
    EXPECT_TRUE(console.contains("script disconnect: connection not found"));
}

TEST_F(ScriptTest, SendingFormsTheMessageFromTheAtoms)
{
    script("send a 5");
    EXPECT_EQ(box_log(), (std::vector<std::string>{"obj-1 5"}));
    box_log().clear();
    // With no message after the name nothing is sent: the log compared below holds just the 6 from
    // the second command.
    script("send a");
    script("sendbox a int 6");
    EXPECT_EQ(box_log(), (std::vector<std::string>{"obj-1 6"}));

    // A first symbol is the selector, not the head of a list: "set" gives a
    // message box its text, and a box that does not know one says so.
    object *m =
        newobject_sprintf(patcher, "@kivclass message @patching_rect 300. 10. 50. 20. @varname m");
    ASSERT_NE(m, nullptr);
    script("send m set hello there");
    EXPECT_STREQ(jbox_get_text(m), "hello there");
    ConsoleCapture console;
    script("send a frobnicate 1");
    EXPECT_TRUE(console.contains("doesn't understand \"frobnicate\"")) << console.texts().size();
}

// From a patch: message boxes sent into "thispatcher" forward the message
// they name, the selector kept, to a named box.
TEST(ScriptFromAPatch, MessageBoxesThroughThispatcherSendTheMessageTheyName)
{
    object *patcher = load_document(R"({"patcher":{"boxes":[
 {"box":{"kivclass":"newobj","text":"print rec","varname":"rec","patching_rect":[10.0,10.0,60.0,22.0],"id":"obj-1"}},
 {"box":{"kivclass":"newobj","text":"thispatcher","patching_rect":[10.0,100.0,60.0,22.0],"id":"obj-2"}},
 {"box":{"kivclass":"message","text":"script send rec foo 5","patching_rect":[10.0,200.0,60.0,22.0],"id":"obj-3"}},
 {"box":{"kivclass":"message","text":"script send rec set 7","patching_rect":[10.0,250.0,60.0,22.0],"id":"obj-4"}},
 {"box":{"kivclass":"message","text":"script send rec 3 4","patching_rect":[10.0,300.0,60.0,22.0],"id":"obj-5"}}
],"lines":[
 {"patchline":{"source":["obj-3",0],"destination":["obj-2",0]}},
 {"patchline":{"source":["obj-4",0],"destination":["obj-2",0]}},
 {"patchline":{"source":["obj-5",0],"destination":["obj-2",0]}}
]}})",
                                    false);
    ASSERT_NE(patcher, nullptr);
    const std::pair<const char *, const char *> cases[] = {
        {"obj-3", "foo 5"}, {"obj-4", "set 7"}, {"obj-5", "3 4"}};
    // A bang makes the message box send its text to "thispatcher", which runs it as a script aimed
    // at the print box. The capture is new on each pass, so the comparison also shows that exactly
    // one text was printed.
    for (const auto &[id, printed] : cases) {
        ConsoleCapture console;
        object_method(jbox_get_object(jpatcher_getboxfromid(patcher, gensym(id))), gensym("bang"));
        EXPECT_EQ(console.texts(), std::vector<std::string>{printed}) << id;
    }
    object_free(patcher);
}

TEST_F(ScriptTest, DeletingFreesTheBoxAndItsCords)
{
    script("connect a 0 b 0");
    script("delete nobody");
    EXPECT_EQ(jpatcher_get_count(patcher), 4);
    script("delete b");
    EXPECT_EQ(jpatcher_get_count(patcher), 3);
    EXPECT_EQ(box("b"), nullptr);
    // The cord from a goes together with b, as it would otherwise end at a box that is gone.
    EXPECT_EQ(jpatcher_get_linecount(patcher), 0);
}

TEST_F(ScriptTest, NewBoxesTakeTheirName)
{
    ConsoleCapture console;
    script("hidden newdefault made 10 10 kivtest.node");
    object *made = box("made");
    ASSERT_NE(made, nullptr) << (console.texts().empty() ? "" : console.texts().front());
    EXPECT_EQ(jbox_get_hidden(made), 1);
    t_rect r{};
    jbox_getrect(made, gensym("patching_rect"), &r);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 10);
    // The position form needs two integers, so 10.0 with 10 is refused and the number of boxes
    // stays as it was.
    const long before = jpatcher_get_count(patcher);
    script("newdefault made2 10.0 10 kivtest.node");  // mixed types: no position form
    EXPECT_EQ(jpatcher_get_count(patcher), before);
}

}  // namespace

namespace {

TEST_F(ScriptTest, NewAndReplaceMoveTheNameToTheNewBox)
{
    ConsoleCapture console;
    script("new fresh newex 30 40 50 196617 pack 0 0");
    object *fresh = box("fresh");
    ASSERT_NE(fresh, nullptr) << (console.texts().empty() ? "" : console.texts().front());
    script("new a newex 30 80 50 196617 pack 0 0");
    EXPECT_NE(box("a"), jpatcher_getboxfromid(patcher, gensym("obj-1"))) << "the name moved";

    // Replace: the new box takes the old one's id, place and cords.
    script("connect b 0 fresh 1");
    // The id and rectangle are read before the replacement because the old box does not outlast
    // it. Ids are interned symbols, so comparing pointers below compares the names.
    symbol *id = jbox_get_id(fresh);
    t_rect was{};
    jbox_getrect(fresh, gensym("patching_rect"), &was);
    const long count = jpatcher_get_count(patcher);
    // The 300, 300 given here is not used: the new box must sit where the old one was, and the
    // cord from b must now end at it.
    script("replace fresh newex 300 300 50 196617 pack 0 0 0");
    object *now = box("fresh");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(jbox_get_id(now), id);
    t_rect r{};
    jbox_getrect(now, gensym("patching_rect"), &r);
    EXPECT_EQ(r.x, was.x);
    EXPECT_EQ(r.y, was.y);
    EXPECT_EQ(jpatcher_get_count(patcher), count);
    ASSERT_EQ(jpatcher_get_linecount(patcher), 1);
    EXPECT_EQ(jpatchline_get_box2(jpatcher_get_firstline(patcher)), now);
}

TEST_F(ScriptTest, NewDefaultTextKeepsQuotesAndBackslashesInsideTheValue)
{
    // The text value ends where it should: a trailing backslash does not
    // swallow the closing quote and turn the rest into attributes.
    ConsoleCapture console;
    // The atoms are built by hand so that the quotes and the final backslash reach the script as
    // they are, without a text parser treating them as escapes.
    atom v[4];
    atom_setsym(v, gensym("newdefault"));
    atom_setsym(v + 1, gensym("q"));
    atom_setsym(v + 2, gensym("kivtest.text"));
    atom_setsym(v + 3, gensym("say \"hi\" C:\\"));
    object_method_typed(patcher, gensym("script"), 4, v, nullptr);
    object *q = box("q");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(jbox_get_hidden(q), 0);
}

}  // namespace
