// The Watchpoints window's viewer: a row per watchpoint, added and dropped
// as watchpoints come and go; the row menus and what their choices do (a
// changed action is one undoable step of the cord's patcher, the current
// action none); the cell texts; the window opener and its preference.

#include "jpatcherlib/viewer_client.h"
#include "jpatcherlib/display_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/atomtext.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jdataview.h"
#include "kiv/jedit.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/fileops.h"
#include "kiv/msgstack.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"
#include "kiv/wiretap.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Holds a patcher with two cords, obj-1 to obj-2 and obj-3 to obj-4, and the viewer made after it.
// No cord has a watchpoint at the start, so a test's rows come from its own calls to watch().
class WatchpointsWindow : public ::testing::Test, public ViewerClient
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        patcher = load_document(
            node_document(
                {{"obj-1", 20, 20}, {"obj-2", 20, 180}, {"obj-3", 120, 20}, {"obj-4", 200, 170}},
                {{"obj-1", 0, "obj-2", 0}, {"obj-3", 0, "obj-4", 1}}),
            false);
        ASSERT_NE(patcher, nullptr);
        ASSERT_TRUE(make("tapviewer"));
    }
    void TearDown() override
    {
        // Tracing is a global switch that some tests turn on. It is turned off here so that it
        // does not carry over into the next test.
        object_free(patcher);
        trace_enable(0);
    }
    object *cord(const char *from) { return cord_from(patcher, from); }
    // Puts a watchpoint on the cord that leaves the named box and returns the watchpoint object
    // found through that cord. The flags match the rows of the action menu: 1 is watch, 2 is break
    // and 3 is both.
    object *watch(const char *from, long number, long flags)
    {
        object *l = cord(from);
        jpatchline_addwiretap(l, number, flags);
        return wiretap_forline(l);
    }
    object *controller() { return jpatcher_get_controller(patcher); }
    object *patcher = nullptr;
};

TEST_F(WatchpointsWindow, RowsFollowTheWatchpoints)
{
    EXPECT_EQ(jdataview_getnumrows(dv), 0) << "no watchpoints, an empty table";
    object *a = watch("obj-1", 3, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(jdataview_getnumrows(dv), 1) << "a new watchpoint gets its row at once";
    watch("obj-3", 0, 2);
    EXPECT_EQ(jdataview_getnumrows(dv), 2);

    void *first = row(0);
    EXPECT_EQ(text("classname", first), "kivtest.node");
    EXPECT_EQ(text("count", first), "0");
    EXPECT_EQ(text("value", first), "");
    trace_enable(1);
    outlet *o = (outlet *)jbox_getoutlet(jpatcher_getboxfromid(patcher, gensym("obj-1")), 0);
    // After 7 and then 8, the value column shows the newest, 8, the count is 2, and the history
    // holds just the 7 that 8 pushed out.
    outlet_int(o, 7);
    outlet_int(o, 8);
    EXPECT_EQ(text("value", first), "8");
    EXPECT_EQ(text("count", first), "2");
    EXPECT_EQ(text("history", first), "7") << "the recent history leaves out the newest";
    long n = 0;
    atom *last = nullptr;
    // With a zero count and a null pointer passed in, the attribute call allocates the atoms
    // itself, so the test has to free them.
    object_attr_getvalueof(a, gensym("lastmessage"), &n, &last);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(last), 8);
    sysmem_freeptr(last);

    // Taking the watchpoint off its cord takes its row away; the other stays.
    object_method(cord("obj-1"), gensym("removewiretap"));
    EXPECT_EQ(jdataview_getnumrows(dv), 1);
    EXPECT_EQ(text("classname", row(0)), "kivtest.node");
    // Here the cord itself is freed, not just its watchpoint removed, and the table must drop the
    // row without being told separately.
    object_free(cord("obj-3"));
    EXPECT_EQ(jdataview_getnumrows(dv), 0) << "a freed cord's watchpoint leaves no row";
}

