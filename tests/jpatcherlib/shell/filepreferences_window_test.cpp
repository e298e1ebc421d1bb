// The File Preferences window's viewer: the user's search-folder slots with
// the program's first three read only, edits written to the user table at
// once; an owner (as a project is) asked for its slots and told every
// change; and on a display (the test runs itself again under Xvfb) the
// window the "filepreferences" command opens. With KIV_SCREENSHOTS set, the
// window is written there as filepreferences_window.png (committed beside
// this file).

#include "jpatcherlib/viewer_client.h"
#include "jpatcherlib/display_support.h"
#include "support/atoms.h"
#include "support/console_capture.h"
#include "support/program_run.h"
#include "support/temp_tree.h"

#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/searchpath.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// An owner of slots, as a project is: two slots, the first read only; it
// logs what it is told.
struct Slots {
    // Stays first, because new_slots hands the instance out as an object pointer. There is no
    // other state: the functions below answer from the slot number alone.
    object ob;
};

std::vector<std::string> &told()
{
    // One log serves every instance and lasts as long as the process, so a test clears it before
    // it counts on the contents.
    static std::vector<std::string> log;
    return log;
}

// Slot numbers and flags travel in pointer-sized arguments; this turns one back into a number.
long arg(void *v) { return (long)(intptr_t)v; }
// The size stays 2 whatever is added, so a slot added after the last one is announced as number 3.
void *slots_size(Slots *) { return (void *)(intptr_t)2; }
// Names and paths go back through the out pointer, while the size and the read-only answer are
// returned as pointer-sized numbers.
void slots_name(Slots *, void *slot, symbol **out)
{
    *out = gensym(arg(slot) == 1 ? "fixed" : "own");
}
void slots_path(Slots *, void *slot, symbol **out)
{
    *out = gensym(arg(slot) == 1 ? "/fixed" : "/own");
}
void slots_flags(Slots *, void *, long *out) { *out = 1; }
// Slot 1 is the fixed one: an edit to it must leave no line in the log.
void *slots_readonly(Slots *, void *slot) { return (void *)(intptr_t)(arg(slot) == 1); }
void slots_setname(Slots *, void *slot, symbol *s)
{
    // Slot 2 renamed to "other" is logged as "setname 2 other"; the other setters follow the same
    // pattern, which the test compares word for word.
    told().push_back("setname " + std::to_string(arg(slot)) + " " + s->name);
}
void slots_setpath(Slots *, void *slot, symbol *s)
{
    told().push_back("setpath " + std::to_string(arg(slot)) + " " + s->name);
}
void slots_setflags(Slots *, void *slot, void *flags)
{
    told().push_back("setflags " + std::to_string(arg(slot)) + " " + std::to_string(arg(flags)));
}
// The unnamed parameters keep the argument count of the message; the log takes just the slot and
// the flags, as in "addslot 3 1".
void slots_addslot(Slots *, void *slot, void *, void *flags, void *, void *)
{
    told().push_back("addslot " + std::to_string(arg(slot)) + " " + std::to_string(arg(flags)));
}

