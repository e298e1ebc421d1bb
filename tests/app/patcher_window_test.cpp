// The program's patcher windows (each test runs itself again under Xvfb when
// no display is set): a new patcher opens unlocked in the patcher frame with
// the editor's toolbars; the Edit menu's commands reach the view from the
// menu and from their keys and change the patcher, undo and redo named by
// their step; edits mark the window, and closing or quitting with unsaved
// edits asks first, Cancel keeping everything; the box menu and the
// inspector in the sidebar drawer. With KIV_SCREENSHOTS set, the frame with
// a selected box, its box menu and the inspector are written there.

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"

#include "kiv/atom.h"
#include "kiv/defer.h"
#include "kiv/docloader.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/interface.h"
#include "kiv/jcommand.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jmenu.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_save.h"
#include "kiv/loadbang.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysalert.h"
#include "kiv/sysmem.h"
#include "kiv/patcher.h"
#include "kiv/recent.h"
#include "probes/probes.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

object *kiv() { return gensym("kiv")->thing; }

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY"))
            kivapplication_init();
    }
    void TearDown() override
    {
        if (std::getenv("DISPLAY"))
            kivapplication_free();
    }
};

object *ownerOf(t_jwind *w) { return w ? (object *)object_method(w, S("getowner")) : nullptr; }

// The window's content component.
void *contentOf(t_jwind *w)
{
    void *c = nullptr;
    if (object *owner = ownerOf(w))
        object_method(owner, S("getcomponent"), &c);
    return c;
}

object *viewOf(t_jwind *w)
{
    return jpatcher_get_firstview((object *)object_attr_getobj(ownerOf(w), S("patcher")));
}

long drawerWidth(object *view)
{
    long width = 0;
    object_method(view, S("getdrawerwidth"), &width);
    return width;
}

// A key as the window takes it: its command found by key and modifiers
// (Ctrl stands for the command key) and run for the window.
void press(t_jwind *w, long key, bool shift = false)
{
    t_jcommand *command = jcommand_fromkey(key, 0, shift ? JSHORTCUT_SHIFT : 0);
    ASSERT_NE(command, nullptr) << (char)key;
    jmenu_process(jcommand_getid(command), w);
}

t_jmenuitem *itemOf(const char *menuname, const char *command)
{
    t_jmenu *menu = jmenu_lookup(S(menuname));
    if (!menu)
        return nullptr;
    object_method(kiv(), S("updatemenu"), menu);
    for (long i = 1; i <= jmenu_getitemcount(menu); ++i) {
        t_jmenuitem *item = jmenu_getitem(menu, i);
        if (jmenuitem_getkind(item) == JMENUITEM_COMMAND &&
            jcommand_getmessage(jmenuitem_getcommand(item)) == S(command))
            return item;
    }
    return nullptr;
}

long enabled(const char *command)
{
    t_jmenuitem *item = itemOf("edit", command);
    return item ? jmenuitem_getenabled(item) : -1;
}

std::string textOf(const char *command)
{
    t_jmenuitem *item = itemOf("edit", command);
    return item ? jmenuitem_gettext(item)->name : "";
}

// The menu bar runs a chosen item for the active window.
void choose(const char *command)
{
    t_jmenuitem *item = itemOf("edit", command);
    ASSERT_NE(item, nullptr) << command;
    interface_process(nullptr, jmenuitem_getid(item));
}

long boxCount(object *patcher)
{
    long n = 0;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        n++;
    return n;
}

std::vector<object *> selected(object *view, const char *which)
{
    long n = 0;
    atom *a = nullptr;
    std::vector<object *> out;
    if (object_attr_getvalueof(view, S(which), &n, &a) == 0)
        for (long i = 0; i < n; i++)
            out.push_back((object *)atom_getobj(a + i));
    sysmem_freeptr(a);
    return out;
}

void selectBox(object *view, object *box)
{
    atom a;
    atom_setobj(&a, box);
    object_attr_setvalueof(view, S("selectedboxes"), 1, &a);
}

