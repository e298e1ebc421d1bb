// A patcher view in its window and frame (the test runs itself again under
// Xvfb): its "rect" is the patcher's area, the toolbars around it, so a
// rectangle set reads back as it was set, with the toolbars shown or
// hidden; "toolbarvisible" shows and hides them; opening the drawer tells
// the view's clients that "patcherdraweropen" changed; a window with no room
// to grow by its drawer narrows its area for it at once.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jtoolbar.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/types.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Rect = std::array<double, 4>;

Rect get_rect(object *view, const char *name)
{
    Rect r = {-1, -1, -1, -1};
    object_attr_getdouble_array(view, S(name), 4, r.data());
    return r;
}

long set_rect(object *view, const char *name, const Rect &r)
{
    return object_attr_setdouble_array(view, S(name), 4, r.data());
}

// Hears the attributes of what it is attached to change.
struct Client {
    object ob;
};
std::vector<object *> g_changed;

void *client_notify(Client *, symbol *, symbol *msg, void *, void *data)
{
    if (msg == S("attr_modified"))
        g_changed.push_back((object *)data);
    return nullptr;
}

object *new_client()
{
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("kivtest.frameclient", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(c, kivtest::as_method(client_notify), "notify", ATOM_CANT, 0);
        class_register(S("nobox"), c);
    }
    return (object *)object_alloc(c);
}

// A toolbar at the bottom and one on the right, so that the frame is
// larger than the patcher's area on two sides.
void define_toolbars()
{
    atom names[3];
    const char *items[] = {"newpatcher", "open", "save"};
    for (int i = 0; i < 3; i++)
        atom_setsym(names + i, S(items[i]));
    jtoolbar_new(S("viewframetest_bottom"), 3, names);
    jtoolbar_new(S("viewframetest_right"), 3, names);
    t_dictionary *g = dictionary_fromjson(R"({"id": "viewframetest_group",)"
                                          R"( "toolbar": "viewframetest_bottom",)"
                                          R"( "righttoolbar": "viewframetest_right"})");
    jtoolbargroup_fromdictionary(g);
    object_free(g);
}

const char *kPatch =
    R"({"patcher": {"rect": [100.0, 100.0, 400.0, 300.0], "toolbarvisible": 1,
  "boxes": [{"box": {"kivclass": "message", "id": "obj-1", "text": "6", "patching_rect": [20.0, 30.0, 50.0, 22.0]}}]}})";

const char *kTool =
    R"({"patcher": {"rect": [0.0, 0.0, 300.0, 300.0],
  "boxes": [{"box": {"kivclass": "message", "id": "obj-1", "text": "tool", "patching_rect": [10.0, 10.0, 100.0, 22.0]}}]}})";

// kPatch in a window, with the toolbars above.
object *open_patcher()
{
    define_toolbars();
    object *patcher = kivtest::load_document(kPatch);
    if (!patcher)
        return nullptr;
    object_attr_setsym(patcher, S("toolbarid"), S("viewframetest_group"));
    object_method(patcher, S("vis"));
    kivtest::run_for(300);
    return patcher;
}

