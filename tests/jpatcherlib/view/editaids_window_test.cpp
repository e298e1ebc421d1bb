// The completion popup and the find bar in a real patcher window (the tests
// run themselves again under Xvfb). A new object box typed into opens the
// completion popup under it; the arrows choose a row, Escape closes the list,
// a click in the text opens it again, and Return makes the object from the
// chosen name. The find command slides the find bar into the frame under the
// top toolbar with the keyboard focus in its field, the content moves down by
// its height, and Escape in the field closes it again. With KIV_SCREENSHOTS set, the pictures are written
// there.

#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/jwind.h"
#include "kiv/jbox.h"
#include "kiv/kivapplication.h"
#include "probes/probes.h"

#include "jpatcherlib/view/editaids_support.h"
#include "jpatcherlib/view/keys_support.h"
#include "jpatcherlib/view/window_support.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include <cstdlib>
#include <string>

namespace {

using namespace kivtest;

object *open_patcher(const char *name, const char *boxes)
{
    return open_window_patcher(name, "80.0, 80.0, 420.0, 260.0", boxes);
}

std::string row(const std::string &line, size_t index)
{
    std::string rows = field(line, "rows");
    for (size_t i = 0; i < index && rows.find(',') != std::string::npos; i++)
        rows = rows.substr(rows.find(',') + 1);
    return rows.substr(0, rows.find(','));
}

TEST(EditAidsWindow, CompletionFollowsTheNewBoxArrowsChooseEscapeClosesReturnMakes)
{
    if (!with_display())
        return;
    kivapplication_init();
    define_new_box_keys();
    object *patcher = open_patcher("editaids_completion.kivpat", "");
    ASSERT_NE(patcher, nullptr);
    run_for(400);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);

    ASSERT_EQ(press_in(view, 'n', 'n', 60, 50), 1);
    for (char c : std::string("pri"))
        press_in(view, c, c);
    run_for(200);
    std::string shown = probe(view, "completion");
    ASSERT_EQ(field(shown, "popup"), "1") << shown;
    ASSERT_EQ(field(shown, "list"), "1") << shown;
    EXPECT_EQ(field(shown, "under"), "1") << shown;
    // The best name is filled in after the caret, its added part highlighted.
    const std::string best = row(shown, 0), second = row(shown, 1);
    ASSERT_EQ(best.rfind("pri", 0), 0u) << shown;
    EXPECT_EQ(field(shown, "text"), best) << shown;
    EXPECT_EQ(field(shown, "hl"), best.substr(3)) << shown;
    EXPECT_EQ(probe(view, ("picture " + shot("completion_popup.png")).c_str()), "written\n");

    if (!second.empty()) {
        press_in(view, kDown, 0);
        EXPECT_EQ(field(probe(view, "completion"), "text"), second);
    }
    press_in(view, kUp, 0);
    EXPECT_EQ(field(probe(view, "completion"), "text"), best);

    // Escape closes the list; the box is still being typed into.
    press_in(view, kEscape, 27);
    run_for(50);
    shown = probe(view, "completion");
    EXPECT_EQ(field(shown, "list"), "0") << shown;
    EXPECT_EQ(field(shown, "text"), best) << shown;
    // A click in the text brings the list back.
    t_rect r{};
    jbox_get_patching_rect(jpatcher_get_firstobject(patcher), &r);
    ASSERT_EQ(patcherview_mouseevent(view, "down", r.x + 6, r.y + r.height / 2, 0, 1), 0);
    ASSERT_EQ(patcherview_mouseevent(view, "up", r.x + 6, r.y + r.height / 2, 0, 1), 0);
    run_for(50);
    shown = probe(view, "completion");
    EXPECT_EQ(field(shown, "list"), "1") << shown;
    EXPECT_EQ(field(shown, "text"), best) << shown;

