// The run-only program's edit controller and undo history: dependency edits
// that take effect and undo and redo exactly, refused edits that leave no
// step, and the undo history copied to the clipboard as a dictionary.

#include "jpatcherlib/patcher_support.h"

#include "kiv/clipboard.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher_services.h"
#include "kiv/runonly.h"
#include "kiv/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

constexpr long kText = 0x54455854;  // 'TEXT'

class RunOnlyEditTest : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        kiv_setrunonly(1);
        clipboard_initclass();
        runonly_controller_init();
        ctl = jpatcher_get_controller(patcher);
        ASSERT_NE(ctl, nullptr);
    }
    void TearDown() override
    {
        OnePatcherTest::TearDown();
        kiv_setrunonly(0);
    }

    long send(const char *message, std::vector<atom> args)
    {
        atom rv{};
        return object_method_typed(ctl, gensym(message), (long)args.size(), args.data(), &rv);
    }
    static atom S(const char *s)
    {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    static atom L(long v)
    {
        atom a;
        atom_setlong(&a, v);
        return a;
    }
    // The patcher's own dependency list, "name:type" in order.
    std::string deps()
    {
        std::string out;
        for (long i = 0, n = jpatcher_getnumdependencies(patcher); i < n; i++) {
            symbol *name = nullptr;
            uint32_t type = 0;
            jpatcher_getdependencyat(patcher, i, &name, &type);
            out += (i ? " " : "") + std::string(name->name) + ":" + std::to_string(type);
        }
        return out;
    }
    // What "copyjundo" puts on the clipboard.
    t_dictionary *copied()
    {
        EXPECT_EQ(send("copyjundo", {}), 0);
        object *clip = (object *)object_new(gensym("nobox"), gensym("clipboard"));
        t_dictionary *d = nullptr;
        object_method(clip, gensym("todictionary"), &d);
        object_free(clip);
        return d;
    }

    object *ctl = nullptr;
};

}  // namespace

TEST_F(RunOnlyEditTest, DependencyEditsUndoAndRedoExactly)
{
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
        jpatchercontroller_undo(ctl);
        EXPECT_EQ(deps(), before);
        jpatchercontroller_redo(ctl);
        EXPECT_EQ(deps(), s.after);
        before = deps();
    }
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 4);
}

TEST_F(RunOnlyEditTest, RefusedEditsAnswerMinusOneAndPushNothing)
{
    ASSERT_EQ(send("adddependency", {S("a.kivpat"), L(0)}), 0);
    const long steps = jpatchercontroller_getundosize(ctl);
    struct Case {
        const char *message;
        std::vector<atom> args;
    } cases[] = {
        {"adddependency", {}},
        {"adddependency", {S("")}},
        {"adddependency", {L(3)}},
        {"removedependency", {S("a.kivpat")}},  // the type is needed
        {"removedependency", {S("missing"), L(0)}},
        {"setdependency", {S("a.kivpat"), L(0), S("b")}},
        {"setdependency", {S("missing"), L(0), S("b"), L(0)}},
        {"restoredependencies", {S("nodict")}},
    };
    for (Case &c : cases) {
        EXPECT_EQ(send(c.message, c.args), -1) << c.message << " " << c.args.size();
        EXPECT_EQ(jpatchercontroller_getundosize(ctl), steps) << c.message;
        EXPECT_EQ(deps(), "a.kivpat:0");
    }
    EXPECT_EQ(jpatchercontroller_removedependencyat(ctl, 5), -1);
    // The main program's controller refuses every one of them.
    kiv_setrunonly(0);
    EXPECT_EQ(send("adddependency", {S("b.kivpat"), L(0)}), -1);
    EXPECT_EQ(jpatchercontroller_adddependency(ctl, gensym("b.kivpat"), 0), -1);
    EXPECT_EQ(deps(), "a.kivpat:0");
}

TEST_F(RunOnlyEditTest, TheIndexFunctionsEditByTheEntryFound)
{
    ASSERT_EQ(jpatchercontroller_adddependency(ctl, gensym("a.kivpat"), 0), 0);
    ASSERT_EQ(jpatchercontroller_adddependency(ctl, gensym("b.kivpat"), 0), 0);
    ASSERT_EQ(jpatchercontroller_setdependencyat(ctl, 1, gensym("c.txt"), kText), 0);
    EXPECT_EQ(deps(), "a.kivpat:0 c.txt:1413830740");
    ASSERT_EQ(jpatchercontroller_removedependencyat(ctl, 0), 0);
    EXPECT_EQ(deps(), "c.txt:1413830740");
    jpatchercontroller_undo(ctl);
    jpatchercontroller_undo(ctl);
    // An entry removed comes back at the end of the list.
    EXPECT_EQ(deps(), "b.kivpat:0 a.kivpat:0");
}