// A view of its own onto a patcher, to show in a drawer.
object *drawer_view(object *patcher)
{
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S(""));
    return (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

TEST(PatcherViewFrameWindow, RectToolbarsAndDrawer)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *patcher = open_patcher();
    ASSERT_NE(patcher, nullptr);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(object_attr_getlong(view, S("toolbarvisible")), 1);

    // The rectangle set is the patcher's area, with the toolbars shown...
    const Rect wanted = {150, 160, 520, 380};
    ASSERT_EQ(set_rect(view, "rect", wanted), 0);
    kivtest::run_for(300);
    EXPECT_EQ(get_rect(view, "rect"), wanted);
    const Rect shown = get_rect(view, "windowrect");
    EXPECT_GT(shown[2], wanted[2]) << "the right toolbar is outside the area";
    EXPECT_GT(shown[3], wanted[3]) << "the bottom toolbar is outside the area";
    ASSERT_GE(jwind_getcount(), 1);
    jwind_writeimage(jwind_getat(jwind_getcount() - 1),
                     kivtest::shot("view_toolbars_shown.png").c_str());

    // ...and hidden: the window is the area then.
    ASSERT_EQ(object_attr_setlong(view, S("toolbarvisible"), 0), 0);
    kivtest::run_for(400);
    EXPECT_EQ(object_attr_getlong(view, S("toolbarvisible")), 0);
    const Rect area = get_rect(view, "rect");
    const Rect hidden = get_rect(view, "windowrect");
    EXPECT_EQ(hidden[2], area[2]);
    EXPECT_EQ(hidden[1] + hidden[3], area[1] + area[3]) << "no toolbar under the area";
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    jwind_writeimage(w, kivtest::shot("view_toolbars_hidden.png").c_str());
    const Rect smaller = {160, 170, 500, 360};
    ASSERT_EQ(set_rect(view, "rect", smaller), 0);
    kivtest::run_for(300);
    EXPECT_EQ(get_rect(view, "rect"), smaller);

    // Shown again, they take their room outside the area once more.
    ASSERT_EQ(object_attr_setlong(view, S("toolbarvisible"), 1), 0);
    kivtest::run_for(400);
    const Rect again = get_rect(view, "windowrect");
    const Rect areaAgain = get_rect(view, "rect");
    EXPECT_GT(again[2], areaAgain[2]);
    EXPECT_GT(again[3], areaAgain[3]);

    // Opening the drawer tells the view's clients.
    object *client = new_client();
    object_attach_byptr(client, view);
    g_changed.clear();
    object *tool = kivtest::load_document(kTool);
    ASSERT_NE(tool, nullptr);
    object *toolview = drawer_view(tool);
    ASSERT_NE(toolview, nullptr);
    EXPECT_EQ(object_attr_getlong(view, S("patcherdraweropen")), 0);
    object_method(view, S("opendrawerwithpatcherview"), toolview);
    kivtest::run_for(300);
    object *attr = object_attr_get(view, S("patcherdraweropen"));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(std::count(g_changed.begin(), g_changed.end(), attr), 1);
    EXPECT_EQ(object_attr_getlong(view, S("patcherdraweropen")), 1);
    // Another view in the drawer changes what it shows; the drawer stays.
    object *other = kivtest::load_document(kTool);
    ASSERT_NE(other, nullptr);
    object *otherview = drawer_view(other);
    ASSERT_NE(otherview, nullptr);
    object_method(view, S("opendrawerwithpatcherview"), otherview);
    kivtest::run_for(600);
    EXPECT_EQ(std::count(g_changed.begin(), g_changed.end(), attr), 2);
    EXPECT_EQ(object_attr_getlong(view, S("patcherdraweropen")), 1);
    long width = 0;
    object_method(view, S("getdrawerwidth"), &width);
    EXPECT_GT(width, 0);
    jwind_writeimage(jwind_getat(jwind_getcount() - 1),
                     kivtest::shot("view_drawer_open.png").c_str());

    object_detach_byptr(client, view);
    object_free(client);
    object_free(otherview);
    object_free(toolview);
    object_method(patcher, S("wclose"));
    kivtest::run_for(100);
    object_free(other);
    object_free(tool);
    kivapplication_free();
}

// A window with no room on its monitor to grow by the drawer gives the drawer
// part of its area. That layout is there as the drawer opens: the window's
// first paint after it must not show the area at its old width beside a
// drawer squeezed into what the window could grow by.
TEST(PatcherViewFrameWindow, ADrawerWithNoRoomToGrowNarrowsTheAreaAtOnce)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *patcher = open_patcher();
    ASSERT_NE(patcher, nullptr);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    t_rect display = {0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(1, t_pt{200, 200}, &display);
    ASSERT_GT(display.width, 500);
    // Wide enough that the window plus the drawer overruns the monitor.
    const Rect wide = {display.x + 20, display.y + 60, display.width - 160, 300};
    ASSERT_EQ(set_rect(view, "rect", wide), 0);
    kivtest::run_for(300);
    ASSERT_EQ(get_rect(view, "rect")[2], wide[2]);

    object *tool = kivtest::load_document(kTool);
    ASSERT_NE(tool, nullptr);
    object *toolview = drawer_view(tool);
    ASSERT_NE(toolview, nullptr);
    object_method(view, S("opendrawerwithpatcherview"), toolview);
    // Before any queued event: the area already leaves the drawer its width
    // inside the window.
    const Rect area = get_rect(view, "rect");
    const Rect window = get_rect(view, "windowrect");
    long width = 0;
    object_method(view, S("getdrawerwidth"), &width);
    EXPECT_EQ(width, 400);
    EXPECT_LT(area[2], wide[2]);
    EXPECT_LE(area[0] + area[2] + width, window[0] + window[2]);
    // ...and it is the layout the window keeps.
    kivtest::run_for(600);
    EXPECT_EQ(get_rect(view, "rect"), area);
    EXPECT_EQ(get_rect(view, "windowrect"), window);

    object_free(toolview);
    object_method(patcher, S("wclose"));
    kivtest::run_for(100);
    object_free(tool);
    kivapplication_free();
}

}  // namespace
