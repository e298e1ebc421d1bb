// Editor logs: the log holds exactly the steps between the saved and the
// current state, is deleted when nothing is unsaved, and replaying it onto
// the document opened from its file gives the document as it was at the
// last logged edit, also after the editing process was killed. Logs are
// adopted only from the log folder under plain names, and only the
// controller's own operations are rebuilt from them.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/fileops.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher_save.h"
#include "kiv/jundo.h"
#include "kiv/path.h"
#include "kiv/preferences.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kivtest;
namespace fs = std::filesystem;

namespace {

// Makes edits through a controller, has the undo manager write them to a log file and checks the
// file's contents, or replays it onto a reopened document and compares the written text. Steps are
// known by serial number: the first edit of a new patcher is 1, and logged() reads these numbers
// back from the file. What a log holds depends on two numbers, the saved state's and the current
// one's. To recover, a test loads the document, adopts the log with setlogfile, sets the saved
// serial number and only then calls recover.
fs::path log_folder()
{
    char buf[4096] = {0};
    short folder = jpatchercontroller_logfolder();
    EXPECT_NE(folder, 0);
    path_tonativename(folder, "", buf, 0);
    return fs::path(buf);
}

// Adds a box as a single undoable step, so each call raises the serial number by one.
object *add_box(object *ctl, const char *id, double x)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "{\"box\":{\"kivclass\":\"kivtest.node\",\"patching_rect\":[%g,10.0,30.0,22.0],"
                  "\"id\":\"%s\",\"numinlets\":2,\"numoutlets\":2,\"outlettype\":[\"\",\"\"]}}",
                  x, id);
    t_dictionary *d = dictionary_fromjson(text);
    atom a;
    atom_setobj(&a, d);
    jpatchercontroller_newobjects(ctl, 0, 1, &a);
    object_free(d);
    return jpatcher_getboxfromid(jpatchercontroller_getpatcher(ctl), gensym(id));
}

// Serial numbers of a logged stack, top first.
std::vector<long> logged(const std::string &text, const char *stack)
{
    // The result is empty for text that does not parse and for a missing stack as well as for an
    // empty one. The inner dictionary and the atoms belong to d, so d is freed only after the last
    // serial number is read.
    std::vector<long> out;
    t_dictionary *d = dictionary_fromjson(text.c_str());
    if (!d)
        return out;
    object *u = nullptr;
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getdictionary(d, gensym("undo"), &u) == 0 &&
        dictionary_getatoms((t_dictionary *)u, gensym(stack), &n, &v) == 0)
        for (long i = 0; i < n; i++) {
            int64_t serial = 0;
            dictionary_getlong((t_dictionary *)object_dictionaryarg(1, v + i),
                               gensym("serialnumber"), &serial);
            out.push_back((long)serial);
        }
    object_free(d);
    return out;
}

// Gives an empty string while the controller has no log file, which a folder id of 0 shows; the
// name is not read then.
std::string log_text(object *ctl)
{
    short path = 0;
    char name[512];
    jpatchercontroller_getlogfile(ctl, &path, name);
    if (!path)
        return {};
    return read_text((log_folder() / name).string());
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        preferences_setsym("crashrecovery", gensym("Ask"));
        patcher = jpatcher_new_fromdictionary(nullptr);
        ctl = jpatcher_get_controller(patcher);
        u = jpatchercontroller_getundomanager(ctl);
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        preferences_setsym("crashrecovery", gensym("Ask"));
    }
    // Three steps on one box: its creation and two moves.
    void three_steps()
    {
        // These are steps 1, 2 and 3, with the box at x 10, 20 and 30.
        object *b = add_box(ctl, "obj-1", 10);
        jpatchercontroller_setboxrect(ctl, gensym("patching_rect"), 1, b, 20, 10, 30, 22);
        jpatchercontroller_setboxrect(ctl, gensym("patching_rect"), 1, b, 30, 10, 30, 22);
    }
    object *patcher = nullptr;
    object *ctl = nullptr;
    // Belongs to the first patcher's controller and is not renewed when a test loads another
    // patcher, so after a reload edits are undone through ctl.
    t_undomanager *u = nullptr;
};

TEST_F(LogTest, TheLogHoldsOnlyTheUnsavedSteps)
{
    three_steps();
    // This leaves the current state at 2 and the saved one at 0. The log therefore needs groups 2
    // and 1, listed top first, while the undone group 3 is left out.
    jundo_undo(u);
    jundo_writelog(u);
    short path = 0;
    char name[512];
    jpatchercontroller_getlogfile(ctl, &path, name);
    ASSERT_NE(path, 0);
    EXPECT_TRUE(std::string(name).rfind("stack-", 0) == 0);
    std::string text = log_text(ctl);
    EXPECT_EQ(logged(text, "undostack"), (std::vector<long>{2, 1}));
    EXPECT_TRUE(logged(text, "redostack").empty()) << "group 3 lies outside 0..2";
    EXPECT_EQ(text.find("redostack"), std::string::npos);

    jundo_undo(u);
    jundo_undo(u);
    jundo_writelog(u);
    // The name still holds the deleted file's name here, so this check comes before the next
    // getlogfile call.
    EXPECT_FALSE(fs::exists(log_folder() / name)) << "nothing unsaved: the file goes";
    jpatchercontroller_getlogfile(ctl, &path, name);
    EXPECT_EQ(path, 0);
}

