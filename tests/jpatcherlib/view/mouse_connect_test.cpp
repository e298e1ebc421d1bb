// Cords made, moved and deleted with the mouse: the target a drag from an
// outlet picks (the drag's direction, not only the distance), a release
// completes through the edit controller as one undo step, a drop elsewhere
// retracts the pending cord, click-to-connect and Shift-restart; the
// handles of selected cords; a locked view plays its objects (a message box
// sends its message) and offers the cord delete button.

#include "jpatcherlib/display_support.h"
#include "mouse_support.h"
#include "support/console_capture.h"

#include "kiv/kivapplication.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/gesture.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/jpatchline.h"
#include "kiv/jpopupmenu.h"
#include "kiv/wiretap.h"
#include "probes/probes.h"

namespace {

using namespace kivtest;

// s's outlet 0 is at about (109.5, 51.5), inlets 0 at their box's x + 9.5. u is near the pointer of a drag
// straight down from it but lies behind the drag's direction; d lies ahead.
const char *kCords =
    R"({"patcher": {"rect": [0.0, 0.0, 600.0, 400.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "kivtest.node", "id": "s", "patching_rect": [100.0, 30.0, 40.0, 22.0]}},
   {"box": {"kivclass": "kivtest.node", "id": "u", "patching_rect": [120.0, 60.0, 40.0, 22.0]}},
   {"box": {"kivclass": "kivtest.node", "id": "d", "patching_rect": [90.0, 150.0, 40.0, 22.0]}}],
  "lines": []}})";

class MouseConnect : public MouseFixture
{
protected:
    void SetUp() override
    {
        node_class_named("kivtest.node");
        load(kCords);
    }
    object *cordTo(const char *from, const char *to)
    {
        for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) == box(from) && jpatchline_get_box2(l) == box(to))
                return l;
        return nullptr;
    }
    bool selection_has_line(object *line)
    {
        long n = 0;
        atom *v = nullptr;
        bool found = false;
        if (object_attr_getvalueof(view, gensym("selectedlines"), &n, &v) == 0)
            for (long i = 0; i < n; i++)
                found = found || atom_getobj(v + i) == line;
        if (v)
            sysmem_freeptr(v);
        return line && found;
    }
    void dragDown(double x0, double y0, double y1, long mods = kNone)
    {
        press(x0, y0, mods);
        for (double y = y0 + 5; y < y1; y += 5)
            drag(x0, y, mods);
        drag(x0, y1, mods);
    }
    // A cord from s to u, with nothing selected and no snapping; (mx, my)
    // is its midpoint.
    object *cordFromSToU(double &mx, double &my)
    {
        if (jpatcher_connect(patcher, box("s"), 0, box("u"), 0) != 0)
            return nullptr;
        click(500, 350);
        setSwitches(0, 0);
        object *cord = cordTo("s", "u");
        double sx, sy, ex, ey;
        jpatchline_get_startpoint(cord, &sx, &sy);
        jpatchline_get_endpoint(cord, &ex, &ey);
        mx = (sx + ex) / 2;
        my = (sy + ey) / 2;
        return cord;
    }
    // Takes the end handle of the selected cord to (x, y) in ten steps,
    // still held there.
    void holdEndHandleAt(double x, double y, long mods = kNone)
    {
        std::vector<double> h1 = probe("cordhandle", nullptr, {1});
        ASSERT_FALSE(h1.empty());
        const double hx = h1[1] + 6, hy = h1[2] + 6;
        mouse("move", hx, hy, mods);
        press(hx, hy, mods);
        for (int i = 1; i <= 10; i++)
            drag(hx + (x - hx) * i / 10, hy + (y - hy) * i / 10, mods);
    }
    void dragEndHandleTo(double x, double y, long mods = kNone)
    {
        holdEndHandleAt(x, y, mods);
        release(x, y, mods);
    }
};

TEST_F(MouseConnect, ADragPicksTheInletAheadOfItAndTheReleaseConnectsAsOneStep)
{
    dragDown(109, 51, 96);
    EXPECT_EQ(one("pending"), 1);
    // u's inlet is nearer the pointer, but behind the drag's direction.
    EXPECT_EQ(probe("nearstate"), (std::vector<double>{2, 0}));
    EXPECT_EQ(one("nearbox", box("d")), 1);
    release(109, 96);
    EXPECT_EQ(one("pending"), 0);
    object *cord = cordTo("s", "d");
    ASSERT_NE(cord, nullptr);
    EXPECT_EQ(jpatchline_get_outletnum(cord), 0);
    EXPECT_EQ(jpatchline_get_inletnum(cord), 0);
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(undoSize(), 1);
    EXPECT_EQ(selectedLines(), std::vector<object *>{cord}) << "the new cord is selected";
    undo();
    EXPECT_EQ(lineCount(), 0);
}

