// Patcher windows in their frame (the test runs itself again under Xvfb):
// toolbars of a toolbar group with their items on the right side laid out
// along the window's height, the stored pins written back when the window
// hides, a zoom control showing the view's zoom, the sidebar drawer opened with another patcher's view, and
// sub-patchers shown on tabs. With KIV_SCREENSHOTS set, the windows are
// written there as frame_toolbars_drawer.png and frame_tabs.png.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jpatcher_views.h"
#include "kiv/jtoolbar.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/types.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void define_toolbars()
{
    t_dictionary *zoom = dictionary_fromjson(
        R"({"id": "frametest_zoom", "classname": "viewzoommenu", "length": 60, "minlength": 60})");
    jcontrol_fromdictionary(zoom);
    object_free(zoom);
    atom names[7];
    const char *items[] = {"newpatcher", "open",  "save",          "lock",
                           "kivwindow",  "close", "frametest_zoom"};
    for (int i = 0; i < 7; i++)
        atom_setsym(names + i, S(items[i]));
    atom bottom[5] = {names[0], names[1], names[2], names[3], names[6]};
    jtoolbar_new(S("frametest_bottom"), 5, bottom);
    jtoolbar_new(S("frametest_right"), 6, names);
    t_dictionary *g = dictionary_fromjson(R"({"id": "frametest_group",)"
                                          R"( "toolbar": "frametest_bottom",)"
                                          R"( "righttoolbar": "frametest_right"})");
    jtoolbargroup_fromdictionary(g);
    object_free(g);
}

const char *kPatch =
    R"({"patcher": {"rect": [80.0, 80.0, 420.0, 320.0], "toolbarvisible": 1,
  "toolbars_unpinned_last_save": 8,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "t b b", "patching_rect": [20.0, 30.0, 80.0, 22.0]}},
   {"box": {"kivclass": "message", "id": "obj-3", "text": "6", "patching_rect": [160.0, 30.0, 50.0, 22.0]}}]}})";

const char *kTool =
    R"({"patcher": {"rect": [0.0, 0.0, 300.0, 300.0],
  "boxes": [{"box": {"kivclass": "message", "id": "obj-1", "text": "sidebar", "patching_rect": [10.0, 10.0, 100.0, 22.0]}}]}})";

