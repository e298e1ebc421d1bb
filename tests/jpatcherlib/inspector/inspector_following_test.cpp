// The inspector window among patcher windows (the test runs itself again
// under Xvfb): it follows the window made active unless that window's
// patcher is locked, keeps its place for the next window and its last tab
// as preferences, and reveals what it shows in its patcher.

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/jinspector.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>

using namespace kivtest;

namespace {

std::string document(double x, int locked)
{
    return R"({"patcher": {"rect": [)" + std::to_string(x) +
           R"(, 80.0, 300.0, 200.0], "locked": )" + std::to_string(locked) +
           R"(, "boxes": [{"box": {"kivclass": "message", "id": "obj-1", "text": "m",
             "patching_rect": [20.0, 20.0, 40.0, 22.0]}}]}})";
}

object *shown_view(object *patcher)
{
    object_method(patcher, S("vis"));
    run_for(300);
    return jpatcher_get_firstview(patcher);
}

void make_active(object *view)
{
    object *w = nullptr;
    object_method(view, S("getwind"), &w);
    atom a;
    atom_setobj(&a, w);
    object_attr_setvalueof(gensym("kiv")->thing, S("activewindow"), 1, &a);
}

TEST(InspectorFollowing, TheActiveWindowItsPlaceAndItsTab)
{
    if (!with_display())
        return;
    kivapplication_init();
    jinspector_initclass();
    object *first = load_document(document(60, 0).c_str());
    object *locked = load_document(document(400, 1).c_str());
    object *other = load_document(document(700, 0).c_str());
    ASSERT_TRUE(first && locked && other);
    object *view = shown_view(first);
    object *lockedview = shown_view(locked);
    object *otherview = shown_view(other);
    ASSERT_TRUE(view && lockedview && otherview);
    atom sel;
    atom_setobj(&sel, jpatcher_getboxfromid(first, S("obj-1")));
    object_attr_setvalueof(view, S("selectedboxes"), 1, &sel);
    object *controller = inspectorcontroller_setup(view, 1, &sel, 0);
    ASSERT_NE(controller, nullptr);
    inspectorcontroller_vis(controller, 0);
    run_for(300);
    EXPECT_EQ(object_method(controller, S("getfontview")), view);
    // The patcher toggle is offered only while a patcher is shown.
    symbol *toggle = S("sidebarpatcherinspector");
    EXPECT_EQ((long)(intptr_t)object_method(controller, S("toolbarcommandvisible"), toggle), 0);
    EXPECT_EQ((long)(intptr_t)object_method(controller, S("toolbarcommandvisible"), S("copy")), 1);

    // A locked patcher's window keeps the target; another one takes it.
    make_active(lockedview);
    run_for(100);
    EXPECT_EQ(object_method(controller, S("getfontview")), view);
    make_active(otherview);
    run_for(100);
    EXPECT_EQ(object_method(controller, S("getfontview")), otherview);
    // With nothing selected there, the window shows that patcher.
    object *box = (object *)object_method(controller, S("getinspector"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ((long)(intptr_t)object_method(controller, S("toolbarcommandvisible"), toggle), 1);

    // The tab chosen last is the preference; the next inspector opens on it.
    object_method(box, S("selectview"), (void *)2);
    EXPECT_EQ(preferences_getlong("inspector_tab"), 2);
    preferences_setlong("inspector_tab", -1);

    // Reveal shows the patcher of what the window shows when it is hidden.
    object_method(otherview, S("invis"));
    run_for(200);
    EXPECT_EQ(object_attr_getlong(otherview, S("visible")), 0);
    atom_setobj(&sel, jpatcher_getboxfromid(other, S("obj-1")));
    controller = inspectorcontroller_setup(nullptr, 1, &sel, 0);
    atom done;
    atom_setlong(&done, 0);
    EXPECT_EQ(object_method_typed(controller, S("attr_reveal"), 0, nullptr, &done), 0);
    EXPECT_EQ(atom_getlong(&done), 1);
    run_for(200);
    EXPECT_NE(object_attr_getlong(otherview, S("visible")), 0);

    // Closing the inspector window keeps its place for the next one.
    object *inspectorview = inspectorcontroller_vis(controller, 0);
    run_for(200);
    ASSERT_NE(inspectorview, nullptr);
    long n = 0;
    atom *rect = nullptr;
    ASSERT_EQ(object_attr_getvalueof(inspectorview, S("rect"), &n, &rect), 0);
    ASSERT_EQ(n, 4);
    const double width = atom_getfloat(rect + 2);
    sysmem_freeptr(rect);
    object *w = nullptr;
    object_method(inspectorview, S("getwind"), &w);
    ASSERT_NE(w, nullptr);
    if (object *owner = (object *)object_method(w, S("getowner")))
        object_method(owner, S("close"));
    run_for(200);
    n = 0;
    rect = nullptr;
    ASSERT_EQ(preferences_getatoms("inspectorwindow_rect", &n, &rect), 0);
    ASSERT_EQ(n, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(rect + 2), width);
    sysmem_freeptr(rect);

    inspectorcontroller_setup(nullptr, 0, nullptr, 0);
    for (object *p : {first, locked, other})
        object_method(p, S("wclose"));
    run_for(200);
}

}  // namespace
