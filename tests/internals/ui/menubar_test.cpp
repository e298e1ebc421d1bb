// The menubar box: its script (item text encoding, the script errors),
// saving it back in the older text form, choosing items through the
// receiver bound to "menubar", showing once, a picture of the shown bar, and
// editing the script in the modal editor.

#include "internals/ctl_harness.h"
#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "kiv/binbuf.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

std::string script_text(object *x)
{
    t_binbuf *b = (t_binbuf *)binbuf_new();
    object_method(x, gensym("save"), b);
    t_handle h = sysmem_newhandle(1);
    long n = 0;
    binbuf_totext(b, h, &n);
    std::string s(*h, (size_t)n);
    sysmem_freehandle(h);
    object_free(b);
    return s;
}

void load_script(object *x)
{
    send(x, "about My Patch");
    send(x, "file 3 (Print/P");
    send(x, "file 4 Export");
    send(x, "saveas 5");
    send(x, "menutitle 5 Tools");
    send(x, "item 5 1 Tune/T");
    send(x, "item 5 2 Reset");
    send(x, "end");
}

TEST(Menubar, OutletsPerMenu)
{
    Box small("menubar", "3"), big("menubar", "100");
    EXPECT_EQ(outlet_count(small.x), 4);
    EXPECT_EQ(outlet_count(big.x), 64);
}

TEST(Menubar, ScriptIsSavedBackWithTheSameText)
{
    Box b("menubar", "5");
    load_script(b.x);
    std::string text = script_text(b.x);
    for (const char *line :
         {"#N menubar 5 0;", "#X about My Patch;", "#X saveas 5;", "#X closeitem;",
          "#X file 3 (Print/P;", "#X file 4 Export;", "#X menutitle 5 Tools;",
          "#X item 5 1 Tune/T;", "#X item 5 2 Reset;", "#X end;"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(Menubar, ScriptErrors)
{
    Box b("menubar", "6");
    kivtest::ConsoleCapture console;
    send(b.x, "file 1 Early");
    send(b.x, "about x");
    send(b.x, "menutitle 4 Bad");
    send(b.x, "menutitle 7 Bad");
    send(b.x, "item 5 1 Orphan");
    send(b.x, "item 9 1 Far");
    send(b.x, "file Nope");
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              (std::vector<std::string>{
                  "file: not reading a script", "menutitle: index must be >= 5 (was 4)",
                  "menutitle: index must be <= 6 (was 7)",
                  "item: menu 5 not initialized with menutitle message",
                  "item: 9 illegal as item number", "file: bad or missing arguments"}));
}

TEST(Menubar, ChosenItemsLeaveByTheirMenusOutlet)
{
    Box b("menubar", "5");
    load_script(b.x);
    Capture cap;
    for (long n = 0; n < outlet_count(b.x); n++)
        cap.watch(b.x, n, std::to_string(n));
    send(b.x, "1");  // on the main thread the deferred show runs at once
    object *receiver = gensym("menubar")->thing;
    ASSERT_NE(receiver, nullptr);
    atom a;
    atom_setlong(&a, 4 * 1000 + 2);  // the second item of menu record 4 ("Tools")
    typedmess(receiver, gensym("itemchosen"), 1, &a);
    atom_setlong(&a, 0);
    typedmess(receiver, gensym("customabout"), 1, &a);
    typedmess(receiver, gensym("customsave"), 1, &a);
    typedmess(receiver, gensym("customsaveas"), 1, &a);
    atom_setlong(&a, 2);
    typedmess(receiver, gensym("windowmenuindex"), 1, &a);
    send(b.x, "0");
    typedmess(receiver, gensym("customabout"), 1, &a);  // hidden: nothing
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"4: int 2", "0: int 1", "1: int 4", "1: int 5",
                                                    "3: int 2"}));
}

TEST(Menubar, ShownBarPicture)
{
    Box b("menubar", "5");
    load_script(b.x);
    send(b.x, "1");
    send(b.x, "1");  // showing twice builds once
    const char *out_dir = getenv("KIV_SCREENSHOT_DIR");
    std::filesystem::path dir = out_dir ? out_dir : std::filesystem::temp_directory_path();
    std::filesystem::path png = dir / "menubar.png";
    long r = (long)(intptr_t)object_method(b.x, gensym("snapshot"), png.c_str(), (void *)400,
                                           (void *)24);
    EXPECT_EQ(r, 0);
    EXPECT_GT(std::filesystem::file_size(png), 100u);
    send(b.x, "0");
}

}  // namespace

namespace {

// Keys typed into the modal script editor once it is up.
struct EditorKeys {
    std::vector<std::pair<std::string, long>> keys;  // key, with Command
    const char *picture;                             // taken before the keys, or null
};

void type_keys(EditorKeys *k)
{
    if (k->picture)
        if (const char *keep = std::getenv("KIV_SCREENSHOTS"))
            jwind_modal_writeimage((std::string(keep) + "/" + k->picture).c_str());
    for (const auto &[key, command] : k->keys)
        EXPECT_EQ(jwind_modal_keypress(key.c_str(), command), 0) << key;
}

// A double-click offers the script (without its "#N" line) in the modal
// editor beside the box; cancelled, nothing changes (the test runs itself
// again under Xvfb; with KIV_SCREENSHOTS set the editor is written there as
// menubar_editor.png, committed beside this file).
TEST(Menubar, DoubleClickOffersTheScriptInTheModalEditor)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *patcher = kivtest::load_document(R"({ "patcher": { "rect": [60, 60, 360, 240],
        "boxes": [ { "box": { "kivclass": "newobj", "id": "obj-1", "text": "menubar 5",
                              "patching_rect": [30, 40, 90, 22] } } ], "lines": [] } })");
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    kivtest::run_for(300);
    object *x = jbox_get_object(jpatcher_getboxfromid(patcher, gensym("obj-1")));
    ASSERT_NE(x, nullptr);
    load_script(x);
    const std::string before = script_text(x);
    EditorKeys cancel{{{"escape", 0}}, "menubar_editor.png"};
    t_clock *clock = clock_new(&cancel, kivtest::as_method(type_keys));
    clock_fdelay(clock, 150);
    object_method(x, gensym("dblclick"));
    object_free(clock);
    EXPECT_EQ(script_text(x), before) << "a cancelled edit changes nothing";

    object_method(patcher, gensym("wclose"));
    kivtest::run_for(100);
}

}  // namespace