const char *kDocument =
    R"({"patcher": {"rect": [60.0, 60.0, 480.0, 300.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "t b b", "patching_rect": [30.0, 40.0, 80.0, 22.0], "numoutlets": 2}},
   {"box": {"kivclass": "message", "id": "obj-2", "text": "6", "patching_rect": [30.0, 120.0, 50.0, 22.0]}}],
  "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})";

// The document shown in its window, the only one open.
object *showDocument(t_jwind **window)
{
    object *patcher = kivtest::load_document(kDocument);
    if (!patcher)
        return nullptr;
    object_method(patcher, S("vis"));
    kivtest::run_for(400);
    *window = jwind_getcount() == 1 ? jwind_getat(0) : nullptr;
    if (*window)
        object_method(*window, S("bringtofront"));
    kivtest::run_for(100);
    return patcher;
}

TEST_F(EditorWindow, NewPatcherOpensUnlockedInTheFrameWithTheEditorsToolbars)
{
    if (!kivtest::with_display())
        return;
    ASSERT_EQ(jmenu_process(jcommand_getid(jcommand_lookup(S("newpatcher"))), nullptr), 0);
    kivtest::run_for(400);
    ASSERT_EQ(jwind_getcount(), 1);
    t_jwind *w = jwind_getat(0);
    object *view = viewOf(w);
    ASSERT_NE(view, nullptr);
    void *frame = nullptr;
    object_method(view, S("getframecomponent"), &frame);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(contentOf(w), frame) << "the window's content is the patcher frame";
    EXPECT_EQ(object_attr_getlong(view, S("locked")), 0);

    // The bottom toolbar and the sidebar's toolbar on the right.
    struct Item {
        const char *name;
        long side;
    } items[] = {{"lock", 0}, {"undo", 0}, {"dup", 0}, {"kivwindow", 3}};
    for (const Item &i : items) {
        t_rect r = {0, 0, 0, 0};
        long side = -1;
        object_method(view, S("gettoolbaritemscreenboundsandbar"), S(i.name), &r, &side);
        EXPECT_EQ(side, i.side) << i.name;
        EXPECT_GT(r.width, 0) << i.name;
    }

    // Lock from its key and its tick in the Edit menu.
    EXPECT_EQ(jmenuitem_getcheck(itemOf("edit", "lock")), 0);
    press(w, 'E');
    EXPECT_EQ(object_attr_getlong(view, S("locked")), 1);
    EXPECT_EQ(jmenuitem_getcheck(itemOf("edit", "lock")), 1);
    choose("lock");
    EXPECT_EQ(object_attr_getlong(view, S("locked")), 0);

    // The Kiv menu leads the bar.
    t_jmenubar *bar = jmenubar_get();
    ASSERT_GT(jmenubar_getmenucount(bar), 0);
    EXPECT_STREQ(jmenu_gettitle(jmenubar_getmenu(bar, 0))->name, "Kiv");
    EXPECT_EQ(jwind_closeall(), 0);
}

