// The MIDI Setup window's device viewer: a row per port, inputs first; the
// cells' texts, values and menus; choices written to the port records; the
// "kiv" receiver's and the MIDI system's openers; and on a display (the test
// runs itself again under Xvfb) one window however often it is asked for,
// reopened where it was closed. With KIV_SCREENSHOTS set, the window is
// written there as midisetup_window.png (committed beside this file).

#include "jpatcherlib/viewer_client.h"
#include "jpatcherlib/display_support.h"
#include "internals/midi_probe.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/atomtext.h"
#include "kiv/jdataview.h"
#include "kiv/jwind.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/kivapplication.h"
#include "kiv/sysmem.h"
#include "kiv/sysmidi.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

void port_message(const char *selector, const char *name)
{
    atom a[2];
    atom_setsym(a, gensym(name));
    atom_setsym(a + 1, gensym("loopback"));
    object_method_typed((object *)sysmidi_getinstance(), gensym(selector), 2, a, nullptr);
}

class MidiSetupWindow : public ::testing::Test, public ViewerClient
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        midi_clear_ports();
        port_message("createinport", "Keys");
        port_message("createoutport", "Synth");
        port_message("createoutport", "Drums");
        // The window's classes are made when it is first asked for.
        object_method_typed(gensym("kiv")->thing, gensym("midisetup"), 0, nullptr, nullptr);
        ASSERT_TRUE(make("deviceviewer"));
    }
    void TearDown() override { midi_clear_ports(); }
};

TEST_F(MidiSetupWindow, RowsCellsMenusAndChoices)
{
    ASSERT_EQ(jdataview_getnumrows(dv), 3);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"input", "Keys"}, {"output", "Synth"}, {"output", "Drums"}};
    for (long i = 0; i < 3; i++) {
        EXPECT_EQ(text("kind", row(i)), rows[(size_t)i].first);
        EXPECT_EQ(text("name", row(i)), rows[(size_t)i].second);
    }
    void *synth = row(1);
    t_sysmidiport *port = sysmidi_indextoport(0, 0);
    ASSERT_NE(port, nullptr);

    std::vector<std::string> letters = menu("abbrev", synth).items;
    ASSERT_EQ(letters.size(), 27u);
    EXPECT_EQ(letters.front(), "_");
    EXPECT_EQ(letters[2], "b");
    EXPECT_EQ(letters.back(), "z");
    std::vector<std::string> offsets = menu("offset", synth).items;
    ASSERT_EQ(offsets.size(), 20u);
    EXPECT_EQ(offsets[4], "64");
    EXPECT_EQ(offsets.back(), "304");

    choose("abbrev_setvalue", synth, 2);
    EXPECT_EQ(port->abbrev, 2);
    EXPECT_EQ(text("abbrev", synth), "b");
    choose("offset_setvalue", synth, 4);
    EXPECT_EQ(port->offset, 64);
    EXPECT_EQ(text("offset", synth), "64");
    choose("enable_setvalue", synth, 0);
    EXPECT_EQ(value("enable", synth), 0);
    choose("enable_setvalue", synth, 1);
    EXPECT_EQ(value("enable", synth), 1);

    // The choices are the port's own settings, which the MIDI settings file
    // keeps.
    sysmidi_saveprefs();
    short prefs = 0;
    preferences_path("", 1, &prefs);
    char folder[4096] = "";
    path_tonativefolder(prefs, folder, sizeof folder);
    std::string saved = read_text(std::string(folder) + "/midi@loopback.txt");
    EXPECT_NE(saved.find("#SM portabbrev outnum Synth 2;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("#SM portoffset outnum Synth 64;"), std::string::npos) << saved;

    // An offset set by a message shows its exact number; the menu ticks the
    // item of offset / 16.
    port->offset = 20;
    EXPECT_EQ(text("offset", synth), "20");
    EXPECT_EQ(value("offset", synth), 1);
    EXPECT_EQ(menu("offset", synth).current, 1);
    port->abbrev = 0;
    EXPECT_EQ(text("abbrev", synth), "-");
}

TEST_F(MidiSetupWindow, OpensOnceOnADisplayAndReopensWhereItWasClosed)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::ConsoleCapture console;
    // SetUp opened the window already; asking again brings up the same one.
    sysmidi_setup();
    object_method_typed((object *)sysmidi_getinstance(), gensym("open"), 0, nullptr, nullptr);
    kivtest::run_for(600);
    ASSERT_EQ(jwind_getcount(), 1);
    t_jwind *w = jwind_getat(0);
    object *owner = (object *)object_method(w, gensym("getowner"));
    ASSERT_NE(owner, nullptr);
    EXPECT_STREQ(object_attr_getsym(owner, gensym("title"))->name, "MIDI Setup");
    kivtest::TempTree dir;
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    std::string out =
        (keep ? std::filesystem::path(keep) : dir.dir("shots")) / "midisetup_window.png";
    EXPECT_EQ(jwind_writeimage(w, out.c_str()), 0);
    EXPECT_GT(std::filesystem::file_size(out), 3000u);

    double moved[4] = {120, 140, 420, 300};
    object_attr_setdouble_array(w, gensym("rect"), 4, moved);
    kivtest::run_for(200);
    double before[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(w, gensym("rect"), 4, before);
    object_method(owner, gensym("close"));
    kivtest::run_for(200);
    EXPECT_EQ(jwind_getcount(), 0);
    sysmidi_setup();
    kivtest::run_for(400);
    ASSERT_EQ(jwind_getcount(), 1);
    double after[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(jwind_getat(0), gensym("rect"), 4, after);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(after[i], before[i], 2) << "edge " << i;
    EXPECT_FALSE(console.contains("not available"));
    owner = (object *)object_method(jwind_getat(0), gensym("getowner"));
    object_method(owner, gensym("close"));
    kivtest::run_for(100);
}

}  // namespace