TEST_F(LogTest, TwoLogsMadeInOneSecondGetACounter)
{
    object *other = jpatcher_new_fromdictionary(nullptr);
    object *ctl2 = jpatcher_get_controller(other);
    jpatchercontroller_makelogfile(ctl);
    jpatchercontroller_makelogfile(ctl2);
    char a[512], b[512];
    short pa = 0, pb = 0;
    jpatchercontroller_getlogfile(ctl, &pa, a);
    jpatchercontroller_getlogfile(ctl2, &pb, b);
    ASSERT_NE(pa, 0);
    ASSERT_NE(pb, 0);
    std::string first = a, second = b;
    if (second.find('[') == std::string::npos)
        GTEST_SKIP() << "the clock moved on to the next second between the two";
    // Names are exact to the second, so a second log in the same second gets its counter before
    // the extension: "stack-2026-01-01_00-00-00.log" is followed by
    // "stack-2026-01-01_00-00-00[1].log".
    EXPECT_EQ(second, first.substr(0, first.size() - 4) + "[1].log");
    object_free(other);
    EXPECT_FALSE(fs::exists(log_folder() / second)) << "closing a patcher deletes its log";
}

TEST_F(LogTest, NeverWritesNoLogAndReplaysNothing)
{
    // The controller already exists at this point, so the preference has to take effect when the
    // log is written, not when the controller is made.
    preferences_setsym("crashrecovery", gensym("Never"));
    three_steps();
    jundo_writelog(u);
    short path = 0;
    char name[512];
    jpatchercontroller_getlogfile(ctl, &path, name);
    EXPECT_EQ(path, 0);
}