TEST_F(RunOnlyEditTest, RestoringDependenciesUndoesToTheListBefore)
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
    atom_setobj(&arg, empty);
    ASSERT_EQ(send("restoredependencies", {arg}), 0);
    object_free(empty);
    EXPECT_EQ(deps(), "");
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(deps(), "a.kivpat:0 b.txt:1413830740");
}

TEST_F(RunOnlyEditTest, CopyjundoPutsTheHistoryOnTheClipboard)
{
    t_dictionary *fresh = copied();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(compact(fresh), "{\"undo\":{\"undostack\":{\"commandgroup\":{\"name\":\"undostack\"},"
                              "\"commands\":[]},\"redostack\":{\"commandgroup\":{\"name\":"
                              "\"redostack\"},\"commands\":[]}}}");
    object_free(fresh);

    ASSERT_EQ(send("adddependency", {S("a.kivpat"), L(0)}), 0);
    ASSERT_EQ(send("adddependency", {S("b.kivpat"), L(0)}), 0);
    jpatchercontroller_undo(ctl);
    t_dictionary *d = copied();
    ASSERT_NE(d, nullptr);
    // Undo: the step still done, with what takes it back; redo: the step
    // undone, with what does it again.
    EXPECT_EQ(compact(d),
              "{\"undo\":{\"undostack\":{\"commandgroup\":{\"name\":\"undostack\"},\"commands\":[{"
              "\"commandgroup\":{\"name\":\"adddependency\"},\"commands\":[{\"command\":{"
              "\"name\":\"adddependency\",\"message\":\"removedependency\",\"argv\":[\"a."
              "kivpat\",0]}}]}]},\"redostack\":{\"commandgroup\":{\"name\":\"redostack\"},"
              "\"commands\":[{\"commandgroup\":{\"name\":\"adddependency\"},\"commands\":[{"
              "\"command\":{\"name\":\"adddependency\",\"message\":\"adddependency\",\"argv\":[\"b."
              "kivpat\",0]}}]}]}}}");
    object_free(d);
}

TEST(RunOnlyUndoHistory, GroupsHoldTheirMembersNewestFirst)
{
    runonly_undo_initclass();
    atom args[2];
    atom_setsym(args, gensym("x"));
    atom_setlong(args + 1, 2);
    object *outer = runonly_undogroup_new(nullptr);
    object *inner = runonly_undogroup_new("inner");
    object *first = runonly_undocommand_new("first", gensym("one"), 2, args);
    object *second = runonly_undocommand_new(nullptr, gensym("two"), 0, nullptr);
    ASSERT_EQ(runonly_undogroup_push(inner, first), 0);
    ASSERT_EQ(runonly_undogroup_push(outer, inner), 0);
    ASSERT_EQ(runonly_undogroup_push(outer, second), 0);
    EXPECT_EQ(runonly_undogroup_push(outer, outer), -1);
    EXPECT_EQ(runonly_undogroup_getindex(outer, 0), second);
    runonly_undocommand_setname(second, "renamed");
    EXPECT_STREQ(runonly_undocommand_getname(second), "renamed");
    runonly_undocommand_setname(second, nullptr);
    EXPECT_EQ(runonly_undocommand_getname(second), nullptr);

    t_dictionary *d = dictionary_new();
    ASSERT_EQ(runonly_undogroup_appendtodictionary(outer, d), 0);
    EXPECT_EQ(compact(d), "{\"commandgroup\":{\"name\":\"\"},\"commands\":[{\"command\":{\"name\":"
                          "\"\",\"message\":\"two\",\"argv\":[]}},{\"commandgroup\":{\"name\":"
                          "\"inner\"},\"commands\":[{\"command\":{\"name\":\"first\",\"message\":"
                          "\"one\",\"argv\":[\"x\",2]}}]}]}");
    EXPECT_EQ(runonly_undogroup_appendtodictionary(nullptr, d), -1);
    EXPECT_EQ(runonly_undocommand_appendtodictionary(first, nullptr), -1);
    EXPECT_EQ(runonly_undo_appendtodictionary(outer, d), -1);  // a group is no history
    object_free(d);
    object_free(outer);
}