TEST_F(MouseConnect, OverItsOwnBoxOrFarFromAnyInletThereIsNoTargetAndTheCordRetracts)
{
    dragDown(109, 51, 53);
    drag(120, 40);  // over s itself
    EXPECT_EQ(probe("nearstate"), (std::vector<double>{1, 0}));
    drag(500, 350);
    EXPECT_EQ(probe("nearstate"), (std::vector<double>{0, 0}));
    release(500, 350);
    EXPECT_EQ(one("pending"), 0);
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(undoSize(), 0) << "a dropped cord is no edit";

    // The retraction takes 125 ms, 2000 with Shift, none when immediate.
    EXPECT_EQ(one("retraction", nullptr, {0, 0}), 125);
    EXPECT_EQ(one("retraction", nullptr, {0, 1}), 2000);
    EXPECT_EQ(one("retraction", nullptr, {1, 0}), 0);
}

TEST_F(MouseConnect, ClickToConnectAndShiftRestartsFromTheSameOutlet)
{
    // A click on an outlet leaves the cord following the mouse; a click on
    // an inlet completes it.
    click(109, 51);
    EXPECT_EQ(one("pending"), 1);
    mouse("move", 99, 151);
    click(99, 151);
    EXPECT_EQ(one("pending"), 0);
    EXPECT_NE(cordTo("s", "d"), nullptr);

    // Shift at the release completes and starts again from s's outlet; the
    // next release does not complete, a click on empty canvas drops it.
    dragDown(109, 51, 58);
    drag(130, 61);
    ASSERT_EQ(one("nearbox", box("u")), 1);
    release(130, 61, kShift);
    EXPECT_NE(cordTo("s", "u"), nullptr);
    EXPECT_EQ(one("pending"), 1);
    click(500, 350);
    EXPECT_EQ(one("pending"), 0);
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(undoSize(), 2);
}

TEST_F(MouseConnect, SelectedCordsShowHandlesPushedApartOnShortCords)
{
    ASSERT_EQ(jpatcher_connect(patcher, box("s"), 0, box("d"), 0), 0);
    object *cord = cordTo("s", "d");
    // A click on the cord selects it; the handles come with the next pass
    // of the low-priority queue.
    double sx, sy, ex, ey;
    jpatchline_get_startpoint(cord, &sx, &sy);
    jpatchline_get_endpoint(cord, &ex, &ey);
    click((sx + ex) / 2, (sy + ey) / 2);
    ASSERT_EQ(selectedLines(), std::vector<object *>{cord});
    sched_dequeue();
    ASSERT_EQ(one("cordhandles"), 2);
    // Long cord: each centre 6.6 units from its end along the cord.
    const double len = std::hypot(ex - sx, ey - sy), ux = (ex - sx) / len, uy = (ey - sy) / len;
    std::vector<double> h0 = probe("cordhandle", nullptr, {0});
    ASSERT_EQ(h0.size(), 5u);
    EXPECT_EQ(h0[0], 0);
    EXPECT_NEAR(h0[1] + 6, sx + 6.6 * ux, 1e-3);
    EXPECT_NEAR(h0[2] + 6, sy + 6.6 * uy, 1e-3);
    EXPECT_EQ(h0[3], 12);
    std::vector<double> h1 = probe("cordhandle", nullptr, {1});
    EXPECT_EQ(h1[0], 1);
    EXPECT_NEAR(h1[1] + 6, ex - 6.6 * ux, 1e-3);
    EXPECT_NEAR(h1[2] + 6, ey - 6.6 * uy, 1e-3);

    // A cord 10 units long: the start handle sits just above its start and
    // the end handle just below its end (d = -1).
    t_rect r = rect("d");
    r = {100, 30 + 22 + 10 - 2, r.width, r.height};
    jbox_set_patching_rect(box("d"), &r);
    sched_dequeue();
    jpatchline_get_startpoint(cord, &sx, &sy);
    jpatchline_get_endpoint(cord, &ex, &ey);
    const double shortLen = ey - sy;
    ASSERT_LT(shortLen, 12);
    const double d = (shortLen - 12) * 0.5;
    h0 = probe("cordhandle", nullptr, {0});
    h1 = probe("cordhandle", nullptr, {1});
    EXPECT_NEAR(h0[2] + 6, sy + d + 3, 1e-3);
    EXPECT_NEAR(h1[2] + 6, ey - d - 3, 1e-3);

    // Deselecting removes them at the next pass.
    click(500, 350);
    sched_dequeue();
    EXPECT_EQ(one("cordhandles"), 0);
}