TEST_F(LogTest, OnlyPlainNamesInTheLogFolderAreAdopted)
{
    fs::path folder = log_folder();
    std::ofstream(folder / "stack-2026-01-01_00-00-00.log") << "{}";
    std::ofstream(folder.parent_path() / "stack-outside.log") << "{}";
    struct Case {
        const char *name;
        bool adopted;
    };
    // The file one folder up does exist, so the two names that lead to it are refused for their
    // form. The third name has the right prefix but still contains folder separators, and
    // "stack-missing.log" is well formed but has no file.
    const Case cases[] = {
        {"stack-2026-01-01_00-00-00.log", true},
        {"../stack-outside.log", false},
        {"stack-../../stack-outside.log", false},
        {"stack-missing.log", false},
        {"other.log", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const char *r = jpatchercontroller_setlogfile(ctl, c.name);
        EXPECT_EQ(r != nullptr, c.adopted);
    }
    jpatchercontroller_deletelogfile(ctl, 0);
    EXPECT_TRUE(fs::exists(folder.parent_path() / "stack-outside.log"));
    fs::remove(folder.parent_path() / "stack-outside.log");
}

TEST_F(LogTest, ALogNamesOnlyTheControllersOperations)
{
    three_steps();
    std::string hostile = log_text(ctl);  // nothing written yet
    EXPECT_TRUE(hostile.empty());
    t_dictionary *d = dictionary_fromjson(
        "{\"undo\":{\"savedserialnumber\":0,\"undostack\":[{\"name\":\"evil\","
        "\"serialnumber\":1,\"do_invocations\":[{\"message\":\"free\",\"arguments\":[]},"
        "{\"message\":\"setglobalattr\",\"arguments\":[\"kiv\",\"x\",1,1]},"
        "{\"message\":\"setattr\",\"arguments\":[\"hidden\",-1,1,1,\"obj-1\"]}],"
        "\"undo_invocations\":[]}]}}");
    ASSERT_NE(d, nullptr);
    t_undomanager *fresh = jundo_new(ctl);
    ASSERT_EQ(jundo_fromdictionary(fresh, d), 0);
    ASSERT_EQ(jundo_getundosize(fresh), 1);
    // Of the three, only the operation on a box of this patcher survives.
    jundo_undo(fresh);
    // A loaded group counts as done, so it is undone first, which changes nothing as its undo list
    // is empty, and the redo then runs what is left of its do list.
    jundo_redo(fresh);
    EXPECT_EQ(jbox_get_hidden(jpatcher_getboxfromid(patcher, gensym("obj-1"))), 1);
    jundo_free(fresh);
    object_free(d);
}

// The second and third recovery cases: the steps after a save are redone,
// the undone saved steps are undone again.
TEST_F(LogTest, RecoveryUndoesUndoneSavedStepsAndKeepsTheStateClean)
{
    three_steps();
    const std::string saved_doc = write_document(patcher);  // state 3, as saved
    jpatchercontroller_setsavedserialnumber(ctl, 3);
    // Two undos take the document from saved state 3 back to state 1. The log then holds groups 2
    // and 3 for redo, with 2 on top as the next to be redone, and group 1 is not needed because
    // both states include it.
    jundo_undo(u);
    jundo_undo(u);
    jundo_writelog(u);
    std::string text = log_text(ctl);
    EXPECT_EQ(logged(text, "redostack"), (std::vector<long>{2, 3}));
    EXPECT_TRUE(logged(text, "undostack").empty());
    const std::string logged_doc = write_document(patcher);
    char name[512];
    short path = 0;
    jpatchercontroller_getlogfile(ctl, &path, name);
    std::string kept = name;
    // The crash: the log stays, the patcher is gone.
    {
        // Forget the file so that freeing the patcher keeps it.
        std::string copy = read_text((log_folder() / kept).string());
        // Closing a patcher deletes its log, so the text read just before is written back under
        // the same name.
        object_free(patcher);
        std::ofstream(log_folder() / kept, std::ios::binary) << copy;
    }
    patcher = load_document(saved_doc);
    ASSERT_NE(patcher, nullptr);
    ctl = jpatcher_get_controller(patcher);
    ASSERT_NE(jpatchercontroller_setlogfile(ctl, kept.c_str()), nullptr);
    jpatchercontroller_setsavedserialnumber(ctl, 3);
    // The document was reloaded in state 3, so recovery undoes 3 and then 2 to reach state 1, and
    // both steps stay available for redo.
    jpatchercontroller_recover(ctl);
    EXPECT_EQ(write_document(patcher), logged_doc);
    EXPECT_EQ(jpatchercontroller_getredosize(ctl), 2);
    EXPECT_EQ(jpatchercontroller_topserialnumber(ctl), 3) << "the base becomes the saved state";
    EXPECT_EQ(jpatcher_isdirty(patcher), 0);
}

TEST_F(LogTest, AKilledEditorLosesNothing)
{
    // The child is this program started again, with a home of its own but
    // the parent's settings folder, where the files below live.
    fs::path home = std::getenv("HOME");
    fs::path shared = std::getenv("XDG_CONFIG_HOME");
    // The two processes share no memory, so the child leaves the document, its log's name and the
    // text it expects in these files.
    fs::path doc = shared / "killed.kivpat";
    fs::path note = shared / "killed.note";
    fs::path expected = shared / "killed.expected";
    setenv("KIV_TEST_SHARED_HOME", home.c_str(), 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The two boxes are steps 1 and 2 and are saved; the connection is step 3 and the move step 4,
    // and these are only in the log. SIGKILL cannot be caught, so no cleanup runs that could
    // delete the log. The streams are temporaries, so each file is closed before the signal is
    // raised.
    EXPECT_EXIT(
        {
            object *p = jpatcher_new_fromdictionary(nullptr);
            object *c = jpatcher_get_controller(p);
            object *b = add_box(c, "obj-1", 10);
            add_box(c, "obj-2", 100);
            short folder = 0;
            path_fromnativefolder(doc.parent_path().c_str(), &folder);
            jpatcher_saveto(p, nullptr, doc.filename().c_str(), folder, 0);  // saved at 2
            jpatchercontroller_connectobjects(c, b, 0, jpatcher_getboxfromid(p, gensym("obj-2")), 1,
                                              nullptr);
            jpatchercontroller_setboxrect(c, gensym("patching_rect"), 1, b, 40, 60, 30, 22);
            jundo_writelog(jpatchercontroller_getundomanager(c));
            short path = 0;
            char name[512];
            jpatchercontroller_getlogfile(c, &path, name);
            std::ofstream(note) << name;
            std::ofstream(expected, std::ios::binary) << write_document(p);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    unsetenv("KIV_TEST_SHARED_HOME");
    const std::string name = read_text(note.string());
    ASSERT_FALSE(name.empty());
    const std::string text = read_text((log_folder() / name).string());
    EXPECT_EQ(logged(text, "undostack"), (std::vector<long>{4, 3}));

    object_free(patcher);
    patcher = load_document(read_text(doc.string()));
    ASSERT_NE(patcher, nullptr);
    // The saved file must differ from the expected text, or the equality after recovery would
    // prove nothing.
    EXPECT_NE(write_document(patcher), read_text(expected.string()));
    ctl = jpatcher_get_controller(patcher);
    ASSERT_NE(jpatchercontroller_setlogfile(ctl, name.c_str()), nullptr);
    jpatchercontroller_setsavedserialnumber(ctl, 2);
    jpatchercontroller_recover(ctl);
    EXPECT_EQ(write_document(patcher), read_text(expected.string()));
    EXPECT_EQ(jpatchercontroller_topserialnumber(ctl), 4);
    EXPECT_EQ(jpatcher_isdirty(patcher), 1);
    // The recovered steps undo like any others, back to the saved file.
    jpatchercontroller_undo(ctl);
    // Two undos take back steps 4 and 3 and so reach the saved number 2, where the patcher is no
    // longer dirty.
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(jpatcher_isdirty(patcher), 0);
    EXPECT_EQ(write_document(patcher), read_text(doc.string()));
}

}  // namespace
