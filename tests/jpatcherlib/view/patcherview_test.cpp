// The patcher view without a window (window class ""): one component per
// box and cord as the document notifies, placement at each zoom with the
// margin, the scrollable extent, the grid brush, box layers, the cord hit
// tolerance, the lock state, the debugger's dot outliving no cord, and
// pictures that leave the document as it was.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jboxlayer.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/sysmem.h"
#include "kiv/symbol.h"

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

// Two object boxes joined by one cord, a message box and a hidden comment
// box, on a 15-unit grid.
const char *kFixture =
    R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "gridsize": [15.0, 15.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "t b b", "patching_rect": [20.0, 30.0, 80.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-2", "text": "print a", "patching_rect": [20.0, 120.0, 80.0, 22.0]}},
   {"box": {"kivclass": "message", "id": "obj-3", "text": "6", "patching_rect": [160.0, 30.0, 50.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-4", "text": "print hidden", "hidden": 1, "patching_rect": [160.0, 120.0, 90.0, 22.0]}}],
  "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})";

class PatcherViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        patcherwindow_init();
        patcher = kivtest::load_document(kFixture);
        ASSERT_NE(patcher, nullptr);
        view = make_view();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        for (object *v : views)
            object_free(v);
        object_free(patcher);
    }
    object *make_view()
    {
        atom a[2];
        atom_setobj(a, patcher);
        atom_setsym(a + 1, S(""));
        object *v = (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
        if (v)
            views.push_back(v);
        return v;
    }
    object *box(const char *id) { return jpatcher_getboxfromid(patcher, S(id)); }
    std::vector<double> probe(const char *what, object *about = nullptr,
                              std::vector<double> in = {})
    {
        double out[8] = {0};
        for (size_t i = 0; i < in.size() && i < 8; i++)
            out[i] = in[i];
        const long n = patcherview_probe(view, what, about, out, 8);
        return n < 0 ? std::vector<double>() : std::vector<double>(out, out + n);
    }
    double one(const char *what, object *about = nullptr, std::vector<double> in = {})
    {
        std::vector<double> v = probe(what, about, in);
        return v.empty() ? -1 : v[0];
    }

    object *patcher = nullptr;
    object *view = nullptr;
    std::vector<object *> views;
};

TEST_F(PatcherViewTest, KeepsOneComponentPerBoxAndCordAsTheDocumentChanges)
{
    EXPECT_EQ(one("boxcount"), 4);
    EXPECT_EQ(one("linecount"), 1);
    EXPECT_EQ(patcherview_get_patcher(view), patcher);
    EXPECT_EQ(object_attr_getlong(view, S("viewownswindow")), 0);

    object *made = kivtest::make_box(
        patcher,
        R"({"kivclass": "newobj", "text": "print b", "patching_rect": [20.0, 200.0, 80.0, 22.0]})");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(one("boxcount"), 5);
    void *component = nullptr;
    object_method(view, S("boxcomponent"), made, &component);
    EXPECT_NE(component, nullptr);
    ASSERT_EQ(jpatcher_connect(patcher, box("obj-1"), 1, made, 0), 0);
    EXPECT_EQ(one("linecount"), 2);

    // A box that goes takes its cords with it, in this view too.
    jpatcher_deleteobj(patcher, made);
    EXPECT_EQ(one("boxcount"), 4);
    EXPECT_EQ(one("linecount"), 1);

    // Notifications that say too little change nothing.
    atom a[2];
    atom_setsym(a, S("free"));
    object_method_typed(view, S("boxnotify"), 1, a, nullptr);
    atom_setobj(a + 1, nullptr);
    object_method_typed(view, S("boxnotify"), 2, a, nullptr);
    EXPECT_EQ(one("boxcount"), 4);

    // A second view of the same patcher has components of its own.
    object *second = make_view();
    object *keep = view;
    view = second;
    EXPECT_EQ(one("boxcount"), 4);
    EXPECT_EQ(object_attr_getobj(keep, S("nextview")), second);
    view = keep;
}

TEST_F(PatcherViewTest, PlacesBoxesWithTheirMarginAtEveryZoom)
{
    struct Case {
        double zoom;
        std::vector<double> bounds;  // world pixels of obj-1 (20, 30, 80, 22) grown by 7
        double margin;
    };
    const Case cases[] = {
        {1.0, {32768 + 13, 32768 + 23, 94, 36}, 7},
        // 13 x 1.5 = 19.5 rounds up to 20; 107 x 1.5 = 160.5 to 161.
        {1.5, {32768 + 20, 32768 + 35, 141, 54}, 11},
        // 3.25 to 3 and 26.75 to 27; a margin of 1.75 is 2 pixels.
        {0.25, {32768 + 3, 32768 + 6, 24, 9}, 2},
        {2.0, {32768 + 26, 32768 + 46, 188, 72}, 14},
    };
    for (const Case &c : cases) {
        object_attr_setfloat(view, S("zoomfactor"), c.zoom);
        EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view), c.zoom);
        EXPECT_EQ(probe("boxbounds", box("obj-1")), c.bounds) << "zoom " << c.zoom;
        EXPECT_EQ(one("margin"), c.margin) << "zoom " << c.zoom;
    }
    // Near 1 means 1; a step below a thousandth changes nothing.
    object_attr_setfloat(view, S("zoomfactor"), 0.995);
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view), 1.0);
    object_attr_setfloat(view, S("zoomfactor"), 1.0005);
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view), 1.0);

    // A half canvas unit is half a pixel: it rounds up, on both sides of 0.
    t_rect r = {0.5 + 7, 0.5 + 7, 10, 10};
    jbox_set_patching_rect(box("obj-3"), &r);
    EXPECT_EQ(probe("boxbounds", box("obj-3")), (std::vector<double>{32769, 32769, 24, 24}));
    r = {-0.5 + 7, -0.5 + 7, 10, 10};
    jbox_set_patching_rect(box("obj-3"), &r);
    EXPECT_EQ(probe("boxbounds", box("obj-3")), (std::vector<double>{32768, 32768, 24, 24}));
}