TEST_F(MouseConnect, DraggingTheEndHandleMovesTheCordToAnotherInletAsOneStep)
{
    double mx = 0, my = 0;
    object *cord = cordFromSToU(mx, my);
    ASSERT_NE(cord, nullptr);
    // Select it, then take its end handle.
    click(mx, my);
    sched_dequeue();
    ASSERT_EQ(one("cordhandles"), 2);
    dragEndHandleTo(99, 151);
    EXPECT_EQ(cordTo("s", "u"), nullptr);
    EXPECT_NE(cordTo("s", "d"), nullptr);
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(undoSize(), 1);
    undo();
    EXPECT_NE(cordTo("s", "u"), nullptr);
    EXPECT_EQ(lineCount(), 1);
}

// While a cord end is moved, the handle under the mouse rides on the
// pending cord that replaces the old one, and that cord shows selected; a
// cord dropped nowhere leaves the selection with it, a connected one stays
// selected.
TEST_F(MouseConnect, AMovedCordEndKeepsItsHandleAndSelectionOnThePendingCord)
{
    double mx = 0, my = 0;
    object *cord = cordFromSToU(mx, my);
    ASSERT_NE(cord, nullptr);
    for (const bool connect : {false, true}) {
        SCOPED_TRACE(connect ? "dropped on an inlet" : "dropped nowhere");
        click(mx, my);
        sched_dequeue();
        holdEndHandleAt(99, 120);
        EXPECT_EQ(probe("activehandle"), (std::vector<double>{1, 0, 1}));
        EXPECT_EQ(probe("selectedpending"), (std::vector<double>{1, 1}));
        if (connect) {
            drag(99, 151);
            release(99, 151);
            EXPECT_EQ(probe("selectedpending"), (std::vector<double>{0, 1}));
            EXPECT_TRUE(selection_has_line(cordTo("s", "d")));
        } else {
            drag(400, 300);
            release(400, 300);
            EXPECT_EQ(probe("selectedpending"), (std::vector<double>{0, 0}));
            EXPECT_EQ(lineCount(), 0);
            undo();
            ASSERT_NE(cordTo("s", "u"), nullptr);
            cord = cordTo("s", "u");
        }
    }
}

// The moved cord is the same cord to the user: its own colour, bend
// points, hidden state and watchpoint go with it to the new inlet, and
// undo brings the old cord back with its watchpoint.
TEST_F(MouseConnect, AMovedCordEndKeepsTheCordsColourBendsAndWatchpoint)
{
    ASSERT_EQ(jpatcher_connect(patcher, box("s"), 0, box("u"), 0), 0);
    click(500, 350);
    setSwitches(0, 0);
    object *cord = cordTo("s", "u");
    const t_jrgba red = {1, 0, 0, 1};
    jpatchline_setcolor(cord, &red);
    atom bend[2];
    atom_setfloat(bend, 300);
    atom_setfloat(bend + 1, 56);
    object_attr_setvalueof(cord, gensym("midpoints"), 2, bend);
    ASSERT_EQ(jpatchline_addwiretap(cord, 7, 1), 0);
    ASSERT_NE(jpatchline_get_wiretap(cord), nullptr);
    const long number = wiretap_get_id(jpatchline_get_wiretap(cord));
    // Select it by its bend segment, then take its end handle to d's inlet.
    click(200, 53.6);
    sched_dequeue();
    ASSERT_EQ(one("cordhandles"), 2);
    dragEndHandleTo(99, 151);
    object *moved = cordTo("s", "d");
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(cordTo("s", "u"), nullptr);
    t_jrgba c{};
    jpatchline_getcolor(moved, &c);
    EXPECT_EQ((std::vector<double>{c.red, c.green, c.blue}), (std::vector<double>{1, 0, 0}));
    long n = 0;
    atom *m = nullptr;
    ASSERT_EQ(object_attr_getvalueof(moved, gensym("midpoints"), &n, &m), 0);
    ASSERT_GE(n, 2);
    EXPECT_EQ((std::vector<double>{atom_getfloat(m), atom_getfloat(m + 1)}),
              (std::vector<double>{300, 56}))
        << "the old bend stays";
    sysmem_freeptr(m);
    ASSERT_NE(jpatchline_get_wiretap(moved), nullptr);
    EXPECT_EQ(wiretap_get_id(jpatchline_get_wiretap(moved)), number);
    EXPECT_EQ(wiretap_get_flags(jpatchline_get_wiretap(moved)), 1);
    EXPECT_EQ(undoSize(), 1);
    undo();
    object *back = cordTo("s", "u");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(jpatchline_get_wiretap(back), nullptr);
    EXPECT_EQ(wiretap_get_id(jpatchline_get_wiretap(back)), number);
}

