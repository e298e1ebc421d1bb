// Editing with undo: transactions nest and cancel, steps carry serial
// numbers that never come back, the dirty state follows the saved serial
// number, coalesced edits undo as one, and undo and redo give back the
// exact document (its dictionary form) of each state.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/jedit.h"
#include "kiv/jundo.h"
#include "kiv/msgstack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Builds the dictionary for one test box with two inlets and two outlets. The caller owns the
// result and must free it. The id is pasted into the JSON unescaped, so it must hold no quotes or
// backslashes.
t_dictionary *box_dict(const char *id, double x, double y)
{
    char text[512];
    // snprintf cuts off what doesn't fit in the buffer, and JSON cut short would not parse; the
    // short ids used here leave plenty of room.
    std::snprintf(text, sizeof text,
                  "{\"box\":{\"kivclass\":\"kivtest.node\",\"patching_rect\":[%g,%g,30.0,22.0],"
                  "\"id\":\"%s\",\"numinlets\":2,\"numoutlets\":2,\"outlettype\":[\"\",\"\"]}}",
                  x, y, id);
    return dictionary_fromjson(text);
}

// Gives each test its own new patcher, so undo counts and serial numbers start from nothing and
// the tests can state them as plain numbers.
class EditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test box class has to be known before a dictionary naming it is turned into a box.
        register_test_boxes();
        patcher = jpatcher_new_fromdictionary(nullptr);
        ctl = jpatcher_get_controller(patcher);
        ASSERT_NE(ctl, nullptr);
    }
    // The controller was obtained from the patcher, not created here, so the patcher is the one
    // object freed.
    void TearDown() override { object_free(patcher); }

    // Makes the box through the controller, not directly in the patcher, so outside a transaction
    // each call pushes one undo step. Tests that count steps include these.
    object *add(const char *id, double x = 10, double y = 10)
    {
        t_dictionary *d = box_dict(id, x, y);
        atom a;
        atom_setobj(&a, d);
        jpatchercontroller_newobjects(ctl, 0, 1, &a);
        // The dictionary is still ours after the call. The box is then looked up by its id, which
        // gives null if it was not made.
        object_free(d);
        return jpatcher_getboxfromid(patcher, gensym(id));
    }
    // Finds the box by id at the moment of the call. Once an undo or redo has taken a box away and
    // made it again, a pointer held from before can't be relied on, but the id still leads to the
    // box.
    object *box(const char *id) { return jpatcher_getboxfromid(patcher, gensym(id)); }
    // The whole document as text; comparing two of these checks boxes, cords, attributes and order
    // in one go.
    std::string doc() { return write_document(patcher); }
    // The smallest edit the tests use: it changes one attribute of one box. Outside a transaction
    // it is a step of its own; inside one it joins the open step.
    void hide(object *b, long v)
    {
        atom a;
        atom_setlong(&a, v);
        jpatchercontroller_setattr(ctl, gensym("hidden"), -1, 1, &a, 1, &b);
    }

    object *patcher = nullptr;
    object *ctl = nullptr;
};

TEST_F(EditTest, NestedTransactionsPushOneStepNamedByTheOutermost)
{
    object *a = add("obj-1");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "insertobject");

    jpatchercontroller_begintransaction(ctl, "A");
    jpatchercontroller_begintransaction(ctl, "B");
    hide(a, 1);
    // Closing the inner level succeeds, but the change to the box stays collected in the outer
    // transaction, so the stack still holds just the insertion.
    EXPECT_EQ(jpatchercontroller_endtransaction(ctl), 0);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 1)
        << "nothing is pushed before the outermost end";
    EXPECT_EQ(jpatchercontroller_endtransaction(ctl), 0);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 2);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "A");
    // Both levels are closed by now. Ending, cancelling and naming each report -1 instead of
    // opening a level or touching the last step.
    EXPECT_EQ(jpatchercontroller_endtransaction(ctl), -1) << "no level is open";
    EXPECT_EQ(jpatchercontroller_canceltransaction(ctl, 1), -1);
    EXPECT_EQ(jpatchercontroller_settransactionname(ctl, "x"), -1);
}

