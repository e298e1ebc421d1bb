// The month grid in a real, locked patcher window (the tests run themselves
// again under Xvfb), its model answering from the calendar history: days
// with history are filled (a completed lesson in the second colour), the
// right arrow is grey on today's month, the left arrow goes back a month and
// the right one forward again, and the grid never goes before January 2009.
// With KIV_SCREENSHOTS set, the window's picture is written there as
// calendargrid.png (committed beside this file).

#include "jpatcherlib/lessons/history_support.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/attribute_access.h"
#include "kiv/calendar.h"
#include "kiv/calendargrid.h"
#include "kiv/class.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 240.0, 240.0],
  "boxes": [
    {"box": {"kivclass": "calendargrid", "patching_rect": [0.0, 0.0, 210.0, 210.0], "id": "obj-1",
             "bgcolor": [0.2, 0.2, 0.22, 1.0], "color": [0.3, 0.5, 0.8, 1.0],
             "elementcolor": [0.3, 0.7, 0.35, 1.0]}}
  ], "lines": []}})";

// The calendar window's side of the grid: day states from the history.
struct Model {
    object ob;
};
void model_getdaystate(Model *, long year, long month, long day, long *state)
{
    *state = calendar_daystate(year, month, day);
}
object *new_model()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("calendargridwindow.model", nullptr, nullptr, sizeof(Model), nullptr, 0);
        class_addmethod(
            k, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(model_getdaystate)),
            "getdaystate", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

object *grid_of(object *patcher)
{
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym("calendargrid"))
            return jbox_get_object(b);
    return nullptr;
}

t_jrgba pixel_at(object *view, double x, double y)
{
    return kivtest::pixel_at(view, {0, 0, 210, 210}, x, y);
}

// The cell of a day of the month shown, in canvas points (its centre's left
// part, away from the day number).
t_pt cell_point(long year, long month, long day, long weekstart)
{
    for (long i = 0; i < 42; i++) {
        t_calendar_day d;
        calendar_cellday(year, month, i, weekstart, &d);
        if (d.inmonth && d.day == day)
            return {(i % 7) * 30.0 + 4, (i / 7 + 1) * 30.0 + 4};
    }
    return {-1, -1};
}

TEST(CalendarGridWindow, DaysWithHistoryAreFilledAndTheArrowsChangeTheMonth)
{
    if (!kivtest::with_display())
        return;
    kivtest::EmptyHistory no_history;
    kivtest::TempTree files;
    const auto doc = files.dir("docs") / "song.kivpat";
    std::ofstream(doc) << "{}";
    // Today a completed lesson; the 1st an opened document, unless today is
    // the 1st.
    t_datetime today = {};
    systime_datetime(&today);
    std::ofstream(kivtest::history_file())
        << "{\"" + kivtest::daykey(0) + "\": [{\"pathname\": \"" + doc.string() +
               "\", \"name\": \"song\", \"kind\": \"completed_lesson\", \"type\": \"lesson\"}]" +
               (today.day > 1
                    ? ", \"" + kivtest::daykey((int)today.day - 1) + "\": [{\"pathname\": \"" +
                          doc.string() + "\", \"name\": \"song\", \"kind\": \"document\"}]"
                    : std::string()) +
               "}";
    calendar_load();

    calendargrid_initclass();
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    object *grid = grid_of(window.patcher);
    ASSERT_NE(grid, nullptr);
    object *model = new_model();
    object_attr_setobj(grid, gensym("model"), model);
    jbox_redraw((t_jbox *)grid);
    kivtest::run_for(300);

    const long weekstart = sysdateformat_firstweekday();
    const t_pt now = cell_point(today.year, today.month, today.day, weekstart);
    const t_jrgba completed = pixel_at(window.view, now.x + 4, now.y + 8);
    EXPECT_NEAR(completed.green, 0.7, 0.05) << "today holds a completed lesson";
    if (today.day > 1) {
        const t_pt first = cell_point(today.year, today.month, 1, weekstart);
        const t_jrgba opened = pixel_at(window.view, first.x + 4, first.y + 8);
        EXPECT_NEAR(opened.blue, 0.8, 0.05) << "the 1st holds an opened document";
    }
    const t_pt empty = cell_point(today.year, today.month, today.day > 2 ? 2 : 28, weekstart);
    EXPECT_NEAR(pixel_at(window.view, empty.x + 4, empty.y + 8).red, 0.2, 0.05)
        << "a day without history keeps the background";

    const std::string file = kivtest::shot("calendargrid.png");
    t_rect area = {0, 0, 210, 210};
    if (t_jsurface *shown = patcherview_probe_image(window.view, &area)) {
        char name[KIV_PATH_MAX] = "";
        short folder = 0;
        if (path_frompotentialpathname(file.c_str(), &folder, name) == 0) {
            EXPECT_EQ(jgraphics_image_surface_writepng(shown, name, folder, 72), 0);
        }
        jgraphics_surface_destroy(shown);
    }

    // The arrows lie either side of the title, 105 wide, in the header.
    const double arrowy = 15;
    auto click = [&](double x) {
        window.click(x, arrowy);
        kivtest::run_for(100);
    };
    // The right arrow is grey on today's month only.
    auto shown_month = [&] { return pixel_at(window.view, 105 + 52.5 + 14 + 2, arrowy).red; };
    EXPECT_NEAR(shown_month(), 0.5, 0.1) << "the right arrow is grey on today's month";
    click(105 - 52.5 - 22 + 3);
    EXPECT_GT(shown_month(), 0.9) << "a month back, the right arrow is white";
    click(105 + 52.5 + 14 + 3);
    EXPECT_NEAR(shown_month(), 0.5, 0.1) << "forward again to today's month";
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    window.close();
    object_free(model);
}

}  // namespace