// Alt on a handle copies the cord: the copy looks like it but watches
// nothing, and the original keeps its watchpoint.
TEST_F(MouseConnect, ADuplicatedCordEndTakesTheLookButNotTheWatchpoint)
{
    double mx = 0, my = 0;
    object *cord = cordFromSToU(mx, my);
    ASSERT_NE(cord, nullptr);
    const t_jrgba green = {0, 1, 0, 1};
    jpatchline_setcolor(cord, &green);
    ASSERT_EQ(jpatchline_addwiretap(cord, 3, 1), 0);
    click(mx, my);
    sched_dequeue();
    dragEndHandleTo(99, 151, kAlt);
    object *copy = cordTo("s", "d");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(cordTo("s", "u"), cord);
    t_jrgba c{};
    jpatchline_getcolor(copy, &c);
    EXPECT_EQ(c.green, 1.0);
    EXPECT_EQ(jpatchline_get_wiretap(copy), nullptr);
    EXPECT_NE(jpatchline_get_wiretap(cord), nullptr);
}

// The inlet menu: what the view lists for the menu's command, as the
// popup shows it, and the choice the view is told of.
struct InletMenu {
    std::vector<std::string> shown;  // "text id" per item, headers as "[text]"
    std::string pick;
    std::vector<std::string> told;
    int shows = 0;
};
InletMenu *g_inletmenu = nullptr;

void view_inletitems(object *, object *, long *count, symbol ***names, void **icons, object **data,
                     long *)
{
    const char *texts[] = {"bang", "-", "!int"};
    *count = 3;
    *names = (symbol **)sysmem_newptr(3 * (long)sizeof(symbol *));
    for (int i = 0; i < 3; i++)
        (*names)[i] = gensym(texts[i]);
    *icons = nullptr;
    *data = nullptr;
}

void view_inletchosen(object *, symbol *, long argc, atom *argv)
{
    if (g_inletmenu && argc == 4)
        g_inletmenu->told.push_back(std::to_string((long)atom_getlong(argv)) + " " +
                                    atom_getsym(argv + 1)->name);
}

long inletmenu_show(void *, t_jpopupmenu *menu, t_rect, long)
{
    InletMenu &m = *g_inletmenu;
    m.shows++;
    long chosen = 0;
    t_jpopupmenu_iteminfo info;
    for (long i = 0; jpopupmenu_getitem(menu, i, &info) == 0; i++) {
        if (info.separator)
            m.shown.push_back("-");
        else if (info.header)
            m.shown.push_back(std::string("[") + info.text + "]");
        else
            m.shown.push_back(std::string(info.checked ? "!" : "") + info.text + " " +
                              std::to_string(info.itemid));
        if (m.pick == info.text)
            chosen = info.itemid;
    }
    return chosen;
}