TEST_F(WatchpointsWindow, MenusOfferWhatCanBeDone)
{
    object *a = watch("obj-1", 0, 1);
    void *r = row(0);
    CellMenu number = menu("number", r);
    const std::vector<std::string> items = {"Remove Watchpoint",
                                            "Show in Patcher",
                                            "Reset Count",
                                            "-",
                                            "Disable History",
                                            "Clear History",
                                            "Open History in Text Window"};
    EXPECT_EQ(number.items, items);
    // The fourth entry is the separator, which reads as disabled. The last two are Clear History
    // and Open History, greyed until a message has been traced.
    EXPECT_EQ(number.enabled, (std::vector<int>{1, 1, 1, 0, 1, 0, 0}))
        << "without history atoms there is nothing to clear or open";

    trace_enable(1);
    outlet *o = (outlet *)jbox_getoutlet(jpatcher_getboxfromid(patcher, gensym("obj-1")), 0);
    outlet_int(o, 1);
    EXPECT_EQ(menu("number", r).enabled, (std::vector<int>{1, 1, 1, 0, 1, 1, 1}));

    // Choices are given as positions in the item list counted from 0, separator included: 2 is
    // Reset Count, 4 the history switch and 5 Clear History.
    choose("number_setvalue", r, 2);
    EXPECT_EQ(wiretap_getcount(a), 0) << "Reset Count";
    choose("number_setvalue", r, 4);
    // The size is asserted before an item is indexed, so a short menu fails the test instead of
    // reading past the end of the vector.
    ASSERT_EQ(menu("number", r).items.size(), 7u);
    EXPECT_EQ(menu("number", r).items[4], "Enable History");
    // Were history still on, the earlier 1 would move into the history column as 2 arrives. The
    // empty text shows that it does not.
    outlet_int(o, 2);
    EXPECT_EQ(text("history", r), "") << "nothing is added while history is off";
    choose("number_setvalue", r, 5);
    ASSERT_EQ(menu("number", r).enabled.size(), 7u);
    EXPECT_EQ(menu("number", r).enabled[5], 0) << "Clear History empties it";

    CellMenu action = menu("action", r);
    EXPECT_EQ(action.items, (std::vector<std::string>{"none", "watch", "break", "break/watch"}));
    // The watchpoint was made with flags 1, so the current row is 1, "watch".
    EXPECT_EQ(action.current, 1);
}

TEST_F(WatchpointsWindow, ActionChangesAreOneUndoableStep)
{
    object *a = watch("obj-3", 0, 1);
    void *r = row(0);
    object *ctl = controller();
    ASSERT_NE(ctl, nullptr);
    // The undo size is taken after the watchpoint is added, so the counts below measure the action
    // changes alone, whatever steps came before.
    long before = jpatchercontroller_getundosize(ctl);

    choose("action_setvalue", r, 1);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), before) << "the current action makes no step";

    // Row 2 is "break". The change must show in the flags, in the "flags" attribute and as exactly
    // one more undo step.
    choose("action_setvalue", r, 2);
    EXPECT_EQ(wiretap_get_flags(a), 2);
    ASSERT_EQ(jpatchercontroller_getundosize(ctl), before + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "Modify Watchpoint");
    EXPECT_EQ(object_attr_getlong(a, gensym("flags")), 2);

    jpatchercontroller_undo(ctl);
    // The watchpoint is looked up again through its cord instead of through the old pointer, so
    // the check does not rely on undo keeping the same object.
    object *back = wiretap_forline(cord("obj-3"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(wiretap_get_flags(back), 1) << "undo gives the old action back";
}

TEST_F(WatchpointsWindow, OpenerAndPreference)
{
    // The symbol's thing field holds a plain function pointer here, not an object. It has to be
    // cast back to the function's type before the call.
    auto show = (void (*)(void))(void *)gensym("tapcontroller_show")->thing;
    ASSERT_NE(show, nullptr) << "the command layer finds the opener through its symbol";
    atom rect[4];
    // Writes 10, 20, 30 and 40, four different values, so the 40 read back at index 3 also
    // confirms the order.
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, 10 * (i + 1));
    ASSERT_EQ(preferences_setatoms("tapwindow_rect", 4, rect), 0);
    long n = 0;
    atom *got = nullptr;
    preferences_getatoms("tapwindow_rect", &n, &got);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(got + 3), 40.);
    sysmem_freeptr(got);
    // Replaces the made-up numbers with 300, 100, 380 and 400, so the stored rectangle is not left
    // at 10 to 40.
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, (double[]){300, 100, 380, 400}[i]);
    preferences_setatoms("tapwindow_rect", 4, rect);
}

