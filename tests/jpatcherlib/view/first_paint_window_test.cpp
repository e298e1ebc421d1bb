// A patcher window's first paint on a display (the test runs itself again
// under Xvfb): the boxes the window will show are painted off the screen as
// it opens, so they take their size limits before it is shown; a box out of
// sight waits for its own first paint, and when a box's object hears that
// its view is shown, every box waits for the window's paint. The cords are
// left to the window's own paint.

#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jpatchline_animate.h"
#include "kiv/jgraphics.h"
#include "kiv/kivapplication.h"
#include "kiv/path.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/view/mouse_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kivtest;

// "kivtest.hears": a narrow box whose object hears when its view is shown,
// and notes whether it was painted before it heard.
bool g_told = false, g_paintedBeforeTold = false;

void hears_vis(object *, object *) { g_told = true; }
void hears_paint(object *, object *)
{
    if (!g_told)
        g_paintedBeforeTold = true;
}

void hears_class()
{
    if (class_findbyname(gensym("box"), gensym("kivtest.hears")))
        return;
    kivclass *c = class_new("kivtest.hears", as_method(node_new), as_method(node_free),
                            sizeof(Node), nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(narrow_oksize), "oksize", ATOM_CANT, 0);
    class_addmethod(c, as_method(hears_vis), "patcherview_vis", ATOM_CANT, 0);
    class_addmethod(c, as_method(hears_paint), "paint", ATOM_CANT, 0);
    class_register(gensym("box"), c);
}

// Loads a patcher document written to a temporary file.
object *load_written(const std::string &text)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path file =
        std::filesystem::path(tmp ? tmp : "/tmp") / "first_paint_patcher.kivpat";
    {
        std::ofstream out(file);
        out << text;
    }
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    if (path_frompathname(file.c_str(), &folder, name) != 0)
        return nullptr;
    return fileload(name, folder);
}

double width_of(object *patcher, const char *id)
{
    t_rect r{};
    jbox_get_patching_rect(jpatcher_getboxfromid(patcher, gensym(id)), &r);
    return r.width;
}

TEST(FirstPaintWindow, ShownBoxesTakeTheirSizeLimitsAsTheWindowOpens)
{
    if (!with_display())
        return;
    kivapplication_init();
    narrow_class();
    hears_class();
    struct Case {
        bool hearer;
        double shownWidthOnOpening;
    };
    // Every box is read 150 wide; a narrow one is 100 wide once painted.
    const Case cases[] = {{false, 100}, {true, 150}};
    for (const Case &c : cases) {
        g_told = g_paintedBeforeTold = false;
        std::string text = R"({"patcher": {"rect": [80.0, 80.0, 400.0, 300.0], "boxes": [)"
                           R"({"box": {"kivclass": "kivtest.narrow", "id": "shown",)"
                           R"( "patching_rect": [40.0, 40.0, 150.0, 20.0]}},)"
                           R"({"box": {"kivclass": "kivtest.narrow", "id": "far",)"
                           R"( "patching_rect": [4000.0, 3000.0, 150.0, 20.0]}})";
        if (c.hearer)
            text += R"(, {"box": {"kivclass": "kivtest.hears", "id": "hears",)"
                    R"( "patching_rect": [40.0, 100.0, 150.0, 20.0]}})";
        text += R"(], "lines": []}})";
        object *patcher = load_written(text);
        ASSERT_NE(patcher, nullptr);
        object_method(patcher, gensym("vis"));
        EXPECT_EQ(width_of(patcher, "shown"), c.shownWidthOnOpening) << c.hearer;
        EXPECT_EQ(width_of(patcher, "far"), 150) << c.hearer;
        object *view = jpatcher_get_firstview(patcher);
        ASSERT_NE(view, nullptr);
        t_rect area = {0, 0, 300, 200};
        jgraphics_surface_destroy(patcherview_probe_image(view, &area));
        EXPECT_EQ(width_of(patcher, "shown"), 100) << c.hearer;
        EXPECT_EQ(width_of(patcher, "far"), 150) << c.hearer;
        if (c.hearer) {
            EXPECT_EQ(width_of(patcher, "hears"), 100);
            EXPECT_FALSE(g_paintedBeforeTold);
        }
        object_method(patcher, gensym("wclose"));
        run_for(100);
    }
}

long g_cordPaints = 0;
void count_cord_paint(object *, t_jgraphics *, long, long) { ++g_cordPaints; }

TEST(FirstPaintWindow, CordsAreLeftToTheWindowsOwnPaint)
{
    if (!with_display())
        return;
    kivapplication_init();
    object *patcher = load_written(
        R"({"patcher": {"rect": [80.0, 80.0, 400.0, 300.0], "boxes": [)"
        R"({"box": {"kivclass": "newobj", "id": "a", "text": "+ 1", "numinlets": 2,)"
        R"( "numoutlets": 1, "patching_rect": [40.0, 40.0, 40.0, 22.0]}},)"
        R"({"box": {"kivclass": "newobj", "id": "b", "text": "+ 1", "numinlets": 2,)"
        R"( "numoutlets": 1, "patching_rect": [40.0, 120.0, 40.0, 22.0]}}],)"
        R"( "lines": [{"patchline": {"source": ["a", 0], "destination": ["b", 0]}}]}})");
    ASSERT_NE(patcher, nullptr);
    ASSERT_NE(jpatcher_get_firstline(patcher), nullptr);
    // The cords of an outlet of ints are painted by the painter of "int" (the
    // test runs in a process of its own).
    jpatchline_addpaintmethod(gensym("int"), count_cord_paint, 0, 0);
    g_cordPaints = 0;
    object_method(patcher, gensym("vis"));
    EXPECT_EQ(g_cordPaints, 0);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    t_rect area = {0, 0, 300, 200};
    jgraphics_surface_destroy(patcherview_probe_image(view, &area));
    EXPECT_GT(g_cordPaints, 0);
    object_method(patcher, gensym("wclose"));
    run_for(100);
}

}  // namespace