// A popup click on an inlet of a box in a box patcher opens the inlet menu:
// the shipped one lists the messages the inlet understands; a menu with an
// enumerated command shows the view's items under the command's label and
// tells the view the choice.
TEST_F(MouseConnect, AClickOnAnInletOffersTheInletMenu)
{
    InletMenu m;
    g_inletmenu = &m;
    jpopupmenu_setshowhook(inletmenu_show, nullptr);
    // u's inlet 0 is at about (129.5, 61).
    t_jmenu *shipped = jmenu_lookup(gensym("boxinletmenu"));
    ASSERT_NE(shipped, nullptr);
    EXPECT_EQ(jmenu_getenumcount(shipped), 2);
    // The shipped menu lists what the inlet understands, from the quick
    // reference, under "Messages" (and "Attributes" when the object has
    // any); a message chosen makes a box wired to that inlet.
    m.pick = "int [int]";
    click(129.5, 61, kRight);
    EXPECT_EQ(m.shows, 1);
    ASSERT_FALSE(m.shown.empty());
    EXPECT_EQ(m.shown.front(), "[Messages]");
    const long first = (500L << 16) | 0x40000000;
    EXPECT_NE(std::find_if(m.shown.begin(), m.shown.end(),
                           [&](const std::string &t) {
                               return t.rfind("int [int] ", 0) == 0 &&
                                      std::stol(t.substr(10)) >> 16 == first >> 16;
                           }),
              m.shown.end())
        << ::testing::PrintToString(m.shown);
    EXPECT_EQ(lineCount(), 1);
    m.shown.clear();
    m.pick.clear();

    kivclass *views = class_findbyname(gensym("nobox"), gensym("patcherview"));
    ASSERT_NE(views, nullptr);
    class_addmethod(views, as_method(view_inletitems), "kt_inletitems", ATOM_CANT, 0);
    class_addmethod(views, as_method(view_inletchosen), "kt_inlet", ATOM_GIMME, 0);
    ASSERT_NE(jcommand_new(gensym("kt_inlet"), gensym("Messages"), gensym("owner"), gensym("owner"),
                           gensym("kt_inletitems"), nullptr, nullptr, nullptr, 0, 0),
              nullptr);
    atom items[2];
    atom_setsym(items, gensym("kt_inlet"));
    atom_setsym(items + 1, gensym("kt_inlet"));
    ASSERT_NE(jmenu_new(gensym("boxinletmenu"), gensym("Inlet"), nullptr, nullptr, 0, 0, 2, items),
              nullptr);
    m.pick = "int";
    click(129.5, 61, kRight);
    const long second = (501L << 16) | 0x40000000;
    EXPECT_EQ(m.shown, (std::vector<std::string>{"[Messages]", "bang " + std::to_string(first), "-",
                                                 "!int " + std::to_string(first + 2), "[Messages]",
                                                 "bang " + std::to_string(second), "-",
                                                 "!int " + std::to_string(second + 2)}));
    EXPECT_EQ(m.told, std::vector<std::string>{"2 int"});
    EXPECT_EQ(lineCount(), 1);

    // A plain click starts a cord from the inlet, which waits for its other
    // end: no menu then.
    click(129.5, 61);
    EXPECT_EQ(one("pending"), 1);
    EXPECT_EQ(m.shows, 2);
    jpopupmenu_setshowhook(nullptr, nullptr);
    g_inletmenu = nullptr;
}

// Runs inside the inlet menu's modal loop: moves to the first item under
// the header, photographs the menu and chooses the item.
void drive_inlet_menu(long *photographed)
{
    EXPECT_EQ(jpopupmenu_open_presskey("down"), 0);
    *photographed = jpopupmenu_open_writeimage(kivtest::shot("inlet_menu.png").c_str()) == 0;
    EXPECT_EQ(jpopupmenu_open_presskey("return"), 0);
}

void view_enumitemtrack(object *, symbol *command, object *, const char *text, long index)
{
    if (g_inletmenu)
        g_inletmenu->told.push_back(std::string("track ") + command->name + " " +
                                    (text ? text : "0") + " " + std::to_string(index));
}

// On the screen the inlet menu shows the view's items under the command's
// label; the item under the selection is reported while it is open, the
// highlight ends with zeros, and the choice reaches the view.
// The application comes first, so that the toolkit meets the display
// before any view is made.
class MouseConnectOnScreen : public MouseConnect
{
protected:
    void SetUp() override
    {
        onScreen = kivtest::with_display();
        if (!onScreen)
            return;
        kivapplication_init();
        MouseConnect::SetUp();
    }
    void TearDown() override
    {
        MouseConnect::TearDown();
        view = nullptr;
        patcher = nullptr;
        if (onScreen)
            kivapplication_free();
    }
    bool onScreen = false;
};

