// An offscreen picture of a small patcher in an unlocked view, checked at
// probe pixels: an inlet, a connected outlet, the selection frame, a grid
// line and the cord between an outlet and an inlet. The picture is written
// beside this test (patcher_snapshot.png) when KIV_SCREENSHOTS names a
// folder.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kiv/patcherwindow.h"

namespace {

const char *kPatch =
    R"({"patcher": {"rect": [0.0, 0.0, 320.0, 200.0], "gridsize": [15.0, 15.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "t b b", "patching_rect": [20.0, 30.0, 80.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-2", "text": "print a", "patching_rect": [20.0, 120.0, 80.0, 22.0]}},
   {"box": {"kivclass": "message", "id": "obj-3", "text": "6", "patching_rect": [160.0, 30.0, 50.0, 22.0]}}],
  "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})";

struct Rgb {
    int r, g, b;
};

Rgb pixel(t_jsurface *s, double x, double y)
{
    t_jrgba c;
    jgraphics_image_surface_get_pixel(s, (int)x, (int)y, &c);
    return {(int)(c.red * 255 + 0.5), (int)(c.green * 255 + 0.5), (int)(c.blue * 255 + 0.5)};
}

bool grey(const Rgb &c, int lo, int hi)
{
    return c.r >= lo && c.r <= hi && std::abs(c.r - c.g) < 8 && std::abs(c.g - c.b) < 8;
}

TEST(PatcherViewPicture, ShowsInletsSelectionGridAndCordsAtProbePixels)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(kPatch);
    ASSERT_NE(patcher, nullptr);
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S(""));
    object *view = (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
    ASSERT_NE(view, nullptr);
    object *selected = jpatcher_getboxfromid(patcher, S("obj-3"));
    atom sel;
    atom_setobj(&sel, selected);
    object_attr_setvalueof(view, S("selectedboxes"), 1, &sel);

    // The picture keeps the selection look off; the view's own paint shows
    // it. A picture at zoom 1 of the canvas from its origin: pixels are
    // canvas units.
    t_rect area = {0, 0, 320, 200};
    t_jsurface *plain = (t_jsurface *)object_method(view, S("getimage"), &area);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(plain), 320);

    // Inlets and outlets are placed in box coordinates. An unconnected
    // inlet of "t b b": a half disc in the box's contrast grey hanging from
    // the top edge; its connected outlet: the outlet colour, darker.
    t_rect io, at;
    object *first = jpatcher_getboxfromid(patcher, S("obj-1"));
    ASSERT_EQ(jbox_get_patching_rect(first, &at), 0);
    ASSERT_EQ(jbox_ioplacement(first, view, 0, &io, nullptr, 0), 0);
    EXPECT_TRUE(grey(pixel(plain, at.x + io.x + 3.5, at.y + io.y + 4), 150, 215));
    ASSERT_EQ(jbox_ioplacement(first, view, 0, &io, nullptr, 1), 0);
    EXPECT_TRUE(grey(pixel(plain, at.x + io.x + 0.5, at.y + io.y + 2), 40, 150));
    // Grid points every 15 units (dots: the view's "grid" is off), white
    // between them.
    EXPECT_TRUE(grey(pixel(plain, 300, 195), 200, 240));
    EXPECT_TRUE(grey(pixel(plain, 307, 195), 250, 255));
    // The cord runs between the outlet and the inlet.
    object *line = jpatcher_get_firstline(patcher);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_get_startpoint(line, &sx, &sy);
    jpatchline_get_endpoint(line, &ex, &ey);
    EXPECT_TRUE(grey(pixel(plain, (sx + ex) / 2, (sy + ey) / 2), 0, 140));
    EXPECT_TRUE(grey(pixel(plain, (sx + ex) / 2 + 12, (sy + ey) / 2), 250, 255));
    const Rgb unframed = pixel(plain, 159, 40);
    EXPECT_TRUE(grey(unframed, 215, 255));
    jgraphics_surface_destroy(plain);

    // As the screen shows it: the selected message box has its frame, a
    // blue line one unit outside the box; the picture above had none.
    t_jsurface *shown = patcherview_probe_image(view, &area);
    ASSERT_NE(shown, nullptr);
    const Rgb frame = pixel(shown, 159, 40);
    EXPECT_GT(frame.b, frame.r + 60) << frame.r << " " << frame.g << " " << frame.b;
    EXPECT_TRUE(grey(pixel(shown, 300, 195), 200, 240));
    if (const char *keep = std::getenv("KIV_SCREENSHOTS")) {
        char name[KIV_PATH_MAX] = "";
        short folder = 0;
        const std::string file = std::string(keep) + "/patcher_snapshot.png";
        if (path_frompotentialpathname(file.c_str(), &folder, name) == 0)
            jgraphics_image_surface_writepng(shown, name, folder, 72);
    }
    jgraphics_surface_destroy(shown);
    object_free(view);
    object_free(patcher);
}

}  // namespace