// An ordinary new step discards the redo stack, so a transaction that recorded nothing has to be
// told apart from one that did, or opening and closing it would cost the user the redo.
TEST_F(EditTest, AnEmptyTransactionPushesNothingAndKeepsTheRedoStack)
{
    object *a = add("obj-1");
    hide(a, 1);
    jpatchercontroller_undo(ctl);
    ASSERT_EQ(jpatchercontroller_getredosize(ctl), 1);
    // Taken after the undo, so the check at the end compares with the state the empty transaction
    // really started from.
    const long dirty = jpatcher_isdirty(patcher);
    jpatchercontroller_begintransaction(ctl, "nothing");
    EXPECT_EQ(jpatchercontroller_toptransactionisempty(ctl), 1);
    jpatchercontroller_endtransaction(ctl);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 1);
    EXPECT_EQ(jpatchercontroller_getredosize(ctl), 1);
    EXPECT_EQ(jpatcher_isdirty(patcher), dirty);
}

TEST_F(EditTest, CancelTakesBackOnlyWhenAsked)
{
    object *a = add("obj-1");
    const std::string before = doc();
    // The order of the rounds matters. With 1 the box ends up visible again, so the second round
    // starts from the same state; with 0 it stays hidden although no step was recorded.
    for (char undo : {1, 0}) {
        // Converted to int because a char with the value 1 would be printed as a control
        // character.
        SCOPED_TRACE(int(undo));
        jpatchercontroller_begintransaction(ctl, "edit");
        hide(a, 1);
        jpatchercontroller_begintransaction(ctl, "inner");
        // Cancelling the inner level leaves the outer one open, so a second cancel is needed to
        // get out of the transaction.
        EXPECT_EQ(jpatchercontroller_canceltransaction(ctl, undo), 0) << "an inner level";
        EXPECT_EQ(jpatchercontroller_intransaction(ctl), 1);
        EXPECT_EQ(jpatchercontroller_canceltransaction(ctl, undo), 0);
        EXPECT_EQ(jpatchercontroller_intransaction(ctl), 0);
        EXPECT_EQ(jbox_get_hidden(a), undo ? 0 : 1);
        EXPECT_EQ(jpatchercontroller_getundosize(ctl), 1) << "the stacks are untouched";
        EXPECT_EQ(jpatchercontroller_getredosize(ctl), 0);
    }
    // The last round left the box hidden with nothing on the stack to undo it, so the test shows
    // it again by hand before comparing documents.
    hide(a, 0);
    EXPECT_EQ(doc(), before);
}

TEST_F(EditTest, SerialNumbersAreNeverReusedAndDriveTheDirtyState)
{
    object *a = add("obj-1");  // serial 1
    EXPECT_EQ(jpatchercontroller_topserialnumber(ctl), 1);
    EXPECT_EQ(jpatcher_isdirty(patcher), 1);
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(jpatchercontroller_topserialnumber(ctl), 0);
    EXPECT_EQ(jpatcher_isdirty(patcher), 0) << "undoing the only step makes it clean again";
    jpatchercontroller_redo(ctl);
    // The undo removed the box and the redo made it again, so the old pointer must not be used for
    // the edits that follow.
    a = box("obj-1");
    ASSERT_NE(a, nullptr);
    hide(a, 1);  // 2
    hide(a, 0);  // 3
    // Undoing 3 and then 2 brings the top back to 1, but the counter does not go back with it: the
    // next edit gets 4.
    jpatchercontroller_undo(ctl);
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(jpatchercontroller_topserialnumber(ctl), 1);
    hide(a, 1);  // a new step after undos: 4, and the redo stack is gone
    EXPECT_EQ(jpatchercontroller_topserialnumber(ctl), 4);
    EXPECT_EQ(jpatchercontroller_getredosize(ctl), 0);
    // The stack now holds the steps numbered 1 and 4.
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 2);

    // "clean" records the current state as saved; an undo then differs.
    object_method(patcher, gensym("clean"));
    EXPECT_EQ(jpatcher_isdirty(patcher), 0);
    // The saved number is 4. The undo makes 1 the top, which differs, so the patcher is dirty; the
    // redo brings 4 back and it is clean. Were numbers reused, a different edit could pass for the
    // saved state.
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(jpatcher_isdirty(patcher), 1);
    jpatchercontroller_redo(ctl);
    EXPECT_EQ(jpatcher_isdirty(patcher), 0);

    // From here the undo manager is driven directly. Its two steps both move to the redo stack,
    // which is why the size checked at the end is 2.
    t_undomanager *u = jpatchercontroller_getundomanager(ctl);
    while (jundo_canundo(u))
        jundo_undo(u);
    EXPECT_EQ(jundo_undo(u), -1) << "an empty undo stack";
    EXPECT_STREQ(jundo_topundoname(u), "");
    EXPECT_EQ(jundo_getredosize(u), 2);
}

