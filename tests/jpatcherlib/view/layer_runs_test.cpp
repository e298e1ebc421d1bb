// Boxes held in runs of their stacking order: a box far down the order
// still paints over an early one it covers, bringing to front and sending
// to back reorder across runs, and a box moved far from its neighbours is
// painted, placed and zoomed where it went. Checked in offscreen pictures
// against a lone message box and a lone object box of the same picture,
// which is written (layer_runs.png) when KIV_SCREENSHOTS names a folder.

#include "kiv/atom.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/symbol.h"

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kiv/patcherwindow.h"

namespace {

std::string box(const std::string &cls, int id, double x, double y)
{
    return R"({"box": {"kivclass": ")" + cls + R"(", "id": "obj-)" + std::to_string(id) +
           R"(", "text": "t b", "patching_rect": [)" + std::to_string(x) + "," + std::to_string(y) +
           ", 60, 20]}}";
}

// Box 0 (a message) and box 149 (an object box) share one place, many
// runs apart; box 1 is a lone message, box 2 a lone object box.
std::string patch()
{
    std::string text = R"({"patcher": {"rect": [0, 0, 400, 300], "boxes": [)";
    text += box("message", 0, 10, 10) + "," + box("message", 1, 10, 200) + "," +
            box("newobj", 2, 10, 100);
    for (int i = 3; i < 149; i++)
        text += "," + box("newobj", i, 100 + (i % 40) * 70, 400 + (i / 40) * 30);
    text += "," + box("newobj", 149, 10, 10) + R"(], "lines": [)";
    // Cords across the overlap and between runs.
    text += R"({"patchline": {"source": ["obj-0", 0], "destination": ["obj-2", 0]}},)";
    text += R"({"patchline": {"source": ["obj-149", 0], "destination": ["obj-1", 0]}},)";
    text += R"({"patchline": {"source": ["obj-3", 0], "destination": ["obj-149", 0]}}]}})";
    return text;
}

struct Picture {
    object *view;
    t_jsurface *s = nullptr;
    Picture(object *v, t_rect area) : view(v)
    {
        s = (t_jsurface *)object_method(view, S("getimage"), &area);
    }
    ~Picture()
    {
        if (s)
            jgraphics_surface_destroy(s);
    }
    long at(int x, int y) const
    {
        t_jrgba c;
        jgraphics_image_surface_get_pixel(s, x, y, &c);
        return (long)(c.red * 255 + 0.5) << 16 | (long)(c.green * 255 + 0.5) << 8 |
               (long)(c.blue * 255 + 0.5);
    }
};

class LayerRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        patcherwindow_init();
        patcher = kivtest::load_document(patch());
        ASSERT_NE(patcher, nullptr);
        view = kivtest::new_headless_view(patcher);
        ASSERT_NE(view, nullptr);
        early = jpatcher_getboxfromid(patcher, S("obj-0"));
        late = jpatcher_getboxfromid(patcher, S("obj-149"));
    }
    void TearDown() override
    {
        if (view)
            object_free(view);
        if (patcher)
            object_free(patcher);
    }
    // What shows inside the shared place: 'm' the message, 'o' the object
    // box, '?' neither.
    char front()
    {
        Picture p(view, {0, 0, 400, 300});
        const long here = p.at(62, 25);
        return here == p.at(62, 215) ? 'm' : here == p.at(62, 115) ? 'o' : '?';
    }

    object *patcher = nullptr, *view = nullptr, *early = nullptr, *late = nullptr;
};

TEST_F(LayerRuns, StackingOrderHoldsAcrossRuns)
{
    {
        Picture p(view, {0, 0, 400, 300});
        ASSERT_NE(p.s, nullptr);
        ASSERT_NE(p.at(62, 215), p.at(62, 115)) << "the two kinds of box must look different";
        if (const char *keep = std::getenv("KIV_SCREENSHOTS")) {
            char name[KIV_PATH_MAX] = "";
            short folder = 0;
            const std::string file = std::string(keep) + "/layer_runs.png";
            if (path_frompotentialpathname(file.c_str(), &folder, name) == 0)
                jgraphics_image_surface_writepng(p.s, name, folder, 72);
        }
    }
    EXPECT_EQ(front(), 'o');
    jbox_bringtofront(early);
    EXPECT_EQ(front(), 'm');
    jbox_sendtoback(early);
    EXPECT_EQ(front(), 'o');
    jbox_bringtofront(late);
    EXPECT_EQ(front(), 'o');
    jbox_sendtoback(late);
    EXPECT_EQ(front(), 'm');
}

TEST_F(LayerRuns, AMoveFarFromTheRunPlacesPaintsAndZoomsTheBox)
{
    // A box's component stands out from its rectangle by its margin (7
    // pixels at zoom 1), which grows with the zoom.
    const double origin = 32768, m = 7;
    t_rect far = {330, 250, 60, 20};
    jbox_set_patching_rect(early, &far);
    double b[4] = {0};
    ASSERT_EQ(patcherview_probe(view, "boxbounds", early, b, 4), 4);
    EXPECT_EQ(b[0], origin + 330 - m);
    EXPECT_EQ(b[1], origin + 250 - m);
    EXPECT_EQ(b[2], 60 + 2 * m);
    EXPECT_EQ(b[3], 20 + 2 * m);
    {
        Picture there(view, {320, 240, 100, 40});
        Picture ref(view, {0, 190, 100, 40});
        EXPECT_EQ(there.at(62, 25), ref.at(62, 25));
    }
    EXPECT_EQ(front(), 'o');  // the place it left shows the box that was under it
    patcherview_set_zoomfactor(view, 2.0);
    ASSERT_EQ(patcherview_probe(view, "boxbounds", early, b, 4), 4);
    EXPECT_EQ(b[0], origin + 660 - 2 * m);
    EXPECT_EQ(b[1], origin + 500 - 2 * m);
    EXPECT_EQ(b[2], 120 + 4 * m);
    patcherview_set_zoomfactor(view, 1.0);
    t_rect back = {10, 10, 60, 20};
    jbox_set_patching_rect(early, &back);
    ASSERT_EQ(patcherview_probe(view, "boxbounds", early, b, 4), 4);
    EXPECT_EQ(b[0], origin + 10 - m);
    jbox_bringtofront(early);
    EXPECT_EQ(front(), 'm');
}

}  // namespace