object *new_slots()
{
    // The initializer of a static local runs on the first call, so the class is registered once
    // however many objects are made.
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.pathslots", nullptr, nullptr, sizeof(Slots), nullptr, ATOM_GIMME, 0);
        struct {
            const char *name;
            method m;
        } const messages[] = {
            {"pathslot_getprefsize", as_method(slots_size)},
            {"pathslot_getname", as_method(slots_name)},
            {"pathslot_getpath", as_method(slots_path)},
            {"pathslot_getflags", as_method(slots_flags)},
            {"pathslot_isreadonly", as_method(slots_readonly)},
            {"pathslot_setname", as_method(slots_setname)},
            {"pathslot_setpath", as_method(slots_setpath)},
            {"pathslot_setflags", as_method(slots_setflags)},
            {"pathslot_addslot", as_method(slots_addslot)},
        };
        // ATOM_CANT marks a message with untyped arguments, which is why the handlers above take
        // plain pointers and must match what the sender passes.
        for (const auto &m : messages)
            class_addmethod(k, m.m, m.name, ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

// Both fields start at -1 because 0 is a real answer, the one a fixed path row gives: a message
// that filled in nothing would otherwise pass for it.
struct Component {
    long kind = -1, options = -1;
};

// A test first calls own(), which puts a "filepreferences" object behind the viewer, and then
// reads and edits cells through the viewer's messages. The row id in those messages is the slot
// number itself, cast to a pointer.
class FilePreferencesWindow : public ::testing::Test, public ViewerClient
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        // The classes are made at start-up; the command shows the window.
        ASSERT_NE(class_findbyname(gensym("box"), gensym("fpviewer")), nullptr);
        ASSERT_TRUE(make("fpviewer"));
    }
    void TearDown() override
    {
        // A test that frees prefs itself must set it to null, or it would be freed twice. It is
        // also null in a test that does not call own().
        if (prefs)
            object_free(prefs);
    }
    // The viewer answers for a "filepreferences" object of that owner.
    void own(object *owner)
    {
        atom a;
        atom_setobj(&a, owner);
        // With a null owner the argument count is 0, so the atom filled above is not passed on and
        // the object works on the user's own table.
        prefs = (object *)object_new_typed(gensym("nobox"), gensym("filepreferences"),
                                           owner ? 1 : 0, &a);
        ASSERT_NE(prefs, nullptr);
        object_attr_setobj(viewer, gensym("owner"), prefs);
    }
    Component component(const char *col, long slot)
    {
        Component c;
        // The column is told by the name of the message, so the same "x" is passed whichever
        // column is asked. The two longs are filled in through their addresses.
        object_method(viewer, gensym(col), gensym("x"), (void *)(intptr_t)slot, &c.kind,
                      &c.options);
        return c;
    }
    void set(const char *message, long slot, atom value)
    {
        // The new value goes as a list of one atom; it is this function's own copy and lives until
        // the call returns.
        object_method(viewer, gensym(message), gensym("x"), (void *)(intptr_t)slot, (void *)1,
                      &value);
    }
    object *prefs = nullptr;
};