TEST_F(EditTest, RecordingOneAttributeTwiceInAStepUndoesToTheFirstValue)
{
    object *a = add("obj-1");
    object *b = add("obj-2", 100, 10);
    // Everything down to the end of the transaction becomes one step. Repeated changes to the same
    // attribute of the same box must merge, while the change to the second box keeps a record of
    // its own.
    jpatchercontroller_begintransaction(ctl, "hide things");
    hide(a, 1);
    hide(a, 0);
    hide(a, 1);
    hide(b, 1);
    jpatchercontroller_setboxrect(ctl, gensym("patching_rect"), 1, a, 40, 50, 60, 22);
    // The x position goes 10, 40, 70 within the step. Undo must return to 10 and redo must go to
    // 70; the 40 in between is visible to neither.
    jpatchercontroller_setboxrect(ctl, gensym("patching_rect"), 1, a, 70, 80, 60, 22);
    jpatchercontroller_endtransaction(ctl);
    t_rect r{};
    jbox_getrect(a, gensym("patching_rect"), &r);
    EXPECT_EQ(r.x, 70);
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(jbox_get_hidden(a), 0);
    EXPECT_EQ(jbox_get_hidden(b), 0);
    jbox_getrect(a, gensym("patching_rect"), &r);
    EXPECT_EQ(r.x, 10) << "the value from before the step";
    jpatchercontroller_redo(ctl);
    EXPECT_EQ(jbox_get_hidden(a), 1);
    jbox_getrect(a, gensym("patching_rect"), &r);
    EXPECT_EQ(r.x, 70) << "the value after the last change";
}

TEST_F(EditTest, UndoAndRedoRestoreTheExactDocument)
{
    add("obj-1", 10, 10);
    add("obj-2", 10, 100);
    add("obj-3", 100, 100);
    // states[0] is the document with the three boxes, and states[i] the document after the i-th
    // edit below.
    std::vector<std::string> states{doc()};
    // Runs one edit and records the document it leaves. Each edit looks its boxes up by id when it
    // runs.
    auto step = [&](auto edit) {
        edit();
        states.push_back(doc());
    };
    step(
        [&] { jpatchercontroller_connectobjects(ctl, box("obj-1"), 0, box("obj-2"), 0, nullptr); });
    step(
        [&] { jpatchercontroller_connectobjects(ctl, box("obj-1"), 1, box("obj-3"), 1, nullptr); });
    step([&] {
        object *b = box("obj-1");
        jpatchercontroller_bringtofront(ctl, 1, &b);
    });
    step([&] {
        object *b = box("obj-3");
        jpatchercontroller_moveboxes(ctl, gensym("patching_rect"), 5, 7, 1, &b);
    });
    step([&] {
        // Removing a box with cords: undo brings back the box, its id, its
        // place in the drawing order, then the cords.
        object *b = box("obj-1");
        jpatchercontroller_removeobjects(ctl, 1, &b);
    });
    step([&] {
        object *l = jpatcher_get_firstline(patcher);
        // A failed ASSERT inside a lambda returns from the lambda alone, so the test itself would
        // go on to record the state.
        ASSERT_EQ(l, nullptr) << "the cords went with the box";
        object *b = box("obj-2");
        jpatchercontroller_sendtoback(ctl, 1, &b);
    });
    // Three insertions and six edits; each edit has to count as exactly one step, or the loops
    // below would compare the wrong states.
    ASSERT_EQ(jpatchercontroller_getundosize(ctl), 9);
    // Runs from 6 down to 1, and undoing step i must give states[i - 1]. Stopping at 1 keeps the
    // unsigned index from wrapping below zero.
    for (size_t i = states.size() - 1; i > 0; i--) {
        jpatchercontroller_undo(ctl);
        EXPECT_EQ(doc(), states[i - 1]) << "after undoing step " << i;
    }
    for (size_t i = 1; i < states.size(); i++) {
        jpatchercontroller_redo(ctl);
        EXPECT_EQ(doc(), states[i]) << "after redoing step " << i;
    }
    // Undoing and redoing the creation of the boxes as well.
    while (jpatchercontroller_canundo(ctl))
        jpatchercontroller_undo(ctl);
    // The loop above also undid the three insertions, so no box is left. Redoing everything then
    // has to rebuild the final document from an empty patcher.
    EXPECT_EQ(jpatcher_get_count(patcher), 0);
    while (jpatchercontroller_canredo(ctl))
        jpatchercontroller_redo(ctl);
    EXPECT_EQ(doc(), states.back());
}

