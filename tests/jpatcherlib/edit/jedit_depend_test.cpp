// The edit controller's edits of a patcher's own dependency list: each
// takes effect and undoes and redoes exactly, a refused edit leaves no step,
// and the index entries edit the entry they find.

#include "jpatcherlib/edit/controller_support.h"

#include "kiv/dictionary.h"

using namespace kivtest;

namespace {

// deps() prints types in decimal, so this value appears in the expected strings below as
// 1413830740.
constexpr long kText = 0x54455854;  // 'TEXT'

using DependencyEditTest = ControllerTest;

}  // namespace

TEST_F(DependencyEditTest, DependencyEditsUndoAndRedoExactly)
{
    // The rows form a chain: each starts from the list the row before it left, so they can't be
    // reordered. The first row gives no type and the entry is listed with type 0.
    struct Step {
        const char *message;
        std::vector<atom> args;
        const char *after;
    } steps[] = {
        {"adddependency", {S("a.kivpat")}, "a.kivpat:0"},
        {"adddependency", {S("b.txt"), L(kText)}, "a.kivpat:0 b.txt:1413830740"},
        {"setdependency",
         {S("a.kivpat"), L(0), S("c.kivpat"), L(kText)},
         "c.kivpat:1413830740 b.txt:1413830740"},
        {"removedependency", {S("b.txt"), L(kText)}, "c.kivpat:1413830740"},
    };
    std::string before = deps();
    for (Step &s : steps) {
        SCOPED_TRACE(s.message);
        ASSERT_EQ(send(s.message, s.args), 0);
        EXPECT_EQ(deps(), s.after);
        // Comparing the whole list after the undo and again after the redo also catches an entry
        // that returns with the wrong type or in the wrong place.
        jpatchercontroller_undo(ctl);
        EXPECT_EQ(deps(), before);
        jpatchercontroller_redo(ctl);
        EXPECT_EQ(deps(), s.after);
        before = deps();
    }
    // Each round ends on a redo, so its step is back on the undo stack; four messages make 4.
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 4);
}

TEST_F(DependencyEditTest, RefusedEditsAnswerMinusOneAndPushNothing)
{
    ASSERT_EQ(send("adddependency", {S("a.kivpat"), L(0)}), 0);
    // Read after the setup edit, so the count already includes that step and a refused edit must
    // leave it as it is.
    const long steps = jpatchercontroller_getundosize(ctl);
    struct Case {
        const char *message;
        std::vector<atom> args;
    } cases[] = {
        {"adddependency", {}},
        {"adddependency", {S("")}},
        {"adddependency", {L(3)}},
        {"adddependency", {S("a.kivpat"), L(0)}},  // already listed
        {"removedependency", {S("a.kivpat")}},     // the type is needed
        {"removedependency", {S("missing"), L(0)}},
        {"setdependency", {S("a.kivpat"), L(0), S("b")}},
        {"setdependency", {S("missing"), L(0), S("b"), L(0)}},
        {"restoredependencies", {S("nodict")}},
    };
    // The argument count in the failure text tells apart rows that send the same message.
    for (Case &c : cases) {
        EXPECT_EQ(send(c.message, c.args), -1) << c.message << " " << c.args.size();
        EXPECT_EQ(jpatchercontroller_getundosize(ctl), steps) << c.message;
        EXPECT_EQ(deps(), "a.kivpat:0");
    }
    // The list holds one entry, at index 0, so index 5 is past its end for both functions.
    EXPECT_EQ(jpatchercontroller_removedependencyat(ctl, 5), -1);
    EXPECT_EQ(jpatchercontroller_setdependencyat(ctl, 5, gensym("b"), 0), -1);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), steps);
}

TEST_F(DependencyEditTest, TheIndexFunctionsEditByTheEntryFound)
{
    ASSERT_EQ(jpatchercontroller_adddependency(ctl, gensym("a.kivpat"), 0), 0);
    ASSERT_EQ(jpatchercontroller_adddependency(ctl, gensym("b.kivpat"), 0), 0);
    ASSERT_EQ(jpatchercontroller_setdependencyat(ctl, 1, gensym("c.txt"), kText), 0);
    EXPECT_EQ(deps(), "a.kivpat:0 c.txt:1413830740");
    ASSERT_EQ(jpatchercontroller_removedependencyat(ctl, 0), 0);
    EXPECT_EQ(deps(), "c.txt:1413830740");
    // The first undo puts a.kivpat back behind c.txt; the second turns c.txt back into b.kivpat
    // where it stands. That gives b before a, although a was added first.
    jpatchercontroller_undo(ctl);
    jpatchercontroller_undo(ctl);
    // An entry removed comes back at the end of the list.
    EXPECT_EQ(deps(), "b.kivpat:0 a.kivpat:0");
}

TEST_F(DependencyEditTest, RestoringDependenciesUndoesToTheListBefore)
{
    ASSERT_EQ(send("adddependency", {S("a.kivpat"), L(0)}), 0);
    t_dictionary *d = dictionary_fromjson(
        R"({"dependencies": [{"name": "b.txt", "type": "TEXT"}, 7, {"name": "c.kivpat"}]})");
    atom arg;
    atom_setobj(&arg, d);
    ASSERT_EQ(send("restoredependencies", {arg}), 0);
    object_free(d);  // the step keeps its own copy
    EXPECT_EQ(deps(), "a.kivpat:0 b.txt:1413830740");
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(deps(), "a.kivpat:0");
    jpatchercontroller_redo(ctl);
    EXPECT_EQ(deps(), "a.kivpat:0 b.txt:1413830740");

    // A dictionary without "dependencies" empties the list, and undoing
    // brings it back.
    t_dictionary *empty = dictionary_new();
    // The atom still holds the dictionary freed above, so it must be set again before the next
    // send.
    atom_setobj(&arg, empty);
    ASSERT_EQ(send("restoredependencies", {arg}), 0);
    object_free(empty);
    EXPECT_EQ(deps(), "");
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(deps(), "a.kivpat:0 b.txt:1413830740");
}
