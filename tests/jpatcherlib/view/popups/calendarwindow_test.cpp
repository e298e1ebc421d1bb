// The calendar window over a real, locked patcher window (the tests run
// themselves again under Xvfb): it opens under the toolbar showing the month
// grid of the history, answers the grid's day states and day menus (sections
// by kind, completed lessons first, nothing for a day without history),
// opens a chosen entry again, switches between the grid and the stream of
// recent files under its two tabs (the choice kept for the next window), and
// closes on a second toggle, on a click
// outside it, when the owner view is unlocked, and with the owner window.
// With KIV_SCREENSHOTS set, its picture is written there as
// calendarwindow.png (committed beside this file).

#include "jpatcherlib/lessons/history_support.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/attribute_access.h"
#include "kiv/calendar.h"
#include "kiv/calendargrid.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpopupmenu.h"
#include "kiv/jwind.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 420.0, 360.0],
  "boxes": [], "lines": []}})";

// The window patcher's box of the class, the one at x when several are.
object *box_of(object *patcher, const char *cls, double x = -1)
{
    for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
         b = jbox_get_nextobject(b)) {
        t_rect r = {};
        jbox_get_patching_rect(b, &r);
        if (object_classname(jbox_get_object(b)) == gensym(cls) && (x < 0 || r.x == x))
            return b;
    }
    return nullptr;
}

object *grid_of(object *patcher)
{
    object *b = box_of(patcher, "calendargrid");
    return b ? jbox_get_object(b) : nullptr;
}

// The menu's rows: "#" before a header, then the item text.
std::vector<std::string> rows_of(t_jpopupmenu *menu)
{
    std::vector<std::string> rows;
    t_jpopupmenu_iteminfo info;
    for (long i = 0; menu && jpopupmenu_getitem(menu, i, &info) == 0; i++)
        rows.push_back((info.header ? "#" : "") + std::string(info.text));
    return rows;
}

class CalendarWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc = files.dir("docs") / "song.kivpat";
        std::ofstream(doc) << R"({"patcher": {"boxes": [], "lines": []}})";
        lessonfile = files.dir("docs") / "sines.kivlesson";
        std::ofstream(lessonfile) << "{}";
        const std::string entry_doc = "{\"pathname\": \"" + doc.string() +
                                      "\", \"name\": \"song\", \"kind\": \"document\", "
                                      "\"type\": \"JSON\"}";
        const std::string entry_lesson = "{\"pathname\": \"" + lessonfile.string() +
                                         "\", \"name\": \"Sines\", \"kind\": "
                                         "\"completed_lesson\", \"type\": \"lesson\"}";
        std::ofstream(kivtest::history_file())
            << "{\"" + kivtest::daykey(0) + "\": [" + entry_doc + ", " + entry_lesson + "]}";
        calendar_load();
    }

    kivtest::EmptyHistory no_history;
    kivtest::TempTree files;
    std::filesystem::path doc, lessonfile;
};

}  // namespace

TEST_F(CalendarWindow, ShowsTheMonthAndTheDayMenuAndOpensTheChosenFile)
{
    if (!kivtest::with_display())
        return;
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    ASSERT_EQ(calendarwindow_toggleprobe(window.view), 1);
    EXPECT_EQ(calendarwindow_isopenprobe(window.view), 1);
    object *popup = calendarwindow_popupprobe(window.view);
    object *grid = grid_of(calendarwindow_patcherprobe(window.view));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(grid, nullptr);
    kivtest::run_for(700);

    const std::string file = kivtest::shot("calendarwindow.png");
    t_rect area = {0, 0, 240, 270};
    if (t_jsurface *shown = patcherview_probe_image(popup, &area)) {
        char name[KIV_PATH_MAX] = "";
        short folder = 0;
        if (path_frompotentialpathname(file.c_str(), &folder, name) == 0) {
            EXPECT_EQ(jgraphics_image_surface_writepng(shown, name, folder, 72), 0);
        }
        jgraphics_surface_destroy(shown);
    }

    // The grid's model is the window: today's state and today's menu.
    object *model = (object *)object_attr_getobj(grid, gensym("model"));
    ASSERT_NE(model, nullptr);
    t_datetime today = {};
    systime_datetime(&today);
    long state = -1;
    object_method(model, gensym("getdaystate"), (void *)(intptr_t)today.year,
                  (void *)(intptr_t)today.month, (void *)(intptr_t)today.day, &state);
    EXPECT_EQ(state, 2) << "today holds a completed lesson";

    t_calendar_date date = {(int32_t)today.year, (int32_t)today.month, (int32_t)today.day};
    t_jpopupmenu *menu = nullptr;
    object_method(model, gensym("calendarmenu"), &date, &menu);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(rows_of(menu), (std::vector<std::string>{"#Completed Lessons", "Sines",
                                                       "#Opened Documents", "song"}));
    jpopupmenu_destroy(menu);

    t_calendar_date empty = {2009, 1, 1};
    menu = (t_jpopupmenu *)1;
    object_method(model, gensym("calendarmenu"), &empty, &menu);
    EXPECT_EQ(menu, nullptr) << "a day without history gives no menu";

    // Item 2 is the document: choosing it opens it again; an id the menu
    // never had does nothing.
    object_method(model, gensym("calendarmenu"), &date, &menu);
    jpopupmenu_destroy(menu);
    const long windows = jwind_getcount();
    object_method(model, gensym("menuresult"), (void *)99);
    kivtest::run_for(100);
    EXPECT_EQ(jwind_getcount(), windows);
    object_method(model, gensym("menuresult"), (void *)2);
    kivtest::run_for(300);
    EXPECT_EQ(jwind_getcount(), windows + 1) << "song.kivpat opened in a window of its own";
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});

    EXPECT_EQ(calendarwindow_toggleprobe(window.view), 0) << "a second toggle closes it";
    EXPECT_EQ(calendarwindow_isopenprobe(window.view), 0);
    EXPECT_EQ(jwind_closeall(), 0);
    window.patcher = window.view = nullptr;
    kivtest::run_for(300);
}