TEST_F(MouseConnectOnScreen, TheInletMenuTracksTheHighlightAndTellsTheChoice)
{
    if (!onScreen)
        return;
    InletMenu m;
    g_inletmenu = &m;
    kivclass *views = class_findbyname(gensym("nobox"), gensym("patcherview"));
    ASSERT_NE(views, nullptr);
    class_addmethod(views, as_method(view_inletitems), "kt_inletitems", ATOM_CANT, 0);
    class_addmethod(views, as_method(view_inletchosen), "kt_inlet", ATOM_GIMME, 0);
    class_addmethod(views, as_method(view_enumitemtrack), "enumitemtrack", ATOM_CANT, 0);
    ASSERT_NE(jcommand_new(gensym("kt_inlet"), gensym("Messages"), gensym("owner"), gensym("owner"),
                           gensym("kt_inletitems"), nullptr, nullptr, nullptr, 0, 0),
              nullptr);
    atom item;
    atom_setsym(&item, gensym("kt_inlet"));
    ASSERT_NE(jmenu_new(gensym("boxinletmenu"), gensym("Inlet"), nullptr, nullptr, 0, 0, 1, &item),
              nullptr);
    long photographed = 0;
    t_clock *c = clock_new(&photographed, kivtest::as_method(drive_inlet_menu));
    clock_fdelay(c, 50);
    click(129.5, 61, kRight);
    object_free(c);
    EXPECT_EQ(photographed, 1);
    EXPECT_EQ(m.told,
              (std::vector<std::string>{"track kt_inlet bang 0", "track kt_inlet 0 0", "0 bang"}));
    g_inletmenu = nullptr;
}

class MouseLocked : public MouseFixture
{
};

TEST_F(MouseLocked, AMessageBoxClickedInALockedViewSendsItsMessage)
{
    load(
        R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 1,
  "boxes": [
   {"box": {"kivclass": "message", "id": "m", "text": "hello world", "patching_rect": [20.0, 20.0, 90.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "p", "text": "print clicked", "patching_rect": [20.0, 100.0, 90.0, 22.0]}}],
  "lines": [{"patchline": {"source": ["m", 0], "destination": ["p", 0]}}]}})");
    ASSERT_EQ(patcherview_get_locked(view), 1);
    ConsoleCapture console;
    EXPECT_EQ(patcherview_mouseevent(view, "down", 60, 30, 0, 1), 0);
    EXPECT_EQ(patcherview_mouseevent(view, "up", 60, 30, 0, 1), 0);
    std::vector<std::string> shown;
    for (const ConsoleLine &l : console.lines())
        shown.push_back(l.source + ": " + l.text);
    EXPECT_EQ(shown, std::vector<std::string>{"clicked: hello world"});
    long n = 0;
    atom *sel = nullptr;
    object_attr_getvalueof(view, gensym("selectedboxes"), &n, &sel);
    if (sel)
        sysmem_freeptr(sel);
    EXPECT_EQ(n, 0) << "a locked click selects nothing";
}

class MouseLockedCords : public MouseFixture
{
protected:
    void SetUp() override
    {
        node_class_named("kivtest.node");
        load(R"({"patcher": {"rect": [0.0, 0.0, 600.0, 400.0], "locked": 1, "lockededit": 1,
  "boxes": [
   {"box": {"kivclass": "kivtest.node", "id": "s", "patching_rect": [100.0, 30.0, 40.0, 22.0]}},
   {"box": {"kivclass": "kivtest.node", "id": "d", "patching_rect": [100.0, 150.0, 40.0, 22.0]}}],
  "lines": [{"patchline": {"source": ["s", 0], "destination": ["d", 0]}}]}})");
        jpatcher_markclean(patcher);
        double sx, sy, ex, ey;
        object *l = jpatcher_get_firstline(patcher);
        jpatchline_get_startpoint(l, &sx, &sy);
        jpatchline_get_endpoint(l, &ex, &ey);
        mx = (sx + ex) / 2;
        my = (sy + ey) / 2;
    }
    double mx = 0, my = 0;
};