TEST_F(FilePreferencesWindow, UserSlotsAreEditedInTheTableAndTheFirstThreeAreFixed)
{
    // No owner: the edits below go to the process-wide table that the path_ functions read.
    own(nullptr);
    kivtest::TempTree dir;
    std::string one = dir.dir("one").string(), two = dir.dir("two").string();
    path_setprefstring(PATH_LIST_SEARCH, 4, gensym(one.c_str()), 1, gensym("mine"), 0);
    void *r4 = (void *)(intptr_t)4;
    EXPECT_EQ(text("slot", r4), "4");
    EXPECT_EQ(text("name", r4), "mine");
    EXPECT_EQ(text("path", r4), one);
    EXPECT_EQ(value("recursive", r4), 1);
    // At least 4 and not exactly 4, so the test does not depend on slot 4 being the last.
    EXPECT_GE(path_getprefsize(PATH_LIST_SEARCH), 4);

    EXPECT_EQ(component("path_rowcomponent", 2).kind, 0) << "the program's own rows are fixed";
    Component editable = component("path_rowcomponent", 4);
    EXPECT_EQ(editable.kind, 2);
    EXPECT_EQ(editable.options, 25);
    // The recursive column answers 1 even on a fixed row, where the path column answers 0, so the
    // two columns cannot share one expected value.
    EXPECT_EQ(component("recursive_rowcomponent", 2).kind, 1);

    set("name_setvalue", 4, Sy("renamed"));
    set("recursive_setvalue", 4, L(0));
    set("path_setvalue", 4, Sy(two.c_str()));
    // The values are read from the table and not through the viewer, which shows that the edits
    // arrived there without a separate step to save them.
    symbol *label = nullptr, *path = nullptr;
    long flags = -1;
    path_getpreflabel(0, 4, &label);
    path_getprefstring(PATH_LIST_SEARCH, 4, &path);
    path_getprefflags(0, 4, &flags);
    EXPECT_STREQ(label->name, "renamed");
    EXPECT_EQ(std::string(path->name), two);
    EXPECT_EQ(flags, 0);

    symbol *before = nullptr;
    path_getpreflabel(0, 2, &before);
    set("name_setvalue", 2, Sy("mine now"));
    symbol *after = nullptr;
    path_getpreflabel(0, 2, &after);
    // Symbols are unique for their text, so equal pointers mean an unchanged name.
    EXPECT_EQ(after, before) << "a fixed row ignores every edit";

    // Only folders can be dropped on a path.
    long count = 0;
    uint32_t *types = nullptr;
    char alloc = 0;
    object_method(viewer, gensym("getcellfiletypes"), gensym("path"), r4, &count, &types, &alloc);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], (uint32_t)FOUR_CHAR_CODE('f', 'o', 'l', 'd'));
    // The array is the caller's to free when alloc came back non-zero, and not before types[0] has
    // been read.
    if (alloc)
        sysmem_freeptr(types);

    // A new slot goes after the last one, named after its number.
    long last = path_getprefsize(PATH_LIST_SEARCH);
    // If the last slot is 4, the new one is 5: it reads "userpath_5" and shows "None" as its path
    // until a folder is chosen.
    object_handlecommand(prefs, gensym("addpath"), 0, nullptr, nullptr);
    EXPECT_EQ(path_getprefsize(PATH_LIST_SEARCH), last + 1);
    EXPECT_EQ(text("name", (void *)(intptr_t)(last + 1)), "userpath_" + std::to_string(last + 1));
    EXPECT_EQ(text("path", (void *)(intptr_t)(last + 1)), "None");
    // The table outlives the test, so both slots are emptied again; otherwise a later test in the
    // same process would start with these rows.
    path_setprefstring(PATH_LIST_SEARCH, last + 1, gensym("<none>"), 0, gensym("<none>"), 0);
    path_setprefstring(PATH_LIST_SEARCH, 4, gensym("<none>"), 0, gensym("<none>"), 0);
}

TEST_F(FilePreferencesWindow, AnOwnerIsAskedForItsSlotsAndToldEveryChange)
{
    object *slots = new_slots();
    own(slots);
    // Drops whatever making the object may have logged, so the comparison below sees the edits
    // alone.
    told().clear();
    EXPECT_EQ(text("name", (void *)1), "fixed");
    EXPECT_EQ(text("path", (void *)2), "/own");
    EXPECT_EQ(component("path_rowcomponent", 1).kind, 0);
    EXPECT_EQ(component("path_rowcomponent", 2).kind, 2);

    set("name_setvalue", 1, Sy("ignored"));
    set("name_setvalue", 2, Sy("other"));
    set("path_setvalue", 2, Sy("/else"));
    set("recursive_setvalue", 2, L(0));
    object_handlecommand(prefs, gensym("addpath"), 0, nullptr, nullptr);
    // The whole log is compared, so the order counts as well, and the edit to the read-only slot 1
    // must be absent. The added slot is number 3 because the owner reports a size of 2.
    EXPECT_EQ(told(), (std::vector<std::string>{"setname 2 other", "setpath 2 /else",
                                                "setflags 2 0", "addslot 3 1"}));
    EXPECT_EQ(object_commandenabled(prefs, gensym("addpath")), 1);
    EXPECT_EQ(object_commandenabled(prefs, gensym("removepath")), 0) << "nothing is selected";
    // The object goes before the owner it was made with, and the null keeps TearDown from freeing
    // it again.
    object_free(prefs);
    prefs = nullptr;
    object_free(slots);
}