TEST_F(EditTest, OperationsCheckTheirArguments)
{
    add("obj-1");
    struct Case {
        const char *op;
        std::vector<atom> args;
    };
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
    // Each row is malformed in its own way or names something that does not exist. In the setattr
    // rows the third atom is the number of values, and the values and then the boxes are expected
    // after it.
    const std::vector<Case> cases = {
        {"setattr", {sym("hidden"), num(-1), num(1)}},                 // too few atoms
        {"setattr", {sym("hidden"), num(-1), num(-1), sym("obj-1")}},  // negative count
        {"setattr", {sym("hidden"), num(-1), num(1), num(1)}},         // no box after the values
        {"setboxrect", {sym("patching_rect"), num(1), sym("obj-1")}},
        {"setzorder", {sym("obj-1")}},  // an odd count
        {"setpatcherattr", {sym("title")}},
        {"setglobalattr", {sym("no.such.thing"), sym("x"), num(0)}},
        {"sizeboxes", {sym("obj-1")}},
        {"adddependency", {}},
        {"removeobjects", {sym("obj-99")}},
    };
    const std::string before = doc();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        // Copied because the table is const and the call takes a pointer to atoms it could write
        // to.
        std::vector<atom> args = c.args;
        atom rv{};
        object_method_typed(ctl, gensym(c.op), (long)args.size(), args.data(), &rv);
        // An operation that opened a transaction must close it when it gives up. A level left open
        // would swallow the edits that follow, since nothing is pushed before the outermost end.
        EXPECT_EQ(jpatchercontroller_intransaction(ctl), 0) << "every level that opened closed";
    }
    EXPECT_EQ(doc(), before);
    // The one step is the insertion of the box. The results of the calls are not compared; the
    // document, the stack and the transaction state are what count.
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 1);
}

TEST_F(EditTest, ConnectingJoinedEndsRecordsNothing)
{
    object *a = add("obj-1");
    object *b = add("obj-2", 10, 100);
    EXPECT_EQ(jpatchercontroller_connectobjects(ctl, a, 0, b, 0, nullptr), 0);
    const long steps = jpatchercontroller_getundosize(ctl);
    // Asking for a cord that is already there succeeds with 0, but it adds neither a second cord
    // nor a step that would undo nothing.
    EXPECT_EQ(jpatchercontroller_connectobjects(ctl, a, 0, b, 0, nullptr), 0);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), steps);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1);
}

TEST_F(EditTest, AGlobalAttributeChangeLeavesNoStep)
{
    add("obj-1");
    const long steps = jpatchercontroller_getundosize(ctl);
    object *target = jpatcher_new_fromdictionary(nullptr);
    symbol *name = gensym("kivtest.globaltarget");
    // The message names its target by symbol, and the object is found through what the symbol is
    // bound to.
    name->thing = target;
    atom v[4];
    // The atoms are the target's name, the attribute, the number of values and then the values:
    // here one value, the new title.
    atom_setsym(v, name);
    atom_setsym(v + 1, gensym("title"));
    atom_setlong(v + 2, 1);
    atom_setsym(v + 3, gensym("renamed"));
    atom rv{};
    object_method_typed(ctl, gensym("setglobalattr"), 4, v, &rv);
    EXPECT_EQ(jpatcher_get_title(target), gensym("renamed"));
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), steps);
    // gensym hands out one shared symbol per name, so the binding outlives this test. It is
    // cleared before the target is freed, so that the symbol does not point at a dead object.
    name->thing = nullptr;
    object_free(target);
}