TEST_F(CalendarWindow, ClosesOnAClickOutsideOnUnlockingAndWithItsOwner)
{
    if (!kivtest::with_display())
        return;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    const struct {
        const char *label;
        void (*close)(object *view, object *model);
    } cases[] = {
        {"a click outside",
         [](object *, object *model) { object_method(model, gensym("clickinscreen")); }},
        {"unlocking the owner", [](object *view, object *) { patcherview_set_locked(view, 0); }},
        {"locking it again", [](object *view, object *) { patcherview_set_locked(view, 1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(calendarwindow_toggleprobe(window.view), 1);
        kivtest::run_for(200);
        object *model = (object *)object_attr_getobj(
            grid_of(calendarwindow_patcherprobe(window.view)), gensym("model"));
        ASSERT_NE(model, nullptr);
        c.close(window.view, model);
        kivtest::run_for(300);
        EXPECT_EQ(calendarwindow_isopenprobe(window.view), 0);
    }
    // Open when its owner window closes: it goes with it.
    ASSERT_EQ(calendarwindow_toggleprobe(window.view), 1);
    kivtest::run_for(200);
    window.close();
}

TEST_F(CalendarWindow, ItsTabsShowTheGridOrTheStreamAndTheNextWindowKeepsTheChoice)
{
    if (!kivtest::with_display())
        return;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    // Which of the two views the open window shows, and its tab labels.
    const auto shown = [&window]() {
        object *patcher = calendarwindow_patcherprobe(window.view);
        object *grid = box_of(patcher, "calendargrid"), *stream = box_of(patcher, "calendarstream");
        if (!grid || !stream)
            return std::string("missing");
        return std::string(jbox_get_hidden(grid) ? "" : "grid") +
               (jbox_get_hidden(stream) ? "" : "stream");
    };
    const auto press = [&window](double x) {
        object *patcher = calendarwindow_patcherprobe(window.view);
        object *model = (object *)object_attr_getobj(grid_of(patcher), gensym("model"));
        object *screen = box_of(patcher, "clickscreen", x);
        ASSERT_NE(screen, nullptr);
        using Fn = void (*)(object *, object *, object *, long, double, double);
        method m = zgetfn(model, gensym("clickscreen_mousedown"));
        ASSERT_NE(m, nullptr);
        ((Fn)(void (*)(void))m)(model, jbox_get_object(screen), window.view, 0, 10, 10);
    };

    ASSERT_EQ(calendarwindow_toggleprobe(window.view), 1);
    kivtest::run_for(200);
    object *patcher = calendarwindow_patcherprobe(window.view);
    std::vector<std::string> labels;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym("comment")) {
            const char *text = jbox_get_text(b);
            labels.push_back(text ? text : "");
        }
    EXPECT_EQ(labels, (std::vector<std::string>{"Grid View", "Stream View"}));
    object *stream = box_of(patcher, "calendarstream");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(object_attr_getobj(jbox_get_object(stream), gensym("calendar")), calendar_history());
    EXPECT_EQ(shown(), "grid");

    press(120);
    EXPECT_EQ(shown(), "stream");
    press(120);
    EXPECT_EQ(shown(), "stream") << "the shown tab pressed again changes nothing";
    EXPECT_EQ(calendarwindow_toggleprobe(window.view), 0);
    ASSERT_EQ(calendarwindow_toggleprobe(window.view), 1);
    kivtest::run_for(200);
    EXPECT_EQ(shown(), "stream") << "the next window opens in the stream view";
    press(0);
    EXPECT_EQ(shown(), "grid");
    EXPECT_EQ(calendarwindow_toggleprobe(window.view), 0);
    window.close();
}
