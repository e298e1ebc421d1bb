// Ctrl+Shift+S typed into a patcher's window (the test runs itself again
// under Xvfb) reaches the window's shortcut and shows the Save As panel;
// Escape there cancels it, and the patcher stays without a file. With
// KIV_SCREENSHOTS set, the panel is written there as saveas_panel.png.

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/clock.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "probes/probes.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PanelScript {
    long shown = -1;     // what pressing Escape in the modal window answered
    long pictured = -1;  // what writing its picture answered
};

void escape_the_panel(PanelScript *s)
{
    s->pictured = jwind_modal_writeimage(kivtest::shot("saveas_panel.png").c_str());
    s->shown = jwind_modal_keypress("escape", 0);
}

TEST(SaveAsKey, CtrlShiftSShowsTheSaveAsPanelAndEscapeCancelsIt)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *patcher = kivtest::load_document(
        R"({"patcher": {"rect": [80.0, 80.0, 420.0, 300.0], "locked": 0, "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "print a",
            "patching_rect": [30.0, 40.0, 80.0, 22.0]}}]}})");
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    kivtest::run_for(400);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);

    PanelScript script;
    t_clock *c = clock_new(&script, kivtest::as_method(escape_the_panel));
    clock_fdelay(c, 500);
    // 'S' with the Command key (Ctrl) and Shift.
    double key[3] = {'S', 1 | 2, 0};
    EXPECT_EQ(patcherview_keys_probe(view, "windowpress", key, 3), 1);
    kivtest::run_for(100);
    object_free(c);

    EXPECT_EQ(script.shown, 0) << "no modal panel was up";
    EXPECT_EQ(script.pictured, 0);
    symbol *file = jpatcher_get_filename(patcher);
    EXPECT_TRUE(!file || !*file->name) << "cancelled: " << file->name;
    EXPECT_EQ(jwind_modal_keypress("escape", 0), -1) << "the panel is gone";

    object_method(patcher, gensym("wclose"));
    kivtest::run_for(100);
    kivapplication_free();
}

}  // namespace