TEST_F(MouseLockedCords, TheDeleteButtonRemovesTheCordOnlyWhenReleasedOverIt)
{
    mouse("move", mx, my);
    std::vector<double> d = probe("deleter");
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[3], 16);
    EXPECT_EQ(d[4], 16);

    // Moving off the cord without a press takes the button away.
    mouse("move", 400, 300);
    EXPECT_EQ(one("deleter"), 0);
    EXPECT_EQ(lineCount(), 1);

    // A press on it released elsewhere deletes nothing.
    mouse("move", mx, my);
    press(mx, my);
    release(mx + 40, my);
    EXPECT_EQ(one("deleter"), 0);
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(undoSize(), 0);
    EXPECT_EQ(jpatcher_isdirty(patcher), 0);

    // Released over it: the cord goes as one undoable step and the
    // patcher is dirty.
    mouse("move", mx, my);
    press(mx, my);
    release(mx, my);
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(one("deleter"), 0);
    EXPECT_EQ(undoSize(), 1);
    EXPECT_EQ(jpatcher_isdirty(patcher), 1);
    undo();
    EXPECT_EQ(lineCount(), 1);
}

}  // namespace

// A box played by relative drags: it logs its mouse calls and whether a
// user gesture is open while it is pressed.
struct Dragger {
    t_jbox box;
};

std::vector<std::string> &dragger_log()
{
    static std::vector<std::string> log;
    return log;
}

long dragger_mousedown(Dragger *, object *, t_pt pt, long mods)
{
    dragger_log().push_back("down " + std::to_string((int)pt.x) + " " + std::to_string((int)pt.y) +
                            " mods " + std::to_string(mods) + " gesture " +
                            std::to_string(usergesture_isowner((void *)1)));
    return 1;
}

long dragger_mousedragdelta(Dragger *, object *, t_pt d, long)
{
    dragger_log().push_back("delta " + std::to_string((int)d.x) + " " + std::to_string((int)d.y));
    return 1;
}

long dragger_mouseup(Dragger *, object *, t_pt pt, long)
{
    dragger_log().push_back("up " + std::to_string((int)pt.x) + " " + std::to_string((int)pt.y));
    return 1;
}

void *dragger_new(symbol *, long argc, atom *argv);
void dragger_free(Dragger *x) { jbox_free(&x->box); }

void dragger_class()
{
    if (class_findbyname(gensym("box"), gensym("kivtest.dragger")))
        return;
    kivclass *c = class_new("kivtest.dragger", as_method(dragger_new), as_method(dragger_free),
                            sizeof(Dragger), nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_MOUSEDRAGDELTA);
    class_addmethod(c, as_method(dragger_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, as_method(dragger_mousedragdelta), "mousedragdelta", ATOM_CANT, 0);
    class_addmethod(c, as_method(dragger_mouseup), "mouseup", ATOM_CANT, 0);
    class_register(gensym("box"), c);
}

void *dragger_new(symbol *, long argc, atom *argv)
{
    Dragger *x =
        (Dragger *)object_alloc(class_findbyname(gensym("box"), gensym("kivtest.dragger")));
    jbox_new(&x->box, JBOX_MOUSEDRAGDELTA, argc, argv);
    x->box.b_object = (object *)x;
    jbox_ready(&x->box);
    return x;
}

TEST_F(MouseLocked, ObjectsGetBoxPointsAGestureAndRelativeDrags)
{
    dragger_class();
    load(
        R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 1,
  "boxes": [{"box": {"kivclass": "kivtest.dragger", "id": "g", "patching_rect": [50.0, 60.0, 40.0, 40.0]}}],
  "lines": []}})");
    dragger_log().clear();
    EXPECT_EQ(patcherview_mouseevent(view, "down", 60, 75, 2, 1), 0);
    EXPECT_EQ(patcherview_mouseevent(view, "drag", 63, 71, 2, 1), 0);
    EXPECT_EQ(patcherview_mouseevent(view, "drag", 63, 71, 2, 1), 0);  // no move: no call
    EXPECT_EQ(patcherview_mouseevent(view, "drag", 70, 80, 2, 1), 0);
    EXPECT_EQ(patcherview_mouseevent(view, "up", 70, 80, 0, 1), 0);
    // The point is relative to the box; the drags are screen deltas; the
    // release is told at the press point.
    EXPECT_EQ(dragger_log(), (std::vector<std::string>{"down 10 15 mods 18 gesture 1", "delta 3 -4",
                                                       "delta 7 9", "up 10 15"}));
    EXPECT_EQ(usergesture_isowner((void *)1), 0) << "the release ends the gesture";
}
