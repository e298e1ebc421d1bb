// A patch built from the keyboard in a real window (the test runs itself
// again under Xvfb): "n" puts an object box under the pointer, typing "+ 5"
// and Return makes the object, the same for "print sum"; once the two are
// connected and the view locked, a number sent in prints its sum, and undo
// takes every step back to the empty patcher. With KIV_SCREENSHOTS set, the
// window is written there while typing, unlocked and locked.

#include "kiv/console.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/method.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/mess.h"
#include "kiv/path.h"
#include "support/console_capture.h"

#include "jpatcherlib/view/keys_support.h"
#include "jpatcherlib/view/window_support.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kivtest;

object *open_patcher(const char *boxes = "")
{
    return open_window_patcher("keys_window_patcher.kivpat", "80.0, 80.0, 360.0, 220.0", boxes);
}

// A new object box under the pointer, typed and entered; the box made.
object *type_box(object *view, double x, double y, const std::string &text, t_jwind *w = nullptr,
                 const char *picture = nullptr)
{
    if (press_in(view, 'n', 'n', x, y) != 1)
        return nullptr;
    for (char c : text)
        press_in(view, c, c);
    run_for(150);
    if (w && picture) {
        EXPECT_EQ(jwind_writeimage(w, shot(picture).c_str()), 0);
    }
    press_in(view, kReturn, 13);
    run_for(150);
    long n = 0;
    atom *v = nullptr;
    object *made = nullptr;
    if (object_attr_getvalueof(view, gensym("selectedboxes"), &n, &v) == 0 && n == 1)
        made = (object *)atom_getobj(v);
    sysmem_freeptr(v);
    return made;
}

long boxes_in(object *patcher)
{
    long n = 0;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        n++;
    return n;
}

TEST(KeysWindow, APatchTypedFromTheKeyboardRunsAndUndoesStepByStep)
{
    if (!with_display())
        return;
    kivapplication_init();
    define_new_box_keys();
    object *patcher = open_patcher();
    ASSERT_NE(patcher, nullptr);
    run_for(400);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    ASSERT_GE(jwind_getcount(), 1);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    ASSERT_EQ(patcherview_get_locked(view), 0);
    object *controller = jpatcher_get_controller(patcher);

    object *plus = type_box(view, 40, 40, "+ 5", w, "keys_typing.png");
    ASSERT_NE(plus, nullptr);
    EXPECT_STREQ(jbox_get_text(plus), "+ 5");
    object *print = type_box(view, 40, 120, "print sum");
    ASSERT_NE(print, nullptr);
    EXPECT_STREQ(jbox_get_text(print), "print sum");
    ASSERT_EQ(jpatchercontroller_connectobjects(controller, plus, 0, print, 0, "connect"), 0);
    run_for(150);
    EXPECT_EQ(jwind_writeimage(w, shot("keys_patch_unlocked.png").c_str()), 0);

    object_method(view, gensym("lock"));
    run_for(150);
    EXPECT_EQ(jwind_writeimage(w, shot("keys_patch_locked.png").c_str()), 0);
    {
        ConsoleCapture console;
        atom seven;
        atom_setlong(&seven, 7);
        typedmess(jbox_get_object(plus), gensym("int"), 1, &seven);
        // The console shows "sum: 12": the print's name beside the value.
        bool seen = false;
        for (const ConsoleLine &line : console.lines())
            seen = seen || (line.source == "sum" && line.text == "12");
        EXPECT_TRUE(seen);
    }
    object_method(view, gensym("lock"));

    // Two boxes made, two typed, one cord: five steps, undone one by one.
    ASSERT_EQ(jpatchercontroller_getundosize(controller), 5);
    const long boxesAfter[] = {2, 2, 1, 1, 0};
    for (long expected : boxesAfter) {
        jpatchercontroller_undo(controller);
        run_for(50);
        EXPECT_EQ(boxes_in(patcher), expected);
    }
    EXPECT_EQ(jpatcher_get_firstline(patcher), nullptr);
    EXPECT_EQ(jpatchercontroller_canundo(controller), 0);
    object_method(patcher, gensym("wclose"));
    run_for(100);
}

// The Edit menu's items reach the view through their ids: Copy and Paste
// put a copy beside the selected box, Clear removes the selection.
TEST(KeysWindow, EditMenuItemsRunTheViewsCommandsByTheirIds)
{
    if (!with_display())
        return;
    kivapplication_init();
    object *patcher =
        open_patcher(R"({"box": {"kivclass": "newobj", "id": "obj-1", "text": "print a",)"
                     R"( "patching_rect": [30.0, 30.0, 80.0, 22.0]}})");
    ASSERT_NE(patcher, nullptr);
    run_for(300);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    std::vector<long> ids;
    for (const char *name : {"cut", "copy", "paste", "clear"}) {
        t_jcommand *command = jcommand_lookup(gensym(name));
        ASSERT_NE(command, nullptr) << name;
        ids.push_back(jcommand_getid(command));
        EXPECT_GT(ids.back(), 0) << name;
    }
    std::vector<long> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

    atom a;
    atom_setobj(&a, jpatcher_getboxfromid(patcher, gensym("obj-1")));
    object_attr_setvalueof(view, gensym("selectedboxes"), 1, &a);
    EXPECT_EQ(jmenu_process(ids[1], w), 0);
    EXPECT_EQ(jmenu_process(ids[2], w), 0);
    run_for(100);
    EXPECT_EQ(boxes_in(patcher), 2);
    // The pasted box is the selection now; Clear takes it away again.
    EXPECT_EQ(jmenu_process(ids[3], w), 0);
    EXPECT_EQ(boxes_in(patcher), 1);
    EXPECT_NE(jpatcher_getboxfromid(patcher, gensym("obj-1")), nullptr);
    object_method(patcher, gensym("wclose"));
    run_for(100);
}

}  // namespace