TEST_F(PatcherViewTest, TheExtentCoversEveryBoxTheComponentAndTheVisibleArea)
{
    double span[4] = {0};
    ASSERT_EQ(object_attr_getdouble_array(view, S("viewspan"), 4, span), 4);
    EXPECT_EQ(span[0], 0);
    EXPECT_EQ(span[1], 0);
    EXPECT_GE(span[2], 400);
    EXPECT_GE(span[3], 300);

    t_rect far = {-300, -200, 50, 20};
    jbox_set_patching_rect(box("obj-3"), &far);
    object_method(view, S("resizenotify"));
    patcherview_probe(view, "boxcount", nullptr, span, 1);
    // The deferred update runs with the queue; asking for the span after a
    // zoom change forces it now.
    object_attr_setfloat(view, S("zoomfactor"), 2.0);
    object_attr_setfloat(view, S("zoomfactor"), 1.0);
    ASSERT_EQ(object_attr_getdouble_array(view, S("viewspan"), 4, span), 4);
    EXPECT_EQ(span[0], -300);
    EXPECT_EQ(span[1], -200);
    EXPECT_GE(span[0] + span[2], 400);
}

TEST_F(PatcherViewTest, TheGridBrushHoldsAWholeNumberOfCellsNear512Pixels)
{
    struct Case {
        double grid, zoom;
        double width, drift;
    };
    const Case cases[] = {
        {15, 1, 510, 0},       // 34 cells
        {7.5, 1, 510, 0},      // 68 cells
        {10.25, 1, 513, 0.5},  // 50 cells
        {15, 2, 510, 0},       // 17 cells of 30 pixels
        // One cell of 512 pixels or more is the tile, and no drift moves
        // the grid as the view scrolls.
        {128, 4, 512, 0},
        {200.3, 4, 801, 0},
    };
    for (const Case &c : cases) {
        jpatcher_set_gridsize(patcher, c.grid, c.grid);
        object_attr_setfloat(view, S("zoomfactor"), c.zoom);
        const std::vector<double> b = probe("gridbrush");
        ASSERT_EQ(b.size(), 7u);
        EXPECT_EQ(b[0], c.width) << c.grid << " at " << c.zoom;
        EXPECT_NEAR(b[2], c.drift, 1e-9) << c.grid << " at " << c.zoom;
        EXPECT_DOUBLE_EQ(b[4], c.grid * c.zoom);
    }
    // The brush is kept until something it shows changes.
    const double builds = probe("gridbrush")[6];
    EXPECT_EQ(probe("gridbrush")[6], builds);
    object_attr_setlong(view, S("grid"), 1);
    EXPECT_EQ(probe("gridbrush")[6], builds + 1);
    double gx = -1, gy = -1;
    jpatcher_set_gridsize(patcher, 0, 15);
    jpatcher_get_gridsize(patcher, &gx, &gy);
    EXPECT_EQ(gx, 0);
    EXPECT_EQ(probe("gridbrush")[4], 0);
}