    press_in(view, kReturn, 13);
    run_for(150);
    EXPECT_EQ(probe(view, "completion"), "edit=0\n");
    object *made = jpatcher_get_firstobject(patcher);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(jbox_get_text(made)), best);
    object_method(patcher, gensym("wclose"));
    run_for(100);
}

// A view in a window pops its menus up for that window, not for itself.
TEST(EditAidsWindow, APopupMenuIsForTheViewsWindow)
{
    if (!with_display())
        return;
    kivapplication_init();
    object *patcher = open_patcher("editaids_popup.kivpat", "");
    ASSERT_NE(patcher, nullptr);
    run_for(200);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    object *wind = nullptr;
    object_method(view, gensym("getwind"), &wind);
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(wind, view);
    atom place;
    atom_setsym(&place, gensym("kt_windowpopup_item"));
    t_jmenu *menu =
        jmenu_new(gensym("kt_windowpopup"), gensym("Popup"), nullptr, nullptr, 0, 0, 1, &place);
    ASSERT_NE(menu, nullptr);
    object *seen = nullptr;
    long at[2] = {0, 0};
    EXPECT_EQ(patcherview_popupmenu_probe(view, menu, 300, 200, 3, nullptr, &seen, at), 3);
    EXPECT_EQ(seen, wind);
    EXPECT_EQ(at[0], 300);
    EXPECT_EQ(at[1], 200);
    object_method(patcher, gensym("wclose"));
    run_for(100);
}

TEST(EditAidsWindow, TheFindCommandShowsTheFramesFindBarAndEscapeClosesIt)
{
    if (!with_display())
        return;
    kivapplication_init();
    object *patcher =
        open_patcher("editaids_find.kivpat",
                     R"({"box": {"kivclass": "newobj", "id": "obj-1", "text": "print a",)"
                     R"( "patching_rect": [30.0, 30.0, 80.0, 22.0]}},)"
                     R"({"box": {"kivclass": "newobj", "id": "obj-2", "text": "print b",)"
                     R"( "patching_rect": [30.0, 100.0, 80.0, 22.0]}},)"
                     R"({"box": {"kivclass": "newobj", "id": "obj-3", "text": "+ 1",)"
                     R"( "patching_rect": [160.0, 30.0, 50.0, 22.0]}})");
    ASSERT_NE(patcher, nullptr);
    run_for(400);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    std::string bar = probe(view, "findbar");
    ASSERT_EQ(field(bar, "shown"), "0") << bar;
    const int contentTop = std::atoi(field(bar, "contenttop").c_str());

    t_jcommand *find = jcommand_lookup(gensym("find"));
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(jmenu_process(jcommand_getid(find), w), 0);
    run_for(400);
    bar = probe(view, "findbar");
    EXPECT_EQ(field(bar, "shown"), "1") << bar;
    EXPECT_EQ(field(bar, "focus"), "1") << bar;
    EXPECT_EQ(field(bar, "master"), "1") << bar;
    const int height = std::atoi(field(bar, "height").c_str());
    EXPECT_GT(height, 0) << bar;
    EXPECT_EQ(std::atoi(field(bar, "contenttop").c_str()), contentTop + height) << bar;

    // The view searches as the text changes and fills the bar's labels.
    object_method(view, gensym("setfindtext"), "print");
    object_method(view, gensym("findtextchanged"));
    run_for(200);
    bar = probe(view, "findbar");
    EXPECT_NE(bar.find("[2 "), std::string::npos) << bar;
    EXPECT_EQ(jwind_writeimage(w, shot("find_bar_frame.png").c_str()), 0);

    EXPECT_EQ(probe(view, "findescape"), "typed\n");
    run_for(400);
    bar = probe(view, "findbar");
    EXPECT_EQ(field(bar, "shown"), "0") << bar;
    EXPECT_EQ(field(bar, "focus"), "0") << bar;
    EXPECT_EQ(std::atoi(field(bar, "contenttop").c_str()), contentTop) << bar;
    object_method(patcher, gensym("wclose"));
    run_for(100);
}

}  // namespace