TEST_F(EditorWindow, EditCommandsFromTheMenuAndTheirKeysChangeThePatcher)
{
    if (!kivtest::with_display())
        return;
    t_jwind *w = nullptr;
    object *patcher = showDocument(&w);
    ASSERT_NE(w, nullptr);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    object *c = jpatcher_get_controller(patcher);
    ASSERT_NE(c, nullptr);
    kivtest::ConsoleCapture console;

    // Nothing selected: the selection's commands are greyed, not silent.
    for (const char *command : {"cut", "copy", "dup", "clear"})
        EXPECT_EQ(enabled(command), 0) << command;
    EXPECT_EQ(enabled("undo"), 0);
    EXPECT_EQ(textOf("undo"), "Undo");

    press(w, 'A');
    EXPECT_EQ(selected(view, "selectedboxes").size(), 2u);
    EXPECT_EQ(selected(view, "selectedlines").size(), 1u);
    for (const char *command : {"cut", "copy", "dup", "clear"})
        EXPECT_EQ(enabled(command), 1) << command;

    press(w, 'D');
    EXPECT_EQ(boxCount(patcher), 4);
    ASSERT_EQ(enabled("undo"), 1);
    const std::string undoDup = textOf("undo");
    EXPECT_EQ(undoDup, "Undo Duplicate");
    press(w, 'Z');
    EXPECT_EQ(boxCount(patcher), 2);
    EXPECT_EQ(textOf("redo"), "Redo Duplicate");
    press(w, 'Z', true);
    EXPECT_EQ(boxCount(patcher), 4);
    choose("undo");
    EXPECT_EQ(boxCount(patcher), 2);

    // A moved box: the step carries the gesture's name.
    object *first = jpatcher_get_firstobject(patcher);
    t_rect before, after;
    jbox_get_patching_rect(first, &before);
    jpatchercontroller_begintransaction(c, "Move Box");
    jpatchercontroller_moveboxes(c, S("patching_rect"), 40, 10, 1, &first);
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(textOf("undo"), "Undo Move Box");
    choose("undo");
    jbox_get_patching_rect(first, &after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);

    // Delete and paste (a message box too), then undo the delete.
    press(w, 'A');
    choose("clear");
    EXPECT_EQ(boxCount(patcher), 0);
    // Boxes alone or with their cords: the step reads in words either way.
    EXPECT_EQ(textOf("undo"), "Undo Delete");
    press(w, 'Z');
    EXPECT_EQ(boxCount(patcher), 2);
    object *message = jbox_get_nextobject(jpatcher_get_firstobject(patcher));
    selectBox(view, message);
    press(w, 'C');
    EXPECT_EQ(enabled("paste"), 1);
    press(w, 'V');
    ASSERT_EQ(boxCount(patcher), 3);
    object *pasted = jpatcher_get_lastobject(patcher);
    EXPECT_EQ(jbox_get_kivclass(pasted), S("message"));

    EXPECT_EQ(enabled("find"), 1);
    // Every command reached a method that takes the menu's argument.
    for (const std::string &line : console.texts()) {
        EXPECT_EQ(line.find("understand"), std::string::npos) << line;
        EXPECT_EQ(line.find("arguments"), std::string::npos) << line;
    }
    jpatcher_markclean(patcher);
    EXPECT_EQ(jwind_closeall(), 0);
}

// No menu item is silent: every one the bar enables reaches a receiver that
// takes its message; the rest are greyed.
// The names File > Open Recent lists, newest first.
std::vector<std::string> recentNames()
{
    long count = 0;
    atom *names = nullptr;
    recent_getlist(&count, &names);
    std::vector<std::string> out;
    for (long i = 0; i < count; ++i)
        out.push_back(atom_getsym(names + i)->name);
    sysmem_freeptr(names);
    return out;
}

TEST_F(EditorWindow, SavedAndOpenedDocumentsAreListedInOpenRecent)
{
    if (!kivtest::with_display())
        return;
    kivtest::TempTree tree;
    ASSERT_EQ(jmenu_process(jcommand_getid(jcommand_lookup(S("newpatcher"))), nullptr), 0);
    kivtest::run_for(400);
    ASSERT_EQ(jwind_getcount(), 1);
    object *owner = ownerOf(jwind_getat(0));
    // The list names files in the system's path notation ("Root:/...").
    const std::string full = "Root:" + (tree.root / "kept.kivpat").string();
    EXPECT_EQ(
        object_method(owner, S("saveto"), S("kept.kivpat"), (void *)(intptr_t)tree.id(), nullptr),
        nullptr);
    std::vector<std::string> names = recentNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), full);
    EXPECT_EQ(jwind_closeall(), 0);
    kivtest::run_for(100);

    // A document opened for editing goes to the front of the list.
    object *written = kivtest::load_document(kDocument, false);
    ASSERT_NE(written, nullptr);
    ASSERT_EQ(jpatcher_saveto(written, nullptr, "other.kivpat", tree.id(), 0), 0);
    object_free(written);
    loadbang_suspend();
    object *opened = fileload("other.kivpat", tree.id());
    loadbang_resume();
    ASSERT_NE(opened, nullptr);
    object_method(opened, S("vis"));
    kivtest::run_for(200);
    names = recentNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "Root:" + (tree.root / "other.kivpat").string());
    EXPECT_EQ(names[1], full);
    EXPECT_EQ(jwind_closeall(), 0);
}