TEST(UndoManager, AddingKeepsTheFirstUndoAndTheLastDo)
{
    object *ctl = nullptr;  // invocations that are never sent need no target
    t_undoable_command *g = undoable_command_new(nullptr);
    EXPECT_STREQ(undoable_command_getname(g), "");
    // Every command made here carries the same symbol followed by n, so the number alone tells
    // which of them was kept.
    auto inv = [&](long n) {
        atom a[2];
        atom_setsym(a, gensym("same"));
        atom_setlong(a + 1, n);
        return jundo_command_new(ctl, gensym("setpatcherattr"), 2, a);
    };
    // Reads the number at index 1, behind the symbol.
    auto first_arg = [](t_invocation *i) {
        atom *v = nullptr;
        invocation_getargs(i, &v);
        return atom_getlong(v + 1);
    };
    // Compares just the symbols and ignores the numbers, so any two commands from inv count as the
    // same change.
    auto same = [](t_invocation *a, t_invocation *b) -> long {
        atom *x = nullptr, *y = nullptr;
        invocation_getargs(a, &x);
        invocation_getargs(b, &y);
        return atom_getsym(x) == atom_getsym(y);
    };
    // With the comparison, the undo side keeps its first entry and drops later matches, while the
    // do side replaces its entry with the latest. After 1, 2, 3 the undo holds 1 and the do holds
    // 3.
    for (long n : {1, 2, 3}) {
        undoable_command_addundo(g, inv(n), same);
        undoable_command_adddo(g, inv(n), same);
    }
    ASSERT_EQ(undoable_command_getundocount(g), 1);
    ASSERT_EQ(undoable_command_getdocount(g), 1);
    // The second argument picks the side, 0 for undo and 1 for do; the third is the position in
    // that side's list.
    EXPECT_EQ(first_arg(undoable_command_getinvocation(g, 0, 0)), 1);
    EXPECT_EQ(first_arg(undoable_command_getinvocation(g, 1, 0)), 3);
    // Without a comparison undo invocations go in front: they run in the
    // reverse order of recording.
    undoable_command_addundo(g, inv(7), nullptr);
    // Each goes to the front, so the undo list now reads 8, 7, 1 and the oldest entry is at index
    // 2.
    undoable_command_addundo(g, inv(8), nullptr);
    EXPECT_EQ(first_arg(undoable_command_getinvocation(g, 0, 0)), 8);
    EXPECT_EQ(first_arg(undoable_command_getinvocation(g, 0, 2)), 1);
    // Just the group is freed here; the test frees none of the commands it added to it.
    undoable_command_free(g);
}

}  // namespace

namespace {

TEST_F(EditTest, ErrorsWithoutAWindowGoToTheConsole)
{
    // Has to exist before the message is sent in order to catch what is printed.
    ConsoleCapture console;
    atom v[2];
    atom_setsym(v, gensym("broken"));
    atom_setlong(v + 1, 3);
    object_method_typed(patcher, gensym("error"), 2, v, nullptr);
    // The atoms of the message are written out as text with a space between them.
    EXPECT_TRUE(console.contains("broken 3"));
    EXPECT_EQ(jpatcher_getobtrusiveerrorcount(patcher), 0) << "no window to list it in";
}

TEST_F(EditTest, DirtyAndCleanMessagesMoveTheSavedState)
{
    EXPECT_EQ(jpatcher_isdirty(patcher), 0);
    // No edit has been made, so the undo stack is empty and the top serial number does not move.
    // The message alone has to make the patcher dirty, and \"clean\" has to take that back.
    object_method(patcher, gensym("dirty"));
    EXPECT_EQ(jpatcher_isdirty(patcher), 1);
    object_method(patcher, gensym("clean"));
    EXPECT_EQ(jpatcher_isdirty(patcher), 0);
}

TEST(FileType, FollowsTheClassNameSpace)
{
    struct Case {
        const char *space, *type;
    };
    for (const Case &c :
         {Case{"box", "JSON"}, Case{"dsp.morl", "mDSP"}, Case{"rvl.morl", "mRVL"}}) {
        // A new patcher per row, so no name space carries over from the row before.
        object *p = jpatcher_new_fromdictionary(nullptr);
        atom a;
        atom_setsym(&a, gensym(c.space));
        object_attr_setvalueof(p, gensym("classnamespace"), 1, &a);
        // Symbols with the same name are the same pointer, so comparing pointers compares the
        // names.
        EXPECT_EQ(jpatcher_getfiletype(p), gensym(c.type)) << c.space;
        object_free(p);
    }
}

}  // namespace