TEST_F(FilePreferencesWindow, TheCommandOpensTheWindowOnADisplay)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    // Capturing starts after the application is set up, so the check for errors below covers the
    // window and not the start.
    kivtest::ConsoleCapture console;
    kivtest::TempTree folders;
    std::string mine = folders.dir("patches").string();
    path_setprefstring(PATH_LIST_SEARCH, 4, gensym(mine.c_str()), 1, gensym("patches"), 0);
    object_method_typed(gensym("kiv")->thing, gensym("filepreferences"), 0, nullptr, nullptr);
    object_method_typed(gensym("kiv")->thing, gensym("filepreferences"), 0, nullptr, nullptr);
    // Lets the event queue run, so that the window is up before it is counted and drawn.
    kivtest::run_for(600);
    ASSERT_EQ(jwind_getcount(), 1) << "one window however often it is asked for";
    t_jwind *w = jwind_getat(0);
    object *owner = (object *)object_method(w, gensym("getowner"));
    ASSERT_NE(owner, nullptr);
    EXPECT_STREQ(object_attr_getsym(owner, gensym("title"))->name, "File Preferences");
    kivtest::TempTree dir;
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    std::string out =
        (keep ? std::filesystem::path(keep) : dir.dir("shots")) / "filepreferences_window.png";
    EXPECT_EQ(jwind_writeimage(w, out.c_str()), 0);
    // The size alone is checked, so a change in how the window looks does not fail the test.
    EXPECT_GT(std::filesystem::file_size(out), 3000u);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    // The window gets time to close before the slot it showed is emptied.
    object_method(owner, gensym("close"));
    kivtest::run_for(100);
    path_setprefstring(PATH_LIST_SEARCH, 4, gensym("<none>"), 0, gensym("<none>"), 0);
}

// ---- The user's rows across a restart ----

