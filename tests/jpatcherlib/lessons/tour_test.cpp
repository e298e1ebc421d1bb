// Guided tours over a two-stop tour file (the tests run themselves again
// under Xvfb): the tour window opens at the first stop, the stops' buttons
// step forward and back ("prev" on the first and "next" on the last do
// nothing), an unknown stop is an error that keeps the current one, and
// closing the window frees the tour. With KIV_SCREENSHOTS set, the window's picture is written
// there as tour.png (committed beside this file). The reading of tour files
// is tested without a window.

#include "jpatcherlib/lessons/history_support.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A stop: a grey patcher with a "next" and a "prev" button and a mask over
// its middle.
std::string stop(const char *label)
{
    return std::string(R"({"patcher": {"rect": [0.0, 0.0, 300.0, 200.0],
      "locked_bgcolor": [0.2, 0.4, 0.6, 1.0], "boxes": [
      {"box": {"kivclass": "comment", "id": "obj-1", "patching_rect": [20.0, 20.0, 200.0, 20.0],
               "text": ")") +
           label + R"("}},
      {"box": {"kivclass": "tourbutton", "id": "next", "identifier": "next",
               "patching_rect": [200.0, 150.0, 60.0, 30.0]}},
      {"box": {"kivclass": "tourbutton", "id": "prev", "identifier": "prev",
               "patching_rect": [20.0, 150.0, 60.0, 30.0]}},
      {"box": {"kivclass": "tourmask", "id": "mask", "patching_rect": [100.0, 60.0, 100.0, 60.0]}}],
      "lines": []}})";
}

class Tour : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = kivtest::make_temp_folder("tour");
        std::ofstream(folder / "one.kivpat") << stop("Stop one");
        std::ofstream(folder / "two.kivpat") << stop("Stop two");
        std::ofstream(folder / "two.kivtour") << R"({"title": "Two stops", "size": [500, 400],
          "overlaycolor": [0.0, 0.0, 0.0, 0.6],
          "stops": [{"id": "first", "patcher": "one.kivpat"},
                    {"id": "second", "patcher": "two.kivpat", "opaque": 1,
                     "lockedit": 1}]})";
        ASSERT_EQ(path_fromnativefolder(folder.c_str(), &path), 0);
        path_addsearchpath(path, 0);
    }
    void TearDown() override { fs::remove_all(folder); }

    struct State {
        long current = -2;
        object *window = nullptr, *stoppatcher = nullptr, *stopview = nullptr;
    };
    State state()
    {
        State s;
        object_method(tour, S("getstate"), &s.current, &s.window, &s.stoppatcher, &s.stopview);
        return s;
    }
    std::string stop_text()
    {
        object *p = state().stoppatcher;
        object *box = p ? jpatcher_getboxfromid(p, S("obj-1")) : nullptr;
        const char *t = box ? jbox_get_text(box) : nullptr;
        return t ? t : "";
    }
    // Presses and releases a button of the current stop.
    void press(const char *id)
    {
        using MouseFn = void (*)(object *, object *, t_pt, long);
        object *box = jpatcher_getboxfromid(state().stoppatcher, S(id));
        ASSERT_NE(box, nullptr) << id;
        object *o = jbox_get_object(box);
        for (const char *what : {"mousedown", "mouseup"})
            if (method m = object_getmethod(o, S(what)))
                reinterpret_cast<MouseFn>(reinterpret_cast<void (*)()>(m))(o, state().stopview,
                                                                           {5, 5}, 0);
        kivtest::run_for(900);
    }

    fs::path folder;
    short path = 0;
    object *tour = nullptr;
};

}  // namespace

// A file that is missing or gives no stops makes a tour that does nothing;
// so does one whose stops entries are not dictionaries (a nested list is read
// as a list, never as a stop).
TEST_F(Tour, ATourWithoutStopsOpensNothing)
{
    std::ofstream(folder / "empty.kivtour") << R"({"title": "Nothing", "stops": []})";
    std::ofstream(folder / "notstops.kivtour")
        << R"({"title": "Not stops", "stops": [[{"id": "first", "patcher": "one.kivpat"}],
          [1, 2], 7, "one.kivpat"]})";
    for (const char *name : {"missing.kivtour", "empty.kivtour", "notstops.kivtour"}) {
        SCOPED_TRACE(name);
        atom a;
        atom_setsym(&a, S(name));
        tour = (object *)object_new_typed(_sym_box, S("tourguide"), 1, &a);
        ASSERT_NE(tour, nullptr);
        object_method(tour, _sym_bang);
        EXPECT_EQ(state().window, nullptr);
        EXPECT_EQ(state().current, -1);
        object_free(tour);
    }
    // Through the kiv receiver, as a user's message sends it: nothing opens
    // and nothing is left behind (ASan would see the tour).
    object *kiv = S("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    atom a;
    atom_setsym(&a, S("missing.kivtour"));
    object_method_typed(kiv, S("showtour"), 1, &a, nullptr);
}

TEST_F(Tour, TwoStopsStepForwardAndBack)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    atom a;
    atom_setsym(&a, S("two.kivtour"));
    tour = (object *)object_new_typed(_sym_box, S("tourguide"), 1, &a);
    ASSERT_NE(tour, nullptr);
    object_method(tour, _sym_bang);
    kivtest::run_for(900);
    State s = state();
    ASSERT_NE(s.window, nullptr);
    EXPECT_EQ(s.current, 0);
    EXPECT_EQ(stop_text(), "Stop one");
    EXPECT_EQ(object_attr_getsym(s.window, S("title")), S("Two stops"));
    EXPECT_EQ(patcherview_get_locked(s.stopview), 1) << "its buttons take clicks";

    t_jwind *front = jwind_gettopwindow();
    ASSERT_NE(front, nullptr);
    const std::string file = kivtest::shot("tour.png");
    EXPECT_EQ(jwind_writeimage(front, file.c_str()), 0);

    const struct {
        const char *button;
        long current;
        const char *text;
    } steps[] = {
        {"prev", 0, "Stop one"},                           // nothing before the first
        {"next", 1, "Stop two"}, {"next", 1, "Stop two"},  // nothing after the last
        {"prev", 0, "Stop one"}, {"next", 1, "Stop two"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.button);
        press(step.button);
        EXPECT_EQ(state().current, step.current);
        EXPECT_EQ(stop_text(), step.text);
        // The second stop asks for its lock-edit flag; the locked window
        // keeps its own.
        EXPECT_EQ(jpatcher_get_noedit(state().stoppatcher), step.current == 1 ? 1 : 0);
        EXPECT_EQ(jpatcher_get_noedit(state().window), 1);
    }

    kivtest::ConsoleCapture console;
    object_notify(jbox_get_object(jpatcher_getboxfromid(state().stoppatcher, S("next"))),
                  S("tour_mouseup"), S("nowhere"));
    kivtest::run_for(300);
    EXPECT_EQ(state().current, 1);
    bool said = false;
    for (const std::string &t : console.texts(CONSOLE_ERROR))
        said |= t.find("no tour stop nowhere") != std::string::npos;
    EXPECT_TRUE(said) << ::testing::PrintToString(console.texts());

    // Closing the window ends the tour; ASan sees that nothing is left.
    object_method(state().window, S("wclose"));
    kivtest::run_for(600);
}
