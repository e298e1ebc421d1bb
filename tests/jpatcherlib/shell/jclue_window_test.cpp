// The clue window on a display (the test runs itself again under Xvfb):
// the mouse moved over a cell of the File Preferences table writes that
// column's clue, the "showclue" message shows it in the floating window
// (written as jclue_window.png beside this file with KIV_SCREENSHOTS set),
// and closing the window by hand turns "Clue Window at Startup" off.

#include "jpatcherlib/clue/clue_support.h"
#include "../../../jpatcherlib/dataview/jdataview_internal.h"
#include "jpatcherlib/display_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/attribute_access.h"
#include "kiv/jclue.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "probes/probes.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

object *owner_of(t_jwind *w)
{
    return w ? (object *)object_method(w, gensym("getowner")) : nullptr;
}

// The window whose patcher has that title, or null.
t_jwind *window_titled(const char *title)
{
    for (long i = 0; i < jwind_getcount(); i++) {
        object *owner = owner_of(jwind_getat(i));
        symbol *t = owner ? object_attr_getsym(owner, gensym("title")) : nullptr;
        if (t && std::string(t->name) == title)
            return jwind_getat(i);
    }
    return nullptr;
}

TEST(ClueWindow, AHoveredCellsClueShowsInTheWindow)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::ConsoleCapture console;
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    jclue_writetext(0, "", "");
    object_method_typed(kiv, gensym("filepreferences"), 0, nullptr, nullptr);
    kivtest::run_for(600);
    t_jwind *prefs = window_titled("File Preferences");
    ASSERT_NE(prefs, nullptr);
    object *patcher = (object *)object_attr_getobj(owner_of(prefs), gensym("patcher"));
    object *view = jpatcher_get_firstview(patcher);
    object *table = jpatcher_get_firstobject(patcher);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(table, nullptr);
    // Over the first row's "Path" cell (after the 35-wide "#" and the
    // 120-wide "Name" columns, below the header).
    auto *dv = (t_jdataview *)object_attr_getobj(table, gensym("dv"));
    ASSERT_NE(dv, nullptr);
    jcolumn_setinfobutton(jdataview_getnamedcolumn(dv, gensym("path")), 1);
    const double y = jdataview_getcolumnheaderheight(dv) + 8;
    ASSERT_EQ(jdataview_mousemoveprobe(dv, 35 + 120 + 60, y), 0);
    ASSERT_EQ(jdataview_mousemoveprobe(dv, 35 + 120 + 64, y + 1), 0);
    kivtest::run_for(100);
    char *headline = nullptr, *text = nullptr;
    jclue_getmessage("filepreferenceswindow", "path", &headline, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(kivtest::last_clue(), (kivtest::LastClue{headline, text, 0}));
    // The cell's information button stands over it and shows the same text
    // in a bubble while the mouse is over the button.
    char probe[512] = "";
    kivtest::run_for(300);
    jdataview_infobuttonprobe(dv, 0, probe, sizeof probe);
    EXPECT_EQ(std::string(probe).rfind("shown ", 0), 0u) << probe;
    jdataview_infobuttonprobe(dv, 1, probe, sizeof probe);
    kivtest::run_for(100);
    jdataview_infobuttonprobe(dv, 0, probe, sizeof probe);
    EXPECT_NE(std::string(probe).find(std::string("bubble \"") + text + "\""), std::string::npos)
        << probe;

    typedmess(kiv, gensym("showclue"), 0, nullptr);
    kivtest::run_for(600);
    t_jwind *clue = window_titled("Clue");
    ASSERT_NE(clue, nullptr);
    object *clueobject = jclue_getinstance();
    EXPECT_STREQ(object_attr_getsym(clueobject, gensym("headline"))->name, headline);
    EXPECT_STREQ(object_attr_getsym(clueobject, gensym("text"))->name, text);
    EXPECT_EQ(preferences_getchar("cluewindow_startup"), 1);
    // The user's own text stands on another background; a named clue is
    // the system's again.
    object *cluepatcher = (object *)object_attr_getobj(owner_of(clue), gensym("patcher"));
    auto background_blue = [cluepatcher] {
        t_jrgba c{};
        jpatcher_get_bgcolor(cluepatcher, &c);
        return c.blue;
    };
    EXPECT_NEAR(background_blue(), 0.807843, 1e-4) << "the system's background";
    jclue_writetext(1, "Mine", "typed by the user");
    EXPECT_NEAR(background_blue(), 0.654902, 1e-4) << "the user's background";
    jclue_writemessage("filepreferenceswindow", "path");
    EXPECT_NEAR(background_blue(), 0.807843, 1e-4);
    kivtest::TempTree dir;
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    std::string out = (keep ? std::filesystem::path(keep) : dir.dir("shots")) / "jclue_window.png";
    EXPECT_EQ(jwind_writeimage(clue, out.c_str()), 0);
    EXPECT_GT(std::filesystem::file_size(out), 1000u);

    // Closed by hand, it stays closed at the next start; shown again, the
    // same window comes back.
    EXPECT_EQ(jwind_close(clue), 0);
    kivtest::run_for(300);
    EXPECT_EQ(preferences_getchar("cluewindow_startup"), 0);
    jclue_show();
    kivtest::run_for(300);
    EXPECT_EQ(jclue_getinstance(), clueobject);
    EXPECT_EQ(preferences_getchar("cluewindow_startup"), 1);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});

    if (t_jwind *again = window_titled("Clue"))
        jwind_close(again);
    object_method(owner_of(prefs), gensym("close"));
    kivtest::run_for(200);
    preferences_setchar("cluewindow_startup", 0);
}

}  // namespace