TEST_F(PatcherViewTest, BoxLayersAreDrawnOnceUntilInvalidated)
{
    object *b = box("obj-3");
    symbol *name = S("mylayer");
    EXPECT_EQ(jbox_start_layer(nullptr, view, name, 10, 10), nullptr);
    EXPECT_EQ(jbox_end_layer(b, view, name), -1);  // nothing started yet
    t_jgraphics *g = jbox_start_layer(b, view, name, 0, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(jbox_end_layer(b, view, name), 0);
    EXPECT_EQ(jbox_start_layer(b, view, name, 0, 0), nullptr);
    // Outside a paint there is nothing to copy into.
    EXPECT_EQ(jbox_paint_layer(b, view, name, 0, 0), -1);

    // A null view reaches the layer in every view of the patcher.
    object *second = make_view();
    ASSERT_NE(jbox_start_layer(b, second, name, 0, 0), nullptr);
    jbox_end_layer(b, second, name);
    EXPECT_EQ(jbox_invalidate_layer(b, nullptr, name), 0);
    EXPECT_NE(jbox_start_layer(b, view, name, 0, 0), nullptr);
    jbox_end_layer(b, view, name);
    EXPECT_NE(jbox_start_layer(b, second, name, 0, 0), nullptr);
    jbox_end_layer(b, second, name);

    // A new zoom is a new pixel size; removing it makes it anew.
    object_attr_setfloat(view, S("zoomfactor"), 2.0);
    EXPECT_NE(jbox_start_layer(b, view, name, 0, 0), nullptr);
    jbox_end_layer(b, view, name);
    EXPECT_EQ(jbox_remove_layer(b, view, name), 0);
    EXPECT_EQ(jbox_remove_layer(b, view, name), -1);
    EXPECT_EQ(jbox_invalidate_layer(b, view, name), -1);
}

TEST_F(PatcherViewTest, AnInletHiliteRedrawsTheCachedFrame)
{
    // The message box has a border: its frame and inlets sit in a layer.
    object *b = box("obj-3");
    t_jsurface *picture = (t_jsurface *)object_method(view, S("getimage"), nullptr);
    ASSERT_NE(picture, nullptr);
    jgraphics_surface_destroy(picture);
    ASSERT_EQ(one("framelayer", b), 1);
    EXPECT_EQ(one("framelayervalid", b), 1);
    probe("setiohilite", b, {0, 0});
    EXPECT_EQ(one("framelayervalid", b), 0);
    picture = (t_jsurface *)object_method(view, S("getimage"), nullptr);
    jgraphics_surface_destroy(picture);
    EXPECT_EQ(one("framelayervalid", b), 1);
    probe("setiohilite", b, {-1, 0});
    EXPECT_EQ(one("framelayervalid", b), 0);
}

TEST_F(PatcherViewTest, CordsAreHitWithinToleranceOfTheirZoom)
{
    struct Case {
        double zoom, tolerance;
    };
    for (const Case &c : {Case{1, 4}, Case{2, 7}, Case{0.25, 1}, Case{1.5, 5}}) {
        object_attr_setfloat(view, S("zoomfactor"), c.zoom);
        EXPECT_EQ(one("hittolerance"), c.tolerance) << c.zoom;
    }
    object_attr_setfloat(view, S("zoomfactor"), 1.0);
    object *line = jpatcher_get_firstline(patcher);
    ASSERT_NE(line, nullptr);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_get_startpoint(line, &sx, &sy);
    jpatchline_get_endpoint(line, &ex, &ey);
    const double mx = 32768 + (sx + ex) / 2, my = 32768 + (sy + ey) / 2;
    EXPECT_EQ(one("linehit", line, {mx, my}), 1);
    EXPECT_EQ(one("linehit", line, {mx + 30, my}), 0);
}

TEST_F(PatcherViewTest, TheLockCommandReallyLocksAndToggles)
{
    object *hidden = box("obj-4");
    EXPECT_EQ(patcherview_get_locked(view), 0);
    EXPECT_EQ(one("visible", hidden), 1);
    EXPECT_EQ(one("cordslayerabove"), 1);  // editing: cords over boxes

    object_method(view, S("lock"));
    EXPECT_EQ(patcherview_get_locked(view), 1);
    EXPECT_EQ(one("visible", hidden), 0);
    EXPECT_EQ(one("cordslayerabove"), 0);  // running: cords under boxes

    object_method(view, S("lock"));
    EXPECT_EQ(patcherview_get_locked(view), 0);
    EXPECT_EQ(one("visible", hidden), 1);

    // A view takes its patcher's lock state when it is made.
    object *locked = kivtest::load_document(R"({"patcher": {"locked": 1, "boxes": []}})");
    ASSERT_NE(locked, nullptr);
    atom a[2];
    atom_setobj(a, locked);
    atom_setsym(a + 1, S(""));
    object *v = (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
    EXPECT_EQ(patcherview_get_locked(v), 1);
    object_free(v);
    object_free(locked);
}

TEST_F(PatcherViewTest, TheDebuggersDotGoesWithItsCord)
{
    object *line = jpatcher_get_firstline(patcher);
    ASSERT_NE(line, nullptr);
    object_method(line, S("pulsate"), (void *)1);
    EXPECT_EQ(one("animation", line), 1);
    object_method(line, S("pulsate"), (void *)0);
    EXPECT_EQ(one("animation", line), 1);  // it runs on to the end
    // The cord goes while the dot still runs: the dot goes with it.
    object_free(line);
    EXPECT_EQ(one("linecount"), 0);
}

TEST_F(PatcherViewTest, PicturesLeaveTheDocumentAsItWas)
{
    object_attr_setsym(view, S("selectedboxes"), nullptr);
    atom sel;
    atom_setobj(&sel, box("obj-1"));
    object_attr_setvalueof(view, S("selectedboxes"), 1, &sel);
    object_attr_setlong(patcher, S("dirty"), 0);
    t_jsurface *picture = patcherview_exportimage_getsize(view, 72, 0, nullptr, 1, 0, nullptr);
    ASSERT_NE(picture, nullptr);
    jgraphics_surface_destroy(picture);
    for (const char *id : {"obj-1", "obj-2", "obj-3"})
        EXPECT_EQ(jbox_get_hidden(box(id)), 0) << id;
    EXPECT_EQ(jbox_get_hidden(box("obj-4")), 1);
    EXPECT_EQ(jpatcher_get_dirty(patcher), 0);
    EXPECT_EQ(one("visible", box("obj-2")), 1);
    long n = 0;
    atom *selected = nullptr;
    object_attr_getvalueof(view, S("selectedboxes"), &n, &selected);
    EXPECT_EQ(n, 1);
    sysmem_freeptr(selected);

    // Resolutions are whole multiples of 72; below 72 the picture is taken
    // at zoom 1 rather than at a zoom of 0.
    struct Case {
        long dpi;
        long width;
    };
    t_rect r = {0, 0, 100, 50};
    for (const Case &c :
         {Case{36, 100}, Case{71, 100}, Case{100, 100}, Case{144, 200}, Case{216, 300}}) {
        t_jsurface *p = patcherview_exportimage_getsize(view, c.dpi, 0, nullptr, 0, 0, &r);
        ASSERT_NE(p, nullptr) << c.dpi;
        EXPECT_EQ(jgraphics_image_surface_get_width(p), c.width) << c.dpi;
        jgraphics_surface_destroy(p);
    }
    EXPECT_EQ(patcherview_get_zoomfactor(view), 1.0);
}

}  // namespace