// On a display (the test runs itself again under Xvfb) the window opens
// with a row per watchpoint. With KIV_SCREENSHOTS set, the window is written
// there as watchpoints_window.png (committed beside this file).
TEST_F(WatchpointsWindow, OpensOnADisplayWithItsRows)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::ConsoleCapture console;
    watch("obj-1", 4, 1);
    watch("obj-3", 0, 3);
    trace_enable(1);
    outlet *o = (outlet *)jbox_getoutlet(jpatcher_getboxfromid(patcher, gensym("obj-1")), 0);
    for (long v : {5, 6, 7})
        outlet_int(o, v);
    // The windows are counted before the opener runs, so the checks compare against this number
    // and do not assume that no other window is open.
    long windows = jwind_getcount();
    auto show = (void (*)(void))(void *)gensym("tapcontroller_show")->thing;
    show();
    show();
    // Opening and drawing need the event loop, so it runs for a while before the window is counted
    // and its image written.
    kivtest::run_for(600);
    ASSERT_EQ(jwind_getcount(), windows + 1) << "a second call brings up the same window";
    // The new window is expected at the end of the list, which is why the last index is used and
    // not 0.
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    object *owner = (object *)object_method(w, gensym("getowner"));
    ASSERT_NE(owner, nullptr);
    EXPECT_STREQ(object_attr_getsym(owner, gensym("title"))->name, "Watchpoints");
    kivtest::TempTree dir;
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    std::string out =
        (keep ? std::filesystem::path(keep) : dir.dir("shots")) / "watchpoints_window.png";
    EXPECT_EQ(jwind_writeimage(w, out.c_str()), 0);
    EXPECT_GT(std::filesystem::file_size(out), 3000u);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    // Closing the window keeps its column widths in the preferences folder.
    short prefs = 0;
    char widths[KIV_PATH_MAX] = "";
    ASSERT_EQ(preferences_path("", 1, &prefs), 0);
    path_toabsolutesystempath(prefs, "tapwindow.kivpref", widths);
    // Any file from an earlier run is deleted before the window closes. Otherwise the existence
    // check below could pass on an old file although this close wrote nothing.
    std::filesystem::remove(widths);
    object_method(owner, gensym("close"));
    kivtest::run_for(100);
    EXPECT_EQ(jwind_getcount(), windows) << "closing frees the window's patcher";
    ASSERT_TRUE(std::filesystem::exists(widths)) << widths;
    t_dictionary *kept = nullptr;
    ASSERT_EQ(preferences_readdictionary("tapwindow.kivpref", &kept), 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_GT(dictionary_getentrycount(kept), 0);
    object_free(kept);
    // The controller went with it: the opener makes a new window.
    show();
    kivtest::run_for(300);
    ASSERT_EQ(jwind_getcount(), windows + 1);
    // The owner has to be fetched again: the earlier pointer belonged to the window that was
    // closed and must not be used any more.
    owner = (object *)object_method(jwind_getat(jwind_getcount() - 1), gensym("getowner"));
    object_method(owner, gensym("close"));
    kivtest::run_for(100);
}

}  // namespace
