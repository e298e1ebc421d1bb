// The run-only program's undo history: its dictionary forms and the
// history copied to the clipboard by the edit controller's "copyjundo".

#include "jpatcherlib/edit/controller_support.h"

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

// Switches to run-only mode and sets up the clipboard class and the run-only controller before the
// base SetUp, so they are in place for whatever the base builds. TearDown goes the other way
// round: the base is taken down while the mode is still on.
class RunOnlyEditTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        kiv_setrunonly(1);
        clipboard_initclass();
        runonly_controller_init();
        ControllerTest::SetUp();
    }
    void TearDown() override
    {
        ControllerTest::TearDown();
        kiv_setrunonly(0);
    }

    // What "copyjundo" puts on the clipboard.
    t_dictionary *copied()
    {
        // The history is read back through a clipboard object created after the copy, which shows
        // that the contents do not belong to one object. The dictionary outlives that object, and
        // the caller must free it. It stays null if the clipboard hands none over, so the tests
        // check it before use.
        EXPECT_EQ(send("copyjundo", {}), 0);
        object *clip = (object *)object_new(gensym("nobox"), gensym("clipboard"));
        t_dictionary *d = nullptr;
        object_method(clip, gensym("todictionary"), &d);
        object_free(clip);
        return d;
    }
};

}  // namespace

TEST_F(RunOnlyEditTest, CopyjundoPutsTheHistoryOnTheClipboard)
{
    // With no edits made yet, both stacks are still written, each with its name and an empty
    // command list.
    t_dictionary *fresh = copied();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(compact(fresh), "{\"undo\":{\"undostack\":{\"commandgroup\":{\"name\":\"undostack\"},"
                              "\"commands\":[]},\"redostack\":{\"commandgroup\":{\"name\":"
                              "\"redostack\"},\"commands\":[]}}}");
    object_free(fresh);

    // Two steps and one undo leave one entry on each stack: "a.kivpat" is still done and
    // "b.kivpat" is undone.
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
    // A successful push hands the member to the group, which is why only the outermost group is
    // freed at the end.
    ASSERT_EQ(runonly_undogroup_push(inner, first), 0);
    ASSERT_EQ(runonly_undogroup_push(outer, inner), 0);
    ASSERT_EQ(runonly_undogroup_push(outer, second), 0);
    // A group refuses itself as a member; a group inside itself would have no end when written out
    // member by member.
    EXPECT_EQ(runonly_undogroup_push(outer, outer), -1);
    // Index 0 is the newest member: second was pushed after inner, so it comes first here and in
    // the dictionary below.
    EXPECT_EQ(runonly_undogroup_getindex(outer, 0), second);
    runonly_undocommand_setname(second, "renamed");
    EXPECT_STREQ(runonly_undocommand_getname(second), "renamed");
    // A null name clears the old one. It reads back as null but is written to the dictionary as
    // "", like that of the outer group, which was made without a name.
    runonly_undocommand_setname(second, nullptr);
    EXPECT_EQ(runonly_undocommand_getname(second), nullptr);

    t_dictionary *d = dictionary_new();
    // Groups write their members recursively, so inner appears as a nested command group holding
    // first, whose symbol and integer arguments become ["x",2].
    ASSERT_EQ(runonly_undogroup_appendtodictionary(outer, d), 0);
    EXPECT_EQ(compact(d), "{\"commandgroup\":{\"name\":\"\"},\"commands\":[{\"command\":{\"name\":"
                          "\"\",\"message\":\"two\",\"argv\":[]}},{\"commandgroup\":{\"name\":"
                          "\"inner\"},\"commands\":[{\"command\":{\"name\":\"first\",\"message\":"
                          "\"one\",\"argv\":[\"x\",2]}}]}]}");
    // A null group, a null dictionary and an object of the wrong kind are each answered with -1.
    EXPECT_EQ(runonly_undogroup_appendtodictionary(nullptr, d), -1);
    EXPECT_EQ(runonly_undocommand_appendtodictionary(first, nullptr), -1);
    EXPECT_EQ(runonly_undo_appendtodictionary(outer, d), -1);  // a group is no history
    object_free(d);
    object_free(outer);
}