TEST_F(EditorWindow, EveryEnabledMenuItemReachesAReceiverOfItsMessage)
{
    if (!kivtest::with_display())
        return;
    t_jwind *w = nullptr;
    object *patcher = showDocument(&w);
    ASSERT_NE(w, nullptr);
    selectBox(jpatcher_get_firstview(patcher), jpatcher_get_firstobject(patcher));
    t_jmenubar *bar = jmenubar_get();
    long checked = 0;
    for (long m = 0; m < jmenubar_getmenucount(bar); m++) {
        t_jmenu *menu = jmenubar_getmenu(bar, m);
        object_method(kiv(), S("updatemenu"), menu);
        for (long i = 1; i <= jmenu_getitemcount(menu); ++i) {
            t_jmenuitem *item = jmenu_getitem(menu, i);
            t_jcommand *command = jmenuitem_getcommand(item);
            if (jmenuitem_getkind(item) != JMENUITEM_COMMAND || !command ||
                !jmenuitem_getenabled(item))
                continue;
            symbol *target = jcommand_gettarget(command);
            object *receiver = target == S("owner")      ? (object *)object_method(w, S("getassoc"))
                               : target == S("window")   ? (object *)w
                               : target && *target->name ? (object *)target->thing
                                                         : kiv();
            symbol *message = jcommand_getmessage(command);
            // (A message may set an attribute of that name.)
            EXPECT_TRUE(receiver &&
                        (zgetfn(receiver, message) || object_attr_get(receiver, message)))
                << jmenu_gettitle(menu)->name << " > " << message->name;
            checked++;
        }
    }
    EXPECT_GT(checked, 20);
    EXPECT_EQ(jwind_closeall(), 0);
}

// Answers the close questions by the title of a button, and counts them.
struct Asker {
    const char *choose = "Cancel";
    std::vector<std::string> asked;
    static long answer(void *ctx, const t_sysalert *alert)
    {
        auto *a = static_cast<Asker *>(ctx);
        a->asked.push_back(alert->text);
        for (int b = 0; b < 3; b++)
            if (alert->buttons[b] && std::string(alert->buttons[b]) == a->choose)
                return b + 1;
        return 0;
    }
    // Runs the loop until the next question was answered (a quit asks on
    // a later turn of the loop).
    bool waitForQuestion(size_t count)
    {
        for (int i = 0; i < 100 && asked.size() < count; i++)
            kivtest::run_for(50);
        return asked.size() >= count;
    }
};

TEST_F(EditorWindow, EditsMarkTheWindowAndClosingOrQuittingAsksFirst)
{
    if (!kivtest::with_display())
        return;
    t_jwind *w = nullptr;
    object *patcher = showDocument(&w);
    ASSERT_NE(w, nullptr);
    object *owner = ownerOf(w);
    EXPECT_EQ(object_attr_getchar(owner, S("dirty")), 0);

    press(w, 'A');
    press(w, 'D');
    EXPECT_EQ(jpatcher_get_dirty(patcher), 1);
    EXPECT_EQ(object_attr_getchar(owner, S("dirty")), 1);
    // Undone back to the state read, the document is clean again.
    press(w, 'Z');
    EXPECT_EQ(object_attr_getchar(owner, S("dirty")), 0);
    press(w, 'Z', true);

    Asker asker;
    sysalert_setanswerer(&Asker::answer, &asker);
    press(w, 'W');
    ASSERT_TRUE(asker.waitForQuestion(1));
    EXPECT_NE(asker.asked[0].find("Save changes"), std::string::npos) << asker.asked[0];
    ASSERT_EQ(jwind_getcount(), 1) << "Cancel keeps the window";
    EXPECT_EQ(boxCount(patcher), 4) << "and the edits";
    EXPECT_EQ(object_attr_getchar(owner, S("dirty")), 1);

    object_method_typed(kiv(), S("quit"), 0, nullptr, nullptr);
    ASSERT_TRUE(asker.waitForQuestion(2)) << "quitting asks";
    ASSERT_EQ(jwind_getcount(), 1) << "Cancel keeps the program";
    EXPECT_EQ(boxCount(patcher), 4);

    asker.choose = "Don't Save";
    EXPECT_EQ(jwind_close(w), 0);
    kivtest::run_for(200);
    sysalert_setanswerer(nullptr, nullptr);
    EXPECT_EQ(jwind_getcount(), 0) << "Don't Save closes it";
}