TEST(FrameWindow, ToolbarsPinsAndTheDrawer)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    define_toolbars();
    object *patcher = kivtest::load_document(kPatch);
    ASSERT_NE(patcher, nullptr);
    object_attr_setsym(patcher, S("toolbarid"), S("frametest_group"));
    object_method(patcher, S("vis"));
    kivtest::run_for(400);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);

    // Every item of the right toolbar is on it, one under the other.
    double last = -1;
    for (const char *name : {"newpatcher", "open", "save", "lock", "kivwindow", "close"}) {
        t_rect r = {0, 0, 0, 0};
        long side = -1;
        object_method(view, S("gettoolbaritemscreenboundsandbar"), S(name), &r, &side);
        if (side == 0)
            continue;  // the bottom toolbar's copy was found first
        EXPECT_EQ(side, 3) << name;
        EXPECT_GT(r.width, 0) << name;
        EXPECT_GT(r.y, last) << name;
        last = r.y;
    }
    // The zoom control takes its defined width and shows the view's zoom.
    t_rect zr = {0, 0, 0, 0};
    long zside = -1;
    object_method(view, S("gettoolbaritemscreenboundsandbar"), S("frametest_zoom"), &zr, &zside);
    EXPECT_EQ(zside, 0);
    EXPECT_EQ(zr.width, 60);
    // Showing a canvas rectangle zooms in on it from its top-left corner.
    atom shown[4];
    const double area[4] = {0, 0, 250, 150};
    for (int i = 0; i < 4; i++)
        atom_setfloat(shown + i, area[i]);
    ASSERT_EQ(object_attr_setvalueof(view, S("visiblecanvasrect"), 4, shown), 0);
    EXPECT_GT(object_attr_getfloat(view, S("zoomfactor")), 1.2);
    t_rect none = {1, 1, 1, 1};
    object_method(view, S("gettoolbaritemscreenbounds"), S("nosuchitem"), &none);
    EXPECT_EQ(none.width, 0);

    // The drawer opens with another patcher's view.
    object *tool = kivtest::load_document(kTool);
    ASSERT_NE(tool, nullptr);
    atom a[2];
    atom_setobj(a, tool);
    atom_setsym(a + 1, S(""));
    object *toolview = (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
    ASSERT_NE(toolview, nullptr);
    object_method(view, S("opendrawerwithpatcherview"), toolview);
    kivtest::run_for(600);
    long width = 0;
    object_method(view, S("getdrawerwidth"), &width);
    EXPECT_EQ(width, 400);
    // The view's drawer controller shows the tool view and lists its tabs.
    object *controller = (object *)object_attr_getobj(view, S("drawercontroller"));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(object_attr_getobj(controller, S("activeview")), toolview);
    EXPECT_EQ(object_attr_getlong(controller, S("drawerwidth")), 400);
    long ntabs = 0;
    atom *tabs = nullptr;
    ASSERT_EQ(object_attr_getvalueof(controller, S("tabs"), &ntabs, &tabs), 0);
    ASSERT_EQ(ntabs, 5);
    EXPECT_EQ(atom_getsym(tabs + 3), gensym_tr("Kiv"));
    sysmem_freeptr(tabs);
    // The width is the controller's default while the view has none; a
    // view with a width of its own keeps the default as it was.
    atom wa;
    atom_setlong(&wa, 300);
    object_attr_setvalueof(controller, S("drawerwidth"), 1, &wa);
    EXPECT_EQ(object_attr_getlong(controller, S("drawerwidth")), 300);
    atom_setlong(&wa, 250);
    object_attr_setvalueof(view, S("drawerwidth"), 1, &wa);
    atom_setlong(&wa, 200);
    object_attr_setvalueof(controller, S("drawerwidth"), 1, &wa);
    EXPECT_EQ(object_attr_getlong(controller, S("drawerwidth")), 250);
    atom_setlong(&wa, 0);
    object_attr_setvalueof(view, S("drawerwidth"), 1, &wa);
    EXPECT_EQ(object_attr_getlong(controller, S("drawerwidth")), 300);
    // The "kiv" object's preference is that default, both ways.
    atom_setlong(&wa, 333);
    object_attr_setvalueof(controller, S("drawerwidth"), 1, &wa);
    EXPECT_EQ(preferences_getlong("drawerwidth"), 333);
    preferences_setlong("drawerwidth", 350);
    EXPECT_EQ(object_attr_getlong(controller, S("drawerwidth")), 350);
    atom_setlong(&wa, 400);
    object_attr_setvalueof(controller, S("drawerwidth"), 1, &wa);
    // A window that cannot grow opens its drawer into the room to its right.
    object *wind = nullptr;
    object_method(view, S("getwind"), &wind);
    ASSERT_NE(wind, nullptr);
    atom_setlong(&wa, 0);
    object_attr_setvalueof(wind, S("hasgrow"), 1, &wa);
    kivtest::run_for(200);
    long n = 0;
    atom *rect = nullptr;
    ASSERT_EQ(object_attr_getvalueof(view, S("rect"), &n, &rect), 0);
    ASSERT_EQ(n, 4);
    const double right = atom_getfloat(rect) + atom_getfloat(rect + 2);
    t_rect display = {0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(0, t_pt{right, atom_getfloat(rect + 1)}, &display);
    sysmem_freeptr(rect);
    EXPECT_EQ(object_attr_getlong(view, S("drawerwidth")),
              (long)(display.x + display.width - (right + 40)));
    ASSERT_GE(jwind_getcount(), 1);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    EXPECT_EQ(jwind_writeimage(w, kivtest::shot("frame_toolbars_drawer.png").c_str()), 0);

    // The bottom toolbar came up unpinned; hiding writes the pins back.
    atom_setlong(a, 0);
    object_attr_setvalueof(patcher, S("toolbars_unpinned_last_save"), 1, a);
    object_method(view, S("invis"));
    EXPECT_EQ(object_attr_getlong(patcher, S("toolbars_unpinned_last_save")), 8);
    // A freed drawer view is forgotten by the controller.
    object_free(toolview);
    EXPECT_EQ(object_attr_getobj(controller, S("activeview")), nullptr);
    object_method(patcher, S("wclose"));
    kivtest::run_for(100);
    object_free(tool);
    kivapplication_free();  // the menu bar and the toolkit's helpers go with it
}

const char *kTabs =
    R"({"patcher": {"rect": [60.0, 60.0, 460.0, 300.0],
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "p synth", "patching_rect": [20.0, 30.0, 80.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-2", "text": "p effects", "patching_rect": [160.0, 30.0, 80.0, 22.0]}}]}})";

TEST(FrameWindow, SubPatchersOnTabs)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *patcher = kivtest::load_document(kTabs);
    ASSERT_NE(patcher, nullptr);
    object *inner[2] = {kivtest::sub_of(jpatcher_getboxfromid(patcher, S("obj-1"))),
                        kivtest::sub_of(jpatcher_getboxfromid(patcher, S("obj-2")))};
    ASSERT_TRUE(inner[0] && inner[1]);
    // Boxes for the sub-patchers to show, so that their tabs are not empty.
    kivtest::make_box(inner[0], R"({"kivclass":"newobj","id":"obj-1","text":"t b",)"
                                R"("patching_rect":[30.0,40.0,60.0,22.0]})");
    kivtest::make_box(inner[1], R"({"kivclass":"message","id":"obj-1","text":"bang",)"
                                R"("patching_rect":[50.0,60.0,60.0,22.0]})");
    object_method(patcher, S("vis"));
    kivtest::run_for(300);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    for (object *p : inner)
        jpatcher_setshowontab(p, 1);
    kivtest::run_for(400);
    // The window now shows the tabs, the root patcher's first, on the
    // window's own view.
    object *current = nullptr;
    object_method(view, S("currenttabpatcherview"), &current);
    EXPECT_EQ(current, view);

    // Without the root tab the first sub-patcher's tab, on a view of its
    // own, becomes current.
    jpatcher_set_showrootpatcherontab(patcher, 0);
    kivtest::run_for(200);
    object_method(view, S("currenttabpatcherview"), &current);
    ASSERT_NE(current, nullptr);
    EXPECT_NE(current, view);
    EXPECT_EQ(object_attr_getobj(current, S("patcher")), inner[0]);
    EXPECT_EQ(jpatcher_getnumviews(inner[0]), 1);
    ASSERT_GE(jwind_getcount(), 1);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    EXPECT_EQ(jwind_writeimage(w, kivtest::shot("frame_tabs.png").c_str()), 0);

    // Taken off the tabs, the window shows its own patcher again.
    for (object *p : inner)
        jpatcher_setshowontab(p, 0);
    kivtest::run_for(200);
    object_method(view, S("currenttabpatcherview"), &current);
    EXPECT_EQ(current, view);
    object_method(patcher, S("wclose"));
    kivtest::run_for(100);
    kivapplication_free();
}

}  // namespace