namespace {

TEST_F(EditTest, DuplicatesLandOffsetAndUndoAndRedoAsOneStep)
{
    object *a = add("obj-1", 10, 10);
    object *b = add("obj-2", 10, 100);
    jpatchercontroller_connectobjects(ctl, a, 0, b, 0, nullptr);
    const std::string before = doc();
    object *both[2] = {a, b};
    // Three steps at this point: two insertions and one connection. Duplicating both boxes and
    // their cord must add exactly one more.
    const long steps = jpatchercontroller_getundosize(ctl);
    ASSERT_EQ(jpatchercontroller_duplicateboxes(ctl, 2, both), 0);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), steps + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "dup");
    ASSERT_EQ(jpatcher_get_count(patcher), 4);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 2) << "the cord between them is copied too";
    object *copy = jpatcher_get_lastobject(patcher);
    t_rect r{};
    jbox_getrect(copy, gensym("patching_rect"), &r);
    // Copies land 15 to the right and 15 down. Both originals are at x 10, so either copy is at
    // 25; y is 25 for the copy of the first box and 115 for the second, and the test does not fix
    // which of them comes last.
    EXPECT_EQ(r.x, 25);
    EXPECT_TRUE(r.y == 25 || r.y == 115);
    const std::string after = doc();
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(doc(), before);
    jpatchercontroller_redo(ctl);
    EXPECT_EQ(doc(), after) << "redo makes the copies where they ended up";
}

}  // namespace

namespace {

TEST_F(EditTest, ABoxHeldByTheDebuggerIsNotRemoved)
{
    object *a = add("obj-1");
    const long steps = jpatchercontroller_getundosize(ctl);
    ConsoleCapture console;
    t_msg_stack *stack = msg_stack_current();
    // Puts a frame on the message stack with this box's object as the receiver, as if the box were
    // in the middle of handling a message.
    msg_stack_push(stack, jbox_get_object(a), gensym("int"), 0, nullptr);
    EXPECT_EQ(jpatchercontroller_removeobjects(ctl, 1, &a), -1) << "a refusal is no success";
    // Taken off again before the fixture frees the patcher, so no frame is left naming an object
    // that is gone.
    msg_stack_pop(stack);
    // The same pointer as before, so the box was left alone and not removed and made again.
    EXPECT_EQ(box("obj-1"), a);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), steps);
    EXPECT_EQ(jpatchercontroller_intransaction(ctl), 0);
    EXPECT_TRUE(console.contains("removeobject: object in use by debugger"));
}

}  // namespace

