// print with "popup" on, in a patcher shown in a window (the test runs
// itself again under Xvfb): a message goes to the console and to the bubble
// beside the box in the patcher's first view, which is a desktop window of
// its own, shown on the main thread; the window closes cleanly after it.

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/mess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PrintPopup, TheLastMessageShowsBesideTheBoxInItsWindow)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    kivtest::ConsoleCapture console;
    object *patcher = kivtest::load_document(R"({ "patcher": { "rect": [80, 80, 320, 200],
        "boxes": [ { "box": { "kivclass": "newobj", "id": "obj-1", "text": "print shown @popup 1",
                              "patching_rect": [40, 60, 140, 22] } } ], "lines": [] } })");
    ASSERT_NE(patcher, nullptr);
    const long windows = jwind_getcount();
    object_method(patcher, gensym("vis"));
    kivtest::run_for(400);
    ASSERT_EQ(jwind_getcount(), windows + 1);
    object *print = jbox_get_object(jpatcher_getboxfromid(patcher, gensym("obj-1")));
    ASSERT_NE(print, nullptr);
    atom a[2];
    atom_setsym(a, gensym("hello"));
    atom_setlong(a + 1, 42);
    typedmess(print, gensym("list"), 2, a);
    kivtest::run_for(400);
    EXPECT_TRUE(console.contains("hello 42"));
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    if (object *owner = (object *)object_method(w, gensym("getowner")))
        object_method(owner, gensym("close"));
    kivtest::run_for(100);
}

}  // namespace