// The popup menu, once it is up: its picture is taken and Escape closes it.
std::string g_menuimage;
bool g_menushown = false;
int g_menutries = 0;

void captureAndDismissMenu(void *, symbol *, short, atom *)
{
    // A menu that never comes up stops the tries after a while.
    if (jwind_modal_writeimage(g_menuimage.c_str()) != 0 && ++g_menutries < 500) {
        defer_low(nullptr, kivtest::as_method(captureAndDismissMenu), nullptr, 0, nullptr);
        return;
    }
    g_menushown = g_menutries < 500 && jwind_modal_keypress("escape", 0) == 0;
}

TEST_F(EditorWindow, BoxMenuAndTheInspectorInTheSidebar)
{
    if (!kivtest::with_display())
        return;
    t_jwind *w = nullptr;
    object *patcher = showDocument(&w);
    ASSERT_NE(w, nullptr);
    object *view = jpatcher_get_firstview(patcher);
    EXPECT_EQ(drawerWidth(view), 0);
    object *box = jpatcher_get_firstobject(patcher);
    selectBox(view, box);
    kivtest::run_for(200);
    EXPECT_EQ(jwind_writeimage(w, kivtest::shot("editor_window_selected.png").c_str()), 0);

    // A right click on the box shows the box menu, with the selection's
    // commands on.
    t_jmenu *menu = jmenu_lookup(S("boxcontextmenu"));
    ASSERT_NE(menu, nullptr);
    g_menuimage = kivtest::shot("editor_window_boxmenu.png");
    g_menushown = false;
    defer_low(nullptr, kivtest::as_method(captureAndDismissMenu), nullptr, 0, nullptr);
    const long kRightButton = 32;
    EXPECT_EQ(patcherview_mouseevent(view, "down", 60, 50, kRightButton, 1), 0);
    patcherview_mouseevent(view, "up", 60, 50, kRightButton, 1);
    EXPECT_TRUE(g_menushown) << "the menu was shown";
    std::vector<std::string> on;
    for (long i = 1; i <= jmenu_getitemcount(menu); ++i) {
        t_jmenuitem *item = jmenu_getitem(menu, i);
        if (jmenuitem_getkind(item) == JMENUITEM_COMMAND && jmenuitem_getenabled(item))
            on.push_back(jcommand_getmessage(jmenuitem_getcommand(item))->name);
    }
    EXPECT_EQ(on, (std::vector<std::string>{"cut", "copy", "dup", "clear", "inspector",
                                            "sidebarreference"}));

    // Ctrl+I shows the inspector for the selection in the drawer.
    press(w, 'I');
    kivtest::run_for(600);
    EXPECT_GT(drawerWidth(view), 0);
    object *drawer = (object *)object_attr_getobj(view, S("drawercontroller"));
    ASSERT_NE(drawer, nullptr);
    EXPECT_STREQ(object_attr_getsym(drawer, S("activeviewname"))->name, "Inspector");
    EXPECT_EQ(jwind_writeimage(w, kivtest::shot("editor_window_inspector.png").c_str()), 0);

    // With the drawer open the console shows there.
    press(w, 'M');
    kivtest::run_for(300);
    EXPECT_STREQ(object_attr_getsym(drawer, S("activeviewname"))->name, "Kiv");
    EXPECT_GT(drawerWidth(view), 0);
    EXPECT_EQ(jwind_closeall(), 0);
    // The window's sidebar inspector goes after its window, on the loop.
    kivtest::run_for(400);
}

}  // namespace