// Each operation, undone, gives back the document before it and, redone,
// the document after it.
TEST_F(EditTest, MoreOperationsUndoAndRedoToTheExactDocument)
{
    add("obj-1", 10, 10);
    add("obj-2", 10, 100);
    add("obj-3", 100, 100);
    jpatchercontroller_connectobjects(ctl, box("obj-1"), 0, box("obj-2"), 0, nullptr);
    object *cord = jpatcher_get_firstline(patcher);
    ASSERT_NE(cord, nullptr);
    // Two bend points, (15, 60) and (15, 70), so that the cases which move or remove segments have
    // something to change. They are set on the cord directly, not through the controller.
    atom mids[4];
    atom_setfloat(mids, 15);
    atom_setfloat(mids + 1, 60);
    atom_setfloat(mids + 2, 15);
    atom_setfloat(mids + 3, 70);
    object_attr_setvalueof(cord, gensym("midpoints"), 4, mids);
    object *loose = nullptr;
    const std::filesystem::path folder = kivtest::make_temp_folder("jedit");
    {
        // The box is made 400 wide so that fixwidth has a width to correct; the loop below rejects
        // an edit that changes nothing.
        t_dictionary *d = dictionary_fromjson(
            "{\"box\":{\"kivclass\":\"newobj\",\"text\":\"kivtest.missing 1 2\","
            "\"patching_rect\":[300.0,10.0,400.0,22.0],\"id\":\"obj-text\"}}");
        atom a;
        atom_setobj(&a, d);
        jpatchercontroller_newobjects(ctl, 0, 1, &a);
        object_free(d);
    }

    struct Case {
        const char *name;
        std::function<long()> edit;
    };
    // The cases share one patcher and each builds on what the ones before it left, so their order
    // matters. For example, paste inserts what cut put on the clipboard.
    const std::vector<Case> cases = {
        {"includebg",
         [&] {
             object *b[2] = {box("obj-1"), box("obj-3")};
             return jpatchercontroller_includebg(ctl, 2, b);
         }},
        {"excludebg",
         [&] {
             object *b = box("obj-1");
             return jpatchercontroller_excludebg(ctl, 1, &b);
         }},
        {"replace",
         [&] {
             t_dictionary *d = dictionary_fromjson(
                 "{\"boxes\":[{\"box\":{\"kivclass\":\"kivtest.node\",\"numinlets\":2,"
                 "\"numoutlets\":2,\"outlettype\":[\"\",\"\"],\"text\":\"other\"}}]}");
             object *b = box("obj-2");
             // The transaction makes the whole replacement one step, and it is closed before the
             // result is returned, so a refusal leaves no level open.
             jpatchercontroller_begintransaction(ctl, "replace");
             long r = jpatchercontroller_replaceboxes(ctl, 0, d, 1, &b);
             jpatchercontroller_endtransaction(ctl);
             object_free(d);
             return r;
         }},
        {"pastefileat",
         [&] {
             const std::string file = folder / "piece.json";
             object *part = jpatcher_new_fromdictionary(nullptr);
             make_box(part, R"({"kivclass":"kivtest.node","patching_rect":[0,0,30,22],)"
                            R"("numinlets":2,"numoutlets":2,"outlettype":["",""]})");
             const std::string text = write_document(part);
             object_free(part);
             FILE *f = std::fopen(file.c_str(), "w");
             // -2 marks a failed preparation, so that it can't be mistaken for the controller's
             // own -1.
             if (!f)
                 return -2L;
             std::fputs(text.c_str(), f);
             std::fclose(f);
             // A file that does not exist is answered with 0 and must leave no step, or the count
             // of one step for this case would be off.
             EXPECT_EQ(jpatchercontroller_pastefileat(ctl, (file + ".none").c_str(), 0, 0), 0);
             return jpatchercontroller_pastefileat(ctl, file.c_str(), 400, 20);
         }},
        {"applynamedattrs",
         [&] {
             t_dictionary *d = dictionary_fromjson("{\"rect\":[50.0,60.0,40.0,22.0]}");
             object *b = box("obj-3");
             jpatchercontroller_begintransaction(ctl, "named");
             long r = jpatchercontroller_applynamedattrs(ctl, "patching", d, -1, 1, &b);
             jpatchercontroller_endtransaction(ctl);
             object_free(d);
             return r;
         }},
        {"fixwidth",
         [&] {
             object *b = box("obj-text");
             return b ? jpatchercontroller_fixwidth(ctl, gensym("patching_rect"), 1, &b) : -2L;
         }},
        {"movelines",
         [&] {
             // The cord is fetched again in each case, because the undo and redo between cases may
             // have replaced the object.
             object *l = jpatcher_get_firstline(patcher);
             return jpatchercontroller_movelines(ctl, 1, 1, &l, 5, -3);
         }},
        {"movesegment",
         [&] {
             object *l = jpatcher_get_firstline(patcher);
             return jpatchercontroller_movesegment(ctl, l, 1, 1, 8, 0);
         }},
        {"removesegments",
         [&] {
             object *l = jpatcher_get_firstline(patcher);
             return jpatchercontroller_removesegments(ctl, 1, &l);
         }},
        {"completeconnection",
         [&] {
             atom a[3];
             // The cord is created with one end attached, to obj-3, and the controller is then
             // asked to attach the other end to obj-2.
             atom_setobj(a, patcher);
             atom_setobj(a + 1, box("obj-3"));
             atom_setlong(a + 2, 1);
             loose = (object *)object_new_typed(gensym("nobox"), gensym("jpatchline"), 3, a);
             if (!loose)
                 return -2L;
             return jpatchercontroller_completeconnection(ctl, loose, box("obj-2"), 1);
         }},
        {"cut",
         [&] {
             object *b[2] = {box("obj-1"), box("obj-2")};
             return jpatchercontroller_cutboxes(ctl, 2, b);
         }},
        {"paste", [&] { return jpatchercontroller_paste(ctl); }},
        {"pasteat", [&] { return jpatchercontroller_pasteat(ctl, 200, 300); }},
        {"pastereplace",
         [&] {
             // This box is not one of those set up at the top; an earlier case made it. Copying
             // records no step of its own, so the case still counts as one.
             object *one = box("obj-4");
             if (jpatchercontroller_copyboxes(ctl, 1, &one, 1) != 0)
                 return -2L;
             object *b = box("obj-3");
             return jpatchercontroller_pastereplaceboxes(ctl, 1, &b);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const std::string before = doc();
        const long undos = jpatchercontroller_getundosize(ctl);
        ASSERT_EQ(k.edit(), 0);
        const std::string after = doc();
        // Catches an operation that reports success without doing anything, for which the undo and
        // redo checks would pass trivially.
        EXPECT_NE(before, after);
        EXPECT_EQ(jpatchercontroller_getundosize(ctl), undos + 1) << "one step";
        jpatchercontroller_undo(ctl);
        EXPECT_EQ(doc(), before);
        // Besides checking the redo, this leaves the edit in place for the next case to build on.
        jpatchercontroller_redo(ctl);
        EXPECT_EQ(doc(), after);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(EditTest, NewOperationsRefuseWhatTheyCannotUse)
{
    object *b = add("obj-1");
    // Copying changes the clipboard and not the document, so it succeeds without adding to the
    // undo count checked at the end. Copying no boxes at all is refused.
    EXPECT_EQ(jpatchercontroller_copyboxes(ctl, 1, &b, 0), 0);
    EXPECT_EQ(jpatchercontroller_copyboxes(ctl, 0, nullptr, 0), -1);
    atom a[3];
    atom_setobj(a, b);  // a box, not a cord
    atom_setobj(a + 1, b);
    atom_setlong(a + 2, 0);
    EXPECT_EQ(object_method_typed(ctl, gensym("completeconnection"), 2, a, nullptr), -1);
    // The same refusal through the function: the object to complete has to be a cord, and this is
    // a box.
    EXPECT_EQ(jpatchercontroller_completeconnection(ctl, b, b, 0), -1);
    EXPECT_EQ(jpatchercontroller_includebg(ctl, 0, nullptr), -1);
    EXPECT_EQ(jpatchercontroller_replaceboxes(ctl, 0, nullptr, 1, &b), -1);
    // A box is passed here too where a list of cords is expected.
    EXPECT_EQ(jpatchercontroller_movelines(ctl, 1, 1, &b, 1, 1), -1);
    atom v;
    atom_setlong(&v, 1);
    EXPECT_EQ(jpatchercontroller_setparameterattr(ctl, gensym("level"), gensym("min"), 1, &v), -1)
        << "no parameter hub";
    // A prototype name that is not found is not an error: the call answers 0, but it changes
    // nothing and pushes no step.
    EXPECT_EQ(jpatchercontroller_applyboxprototype(ctl, b, gensym("nosuchprototype"), 0), 0);
    EXPECT_EQ(jpatchercontroller_reapplystyleattrs(ctl, 1, &b, 1), 0);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 1) << "only the box's creation";
    // Neither the refusals nor the calls without effect may leave a transaction open behind them.
    EXPECT_FALSE(jpatchercontroller_intransaction(ctl));
}
