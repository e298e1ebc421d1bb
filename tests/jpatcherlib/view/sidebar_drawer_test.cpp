// The sidebar drawer of a patcher window with its tools (the test runs
// itself again under Xvfb): the console opens in the drawer as its default
// tab, the view's "inspector" puts the selection's inspector there and the
// console comes back as the same view; the sidebar inspector follows the
// selection and goes with its window. Also the view's scrolling messages on
// a view without a window, and the disable screen over a window's view.
// With KIV_SCREENSHOTS set, the windows are written there as
// drawer_console.png and drawer_inspector.png (committed beside this file).

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view/headless_view.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/jgraphics.h"
#include "kiv/jinspector.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/mess.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char *kPatch =
    R"({"patcher": {"rect": [60.0, 60.0, 420.0, 300.0], "toolbarvisible": 0,
  "boxes": [
   {"box": {"kivclass": "message", "id": "obj-1", "text": "hello", "patching_rect": [20.0, 30.0, 60.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-2", "text": "t b b", "patching_rect": [140.0, 90.0, 70.0, 22.0]}}]}})";

// The patcher of the document shown in its window, and its view.
object *open_window(const char *document, object **view)
{
    kivapplication_init();
    object *patcher = kivtest::load_document(document);
    if (!patcher)
        return nullptr;
    object_method(patcher, S("vis"));
    kivtest::run_for(300);
    *view = jpatcher_get_firstview(patcher);
    return *view ? patcher : nullptr;
}

object *drawer_view(object *controller)
{
    return (object *)object_attr_getobj(controller, S("activeview"));
}

void select_boxes(object *view, std::initializer_list<object *> boxes)
{
    atom a[4];
    long n = 0;
    for (object *b : boxes)
        atom_setobj(a + n++, b);
    object_attr_setvalueof(view, S("selectedboxes"), n, a);
}

// The title of the inspector patcher shown in the drawer.
std::string inspector_title(object *inspectorview)
{
    object *p = (object *)object_attr_getobj(inspectorview, S("patcher"));
    symbol *t = p ? object_attr_getsym(p, S("title")) : nullptr;
    return t ? t->name : "";
}

TEST(SidebarDrawer, ConsoleAndInspectorTakeTurnsInTheDrawer)
{
    if (!kivtest::with_display())
        return;
    object *view = nullptr;
    object *patcher = open_window(kPatch, &view);
    ASSERT_NE(patcher, nullptr);
    jinspector_initclass();
    object *controller = (object *)object_attr_getobj(view, S("drawercontroller"));
    ASSERT_NE(controller, nullptr);
    object *hello = jpatcher_getboxfromid(patcher, S("obj-1"));
    object *trigger = jpatcher_getboxfromid(patcher, S("obj-2"));

    // Opened with nothing chosen, the drawer shows its default tab: the
    // console, as a view whose owner hands the drawer the console's list.
    post("a line for the drawer's console");
    object_method(view, S("opendrawerwithpatcherview"), nullptr);
    kivtest::run_for(500);
    object *console = drawer_view(controller);
    ASSERT_NE(console, nullptr);
    EXPECT_NE(console, view);
    EXPECT_EQ(object_attr_getsym(controller, S("activeviewname")), gensym_tr("Kiv"));
    object *owner = (object *)object_attr_getobj(console, S("owner"));
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(object_classname(owner), S("jkivconsoleview"));
    long width = 0;
    object_method(view, S("getdrawerwidth"), &width);
    EXPECT_EQ(width, 400);
    ASSERT_GE(jwind_getcount(), 1);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    EXPECT_EQ(jwind_writeimage(w, kivtest::shot("drawer_console.png").c_str()), 0);

    // The view's "inspector" without boxes shows the inspector of its
    // selection in the drawer; the console's view is hidden meanwhile.
    select_boxes(view, {hello});
    object_method_typed(view, S("inspector"), 0, nullptr, nullptr);
    kivtest::run_for(500);
    object *inspectorview = drawer_view(controller);
    ASSERT_NE(inspectorview, nullptr);
    EXPECT_NE(inspectorview, console);
    EXPECT_EQ(object_attr_getsym(controller, S("activeviewname")), gensym_tr("Inspector"));
    EXPECT_EQ(object_attr_getlong(console, S("visible")), 0);
    EXPECT_EQ(inspector_title(inspectorview), "message inspector");
    object *sidebar = (object *)object_attr_getobj(inspectorview, S("owner"));
    ASSERT_NE(sidebar, nullptr);
    object *box = (object *)object_method(sidebar, S("getinspector"));
    ASSERT_NE(box, nullptr);
    object *row = nullptr;
    EXPECT_EQ(jinspector_lookupattr(box, S("patching_rect"), &row), 0);
    EXPECT_EQ(jwind_writeimage(w, kivtest::shot("drawer_inspector.png").c_str()), 0);

    // It follows the selection; boxes of two kinds are named by no kind in
    // a sidebar, and nothing selected shows nothing there.
    select_boxes(view, {hello, trigger});
    kivtest::run_for(100);
    EXPECT_EQ(drawer_view(controller), inspectorview);
    EXPECT_EQ(inspector_title(inspectorview), std::string(str_tr("inspector")));
    select_boxes(view, {});
    kivtest::run_for(100);
    EXPECT_EQ(object_method(sidebar, S("getinspector")), nullptr);
    // Unless asked to show the patcher then; the choice is undone after.
    atom none{};
    object_method_typed(sidebar, S("sidebarpatcherinspector"), 0, nullptr, &none);
    EXPECT_NE(object_method(sidebar, S("getinspector")), nullptr);
    object_method_typed(sidebar, S("sidebarpatcherinspector"), 0, nullptr, &none);
    EXPECT_EQ(object_method(sidebar, S("getinspector")), nullptr);

    // The console comes back in the drawer as the view made the first time.
    object_method(view, S("kivwindow"));
    kivtest::run_for(200);
    EXPECT_EQ(drawer_view(controller), console);
    EXPECT_EQ(object_attr_getsym(controller, S("activeviewname")), gensym_tr("Kiv"));

    // The window goes with its drawer's tools and its sidebar inspector.
    object_method(patcher, S("wclose"));
    kivtest::run_for(200);
}

// The window of a document read from a file, and its view.
object *open_file_window(const char *leaf, object **view)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path file = std::filesystem::path(tmp ? tmp : "/tmp") / leaf;
    std::ofstream(file) << kPatch;
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    if (path_frompathname(file.c_str(), &folder, name) != 0)
        return nullptr;
    object *patcher = fileload(name, folder);
    if (!patcher)
        return nullptr;
    object_method(patcher, S("vis"));
    kivtest::run_for(300);
    *view = jpatcher_get_firstview(patcher);
    return *view ? patcher : nullptr;
}

// A document's new window opens with its drawer while
// "newpatchershowsdrawer" is on, and shut while it is off; it and
// "helppatchershowsdrawer" start on. A patcher that is no document (the
// program's own windows are made of such) opens as it is.
TEST(SidebarDrawer, NewWindowsShowTheDrawerAsTheSettingsSay)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    object *kiv = _sym_kiv->thing;
    ASSERT_NE(kiv, nullptr);
    EXPECT_EQ(object_attr_getlong(kiv, S("newpatchershowsdrawer")), 1);
    EXPECT_EQ(object_attr_getlong(kiv, S("helppatchershowsdrawer")), 1);
    struct Case {
        const char *what, *leaf;
        long setting;
        bool drawer;
    };
    const Case cases[] = {
        {"a document with the setting on", "drawer_on.kivpat", 1, true},
        {"a document with the setting off", "drawer_off.kivpat", 0, false},
        {"a patcher that is no document", nullptr, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object_attr_setlong(kiv, S("newpatchershowsdrawer"), c.setting);
        object *view = nullptr;
        object *patcher = c.leaf ? open_file_window(c.leaf, &view) : open_window(kPatch, &view);
        ASSERT_NE(patcher, nullptr);
        object *controller = (object *)object_attr_getobj(view, S("drawercontroller"));
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(drawer_view(controller) != nullptr, c.drawer);
        object_method(patcher, S("wclose"));
        kivtest::run_for(200);
    }
    object_attr_setlong(kiv, S("newpatchershowsdrawer"), 1);
}

// The disable screen greys the whole view: a pixel of the empty canvas is
// the screen's colour at 70 % over the canvas while it is up, and the
// canvas again once it is taken down.
TEST(SidebarDrawer, DisableScreenCoversTheView)
{
    if (!kivtest::with_display())
        return;
    object *view = nullptr;
    object *patcher = open_window(kPatch, &view);
    ASSERT_NE(patcher, nullptr);
    t_jwind *w = jwind_getat(jwind_getcount() - 1);
    const auto pixel = [&](const char *name) {
        const std::string file = kivtest::shot(name);
        EXPECT_EQ(jwind_writeimage(w, file.c_str()), 0);
        std::ifstream in(file, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), {});
        t_jsurface *s =
            jgraphics_image_surface_create_from_filedata(data.data(), (unsigned long)data.size());
        t_jrgba c = {0, 0, 0, 0};
        if (s) {
            // Below and right of both boxes: empty canvas.
            jgraphics_image_surface_get_pixel(s, jgraphics_image_surface_get_width(s) - 40,
                                              jgraphics_image_surface_get_height(s) - 40, &c);
            jgraphics_surface_destroy(s);
        }
        return c;
    };
    const t_jrgba before = pixel("disable_before.png");
    object_method(view, S("disableui"), (void *)1);
    kivtest::run_for(100);
    const t_jrgba covered = pixel("disable_on.png");
    const double screen = 245. / 255.;
    EXPECT_NEAR(covered.red, 0.7 * screen + 0.3 * before.red, 0.02);
    EXPECT_NEAR(covered.blue, 0.7 * screen + 0.3 * before.blue, 0.02);
    object_method(view, S("disableui"), (void *)0);
    kivtest::run_for(100);
    const t_jrgba after = pixel("disable_off.png");
    EXPECT_NEAR(after.red, before.red, 0.01);
    EXPECT_NEAR(after.blue, before.blue, 0.01);
    object_method(patcher, S("wclose"));
    kivtest::run_for(100);
}

// The controller's "drawerwidth" reads the view's own width when it has one,
// else the width drawers open with; setting it changes that width only
// while the view has none of its own. The "kiv" object reads the same width.
TEST(SidebarDrawer, TheViewsOwnWidthComesFirstAndSetsNothing)
{
    if (!kivtest::with_display())
        return;
    object *view = nullptr;
    object *patcher = open_window(kPatch, &view);
    ASSERT_NE(patcher, nullptr);
    object *controller = (object *)object_attr_getobj(view, S("drawercontroller"));
    ASSERT_NE(controller, nullptr);
    object *kiv = S("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    symbol *width = S("drawerwidth");
    object_attr_setlong(view, width, 0);
    object_attr_setlong(kiv, width, 400);
    struct Step {
        long own, set, reads;
    } steps[] = {
        {0, 0, 400}, {0, 333, 333}, {250, 0, 250}, {250, 500, 250}, {0, 0, 333},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE("own " + std::to_string(step.own) + " set " + std::to_string(step.set));
        object_attr_setlong(view, width, step.own);
        if (step.set)
            object_attr_setlong(controller, width, step.set);
        EXPECT_EQ(object_attr_getlong(view, width), step.own);
        EXPECT_EQ(object_attr_getlong(controller, width), step.reads);
    }
    EXPECT_EQ(object_attr_getlong(kiv, width), 333);
    object_attr_setlong(kiv, width, 400);
    object_method(patcher, S("wclose"));
    kivtest::run_for(100);
}

const char *kWide =
    R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0],
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "print a", "patching_rect": [20.0, 30.0, 80.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-2", "text": "print b", "patching_rect": [1200.0, 900.0, 60.0, 22.0]}}]}})";

class ViewScrolling : public kivtest::HeadlessViewTest
{
protected:
    t_rect visible()
    {
        t_rect r = {0, 0, 0, 0};
        object_method(view, S("getvisiblecanvasrect"), &r);
        return r;
    }
};

TEST_F(ViewScrolling, ScrollsToPointsRectanglesAndTheSelection)
{
    open(kWide);
    const t_rect start = visible();
    ASSERT_GT(start.width, 100);
    // A rectangle in sight already moves nothing.
    t_rect inside = {30, 40, 50, 20};
    object_method(view, S("scrollviewtoshow"), &inside, (void *)0);
    EXPECT_DOUBLE_EQ(visible().x, start.x);
    EXPECT_DOUBLE_EQ(visible().y, start.y);
    // One beyond the bottom-right corner comes in with its far edges on
    // the visible area's far edges.
    t_rect far = {1200, 900, 60, 22};
    object_method(view, S("scrollviewtoshow"), &far, (void *)0);
    t_rect v = visible();
    EXPECT_NEAR(v.x + v.width, 1260, 1.0);
    EXPECT_NEAR(v.y + v.height, 922, 1.0);
    // A point goes to the top-left corner.
    t_pt p = {300, 200};
    object_method(view, S("scrollto"), &p, (void *)0);
    EXPECT_NEAR(visible().x, 300, 1.0);
    EXPECT_NEAR(visible().y, 200, 1.0);
    // The selection comes into sight with a margin of 20 around it.
    select_boxes(view, {box("obj-1")});
    object_method(view, S("scrollselectedobjectsintoview"), (void *)0);
    v = visible();
    EXPECT_NEAR(v.x, 0, 1.0);
    EXPECT_NEAR(v.y, 10, 1.0);
    // Null places are refused quietly.
    object_method(view, S("scrollto"), nullptr, (void *)0);
    object_method(view, S("scrollviewtoshow"), nullptr, (void *)0);
    EXPECT_NEAR(visible().y, 10, 1.0);
}

TEST_F(ViewScrolling, AnOffsetPutsItsPointAtTheTopLeft)
{
    open(kWide);
    // Called as a box that holds the view calls it, with its two doubles.
    method m = zgetfn(view, S("updateoffset"));
    ASSERT_NE(m, nullptr);
    void (*updateoffset)(object *, double, double) = nullptr;
    std::memcpy(&updateoffset, &m, sizeof updateoffset);
    updateoffset(view, 50.0, 40.0);
    EXPECT_NEAR(visible().x, -50, 1.0);
    EXPECT_NEAR(visible().y, -40, 1.0);
    double span[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(view, S("minimumviewspan"), 4, span);
    EXPECT_EQ(span[0], -50);
    EXPECT_EQ(span[1], -40);
}

}  // namespace