std::string slurp(const std::filesystem::path &p)
{
    // A file that cannot be opened gives an empty string and no error, so a phase that left no log
    // counts as one that did not run.
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs one phase below as a program of its own against the settings home.
int run_phase(const std::filesystem::path &home, const std::string &phase)
{
    // The link leads to the running test program itself, whatever the current folder is.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string log = (home / (phase + ".log")).string();
    // The phases carry the DISABLED_ prefix so that an ordinary run skips them; they have to be
    // let in by the flag and picked by the filter. The environment variable tells the phase where
    // the shared settings are.
    std::string command = "KIV_TEST_SHARED_HOME='" + home.string() + "' '" + self +
                          "' --gtest_also_run_disabled_tests"
                          " --gtest_filter='FilePreferencesWindow.DISABLED_" +
                          phase + "' > '" + log + "' 2>&1";
    int status = std::system(command.c_str());
    // A filter that matched nothing would pass without running the phase.
    if (status == 0 && slurp(log).find("[  PASSED  ] 1 test.") == std::string::npos)
        return -1;
    return status;
}

// The parent and both phases build their paths here, so a row saved in one process can be compared
// as text in another.
std::filesystem::path folders_of(const std::filesystem::path &home) { return home / "folders"; }

// The rows the first phase makes, as the second must find them.
struct UserRow {
    const char *folder, *name;
    // 1 searches the subfolders too, 0 the folder alone; kRows has one row of each, so a flag that
    // was lost or stuck shows up.
    long flags;
};
const UserRow kRows[] = {{"one", "my patches", 1}, {"two", "flat", 0}};
constexpr long kFirstUserSlot = 4;

TEST(FilePreferencesRestart, TheUsersRowsAreReadBackByTheNextRun)
{
    // The process id keeps runs that go on at the same time out of each other's folders.
    std::filesystem::path home =
        std::filesystem::path(getenv("TMPDIR")) / ("fprestart-" + std::to_string(getpid()));
    std::filesystem::create_directories(folders_of(home));
    // Each folder gets a "sub" because that is what tells a recursive row from a flat one in the
    // program's list of paths.
    for (const UserRow &r : kRows)
        std::filesystem::create_directories(folders_of(home) / r.folder / "sub");
    // Saving, the program's run and reading back are separate processes, so the rows can pass
    // between them only through what is stored under home. A failed assertion leaves the test
    // before the clean-up, and the logs stay there to be read.
    ASSERT_EQ(run_phase(home, "SaveRows"), 0) << slurp(home / "SaveRows.log");

    // The program itself, started on the same settings, searches the
    // folders as the rows say: the first with its subfolders, the second
    // without.
    std::string script = (home / "paths.txt").string();
    // The first line prints the search paths, and the second ends the program so that the run can
    // return.
    std::ofstream(script) << "kiv paths;\nkiv quit;\n";
    ProgramRun run = runUntilSignal("--headless '" + script + "'", 0,
                                    "XDG_CONFIG_HOME='" + (home / "config").string() + "'",
                                    KIV_PROGRAM_PATH, 120);
    std::string one = (folders_of(home) / "one").string(),
                two = (folders_of(home) / "two").string();
    EXPECT_NE(run.out.find(one + "/sub"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(two), std::string::npos) << run.out;
    // The absence means something only together with the check before it, which shows that the
    // folder itself is listed.
    EXPECT_EQ(run.out.find(two + "/sub"), std::string::npos) << run.out;

    ASSERT_EQ(run_phase(home, "ReadRows"), 0) << slurp(home / "ReadRows.log");
    std::error_code ec;
    // With an error code the removal does not throw, so a failed clean-up does not fail the test.
    std::filesystem::remove_all(home, ec);
}

TEST_F(FilePreferencesWindow, DISABLED_SaveRows)
{
    own(nullptr);
    const char *shared = std::getenv("KIV_TEST_SHARED_HOME");
    // Started by hand without the variable, the phase stops here instead of building a path from a
    // null pointer.
    ASSERT_NE(shared, nullptr);
    // The user's rows follow the program's three, edited in the table.
    long slot = kFirstUserSlot;
    for (const UserRow &r : kRows) {
        std::string folder = (folders_of(shared) / r.folder).string();
        set("path_setvalue", slot, Sy(folder.c_str()));
        set("name_setvalue", slot, Sy(r.name));
        set("recursive_setvalue", slot, L(r.flags));
        ++slot;
    }
    // And one more row added after them, still empty.
    object_handlecommand(prefs, gensym("addpath"), 0, nullptr, nullptr);
    // slot has moved past both rows, from 4 to 6, and 6 is the number of the added row: three
    // fixed, two filled and one empty.
    EXPECT_EQ(path_getprefsize(PATH_LIST_SEARCH), slot);
}

TEST_F(FilePreferencesWindow, DISABLED_ReadRows)
{
    const char *shared = std::getenv("KIV_TEST_SHARED_HOME");
    ASSERT_NE(shared, nullptr);
    own(nullptr);
    long slot = kFirstUserSlot;
    for (const UserRow &r : kRows) {
        // Takes the current number and moves on, so after the two rows slot is 6, the row that was
        // added empty.
        void *row = (void *)(intptr_t)slot++;
        SCOPED_TRACE(r.name);
        EXPECT_EQ(text("name", row), r.name);
        EXPECT_EQ(text("path", row), (folders_of(shared) / r.folder).string());
        EXPECT_EQ(value("recursive", row), r.flags);
    }
    void *added = (void *)(intptr_t)slot;
    // An empty row has to survive the restart as well: it comes back as "userpath_6", with no
    // folder and the recursive flag set.
    EXPECT_EQ(text("name", added), "userpath_" + std::to_string(slot));
    EXPECT_EQ(text("path", added), "None");
    EXPECT_EQ(value("recursive", added), 1);
    EXPECT_EQ(path_getprefsize(PATH_LIST_SEARCH), slot);
}

}  // namespace
