// Obtrusive errors in a real window (the test runs itself again under
// Xvfb): an error of a sub-patcher that has no window of its own shows in
// the message bar of its parent's window, once however often it is posted,
// and the bar's clear button dismisses it, telling its owner; the kernel's
// object_error_obtrusive lands there too. With
// KIV_SCREENSHOTS set, the window is written there as
// obtrusive_error_bar.png.

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/console.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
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

std::string bar(object *view, const char *what = "shown")
{
    char out[64] = "";
    return patcherview_messagebarprobe(view, what, out, sizeof out) >= 0 ? out : "no frame";
}

const char *kDoc =
    R"({"patcher": {"rect": [60.0, 60.0, 460.0, 260.0],
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "p voice", "patching_rect": [20.0, 30.0, 80.0, 22.0]}}]}})";

long g_dismissed = -1;
struct Owner {
    object ob;
};
void owner_dismissed(Owner *, long param) { g_dismissed = param; }

TEST(ObtrusiveErrorWindow, ASubPatchersErrorShowsOnceInItsParentsMessageBar)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    static kivclass *owner_class = [] {
        kivclass *k = class_new("kivtest.barowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, kivtest::as_method(owner_dismissed), "errordismissed", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    object *patcher = kivtest::load_document(kDoc);
    ASSERT_NE(patcher, nullptr);
    object *sub = kivtest::sub_of(jpatcher_getboxfromid(patcher, S("obj-1")));
    ASSERT_NE(sub, nullptr);
    object_method(patcher, S("vis"));
    kivtest::run_for(400);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(bar(view), "shown=0\n");

    object *owner = object_alloc(owner_class);
    for (int i = 0; i < 2; i++)
        jpatcher_error_obtrusive_owner(sub, nullptr, "voice: no sample named \"kick.wav\"", owner,
                                       7, nullptr, nullptr, nullptr);
    kivtest::run_for(500);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(patcher), 1);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(sub), 0);
    EXPECT_EQ(bar(view), "shown=1\n");
    ASSERT_GE(jwind_getcount(), 1);
    EXPECT_EQ(jwind_writeimage(jwind_getat(jwind_getcount() - 1),
                               kivtest::shot("obtrusive_error_bar.png").c_str()),
              0);

    g_dismissed = -1;
    bar(view, "clear");
    kivtest::run_for(500);
    EXPECT_EQ(g_dismissed, 7);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(patcher), 0);
    EXPECT_EQ(bar(view), "shown=0\n");

    // The kernel's obtrusive errors take the same way to the parent's bar.
    object_error_obtrusive(sub, "voice: %d voices busy", 4);
    object_error_obtrusive(sub, "voice: %d voices busy", 4);
    kivtest::run_for(500);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(patcher), 1);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(sub), 0);
    EXPECT_EQ(bar(view), "shown=1\n");

    object_method(patcher, S("wclose"));
    kivtest::run_for(100);
    object_free(owner);
}

}  // namespace
