// The palette boxes in a real, locked patcher window (the tests run
// themselves again under Xvfb): the pointer over the rectangle bar hovers
// and a click flips a rectangle; the click screen hands a click to its
// listener; a click on the play circle's button changes only what the
// button shows. With KIV_SCREENSHOTS set, the window's
// picture is written there as paletteboxes.png (committed beside this file).

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/console.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"

#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 360.0, 220.0],
  "boxes": [
    {"box": {"kivclass": "stripey", "patching_rect": [10.0, 10.0, 300.0, 150.0], "id": "obj-1",
             "bgcolor": [0.9, 0.9, 0.88, 1.0], "color": [0.82, 0.82, 0.8, 1.0],
             "hilitecolor": [0.2, 0.45, 0.9, 1.0], "hiliterect": [20.0, 60.0, 120.0, 70.0]}},
    {"box": {"kivclass": "rectbar", "patching_rect": [30.0, 30.0, 200.0, 16.0], "id": "obj-2",
             "bgcolor": [0.25, 0.25, 0.25, 1.0], "color": [0.95, 0.6, 0.1, 1.0],
             "playbutton": 1, "showcaption": 0}},
    {"box": {"kivclass": "playcircle", "patching_rect": [200.0, 80.0, 40.0, 40.0], "id": "obj-3"}},
    {"box": {"kivclass": "clickscreen", "patching_rect": [40.0, 80.0, 90.0, 40.0], "id": "obj-4"}}
  ], "lines": []}})";

object *box_of(object *patcher, const char *classname)
{
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == S(classname))
            return jbox_get_object(b);
    return nullptr;
}

void send(object *box, const char *message, const char *args)
{
    long argc = 0;
    atom *argv = nullptr;
    atom_setparse(&argc, &argv, args);
    object_method_typed(box, S(message), argc, argv, nullptr);
    sysmem_freeptr(argv);
}

struct Heard {
    object ob;
};
std::vector<std::string> g_heard;

long heard_notify(Heard *, symbol *, symbol *msg, void *, void *)
{
    if (msg != S("attr_modified"))
        g_heard.push_back(msg->name);
    return 0;
}

// Hears a click screen's press and release, with the box point.
void heard_click(Heard *, object *, object *, long, double x, double y)
{
    g_heard.push_back("down " + std::to_string((int)x) + " " + std::to_string((int)y));
}
void heard_release(Heard *, object *, object *, long, double x, double y)
{
    g_heard.push_back("up " + std::to_string((int)x) + " " + std::to_string((int)y));
}

object *new_heard()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("paletteboxwindow.heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(heard_notify)),
                        "notify", ATOM_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(heard_click)),
                        "clickscreen_mousedown", ATOM_CANT, 0);
        class_addmethod(k,
                        reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(heard_release)),
                        "clickscreen_mouseup", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

t_jrgba pixel_at(object *view, double x, double y)
{
    return kivtest::pixel_at(view, {0, 0, 340, 180}, x, y);
}

TEST(PaletteBoxesWindow, ClicksReachTheBarTheScreensListenerAndThePlayButton)
{
    if (!kivtest::with_display())
        return;
    kivtest::ConsoleCapture console;
    kivtest::LockedWindow window(kPatch);
    object *view = window.view;
    ASSERT_NE(view, nullptr);
    object *bar = box_of(window.patcher, "rectbar");
    object *circle = box_of(window.patcher, "playcircle");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(circle, nullptr);
    send(bar, "addrect", "a 10 60 1");
    send(bar, "addrect", "b 70 120");
    send(bar, "addrect", "c 130 190 1");
    object *heard = new_heard();
    object_attach_byptr_register(heard, bar, S("nobox"));

    // The bar lies at canvas (30, 30); rectangle b from x 100 to 150.
    patcherview_mouseevent(view, "move", 120, 32, 0, 0);
    kivtest::run_for(100);
    EXPECT_EQ(object_attr_getlong(bar, S("mouseover")), 1);
    const t_jrgba grown = pixel_at(view, 110, 44);
    EXPECT_NEAR(grown.red, 0.4, 0.05) << "the hovered rectangle over the full height, brightened";
    window.click(120, 32);
    kivtest::run_for(100);
    long state = -1;
    object_method(bar, S("getvalue"), S("b"), &state);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"rectbar_track", "rectbar_click", "rectbar_modified"}));

    // The click screen at canvas (40, 80) hands the click on to its
    // listener in box coordinates.
    object *screen = box_of(window.patcher, "clickscreen");
    ASSERT_NE(screen, nullptr);
    object_attr_setobj(screen, S("listener"), heard);
    g_heard.clear();
    window.click(60, 110);
    kivtest::run_for(100);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"down 20 30", "up 20 30"}));
    object_attr_setobj(screen, S("listener"), nullptr);

    // The play button at canvas (200, 80), 40 by 40: a click shows the
    // pause bars, and no clock runs, so the ring stays whole (progress 0).
    window.click(220, 100);
    kivtest::run_for(400);
    const t_jrgba left = pixel_at(view, 202, 100), gap = pixel_at(view, 220, 100);
    EXPECT_LT(left.red, 0.5) << "the ring's left side still shows no progress";
    EXPECT_GT(gap.red, 0.5) << "between the pause bars";

    const std::string file = kivtest::shot("paletteboxes.png");
    t_rect area = {0, 0, 340, 180};
    t_jsurface *shown = patcherview_probe_image(view, &area);
    ASSERT_NE(shown, nullptr);
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    if (path_frompotentialpathname(file.c_str(), &folder, name) == 0) {
        EXPECT_EQ(jgraphics_image_surface_writepng(shown, name, folder, 72), 0);
    }
    jgraphics_surface_destroy(shown);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    object_detach_byptr(heard, bar);
    object_free(heard);
    window.close();
}

}  // namespace
