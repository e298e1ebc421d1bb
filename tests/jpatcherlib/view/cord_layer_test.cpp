// Cords painted by their layer rather than by a component each: a click or
// the pointer finds a cord by its path, not by the rectangle around it (two
// crossing cords, each picked along its own length, neither in the empty
// corners their rectangles share), and a cord is drawn where it lies, and
// drawn again where it goes when one of its boxes moves, in a picture of
// the view (written to KIV_SCREENSHOTS as cord_layer_before.png and
// cord_layer_after.png when set); thousands of cords in sight are all drawn
// (plainly) and still picked by a click (cord_layer_dense.png).

#include "mouse_support.h"

#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatchline.h"

namespace {

using namespace kivtest;

// Two cords that cross: a (top left) to b (bottom right), c (top right) to
// d (bottom left). Their rectangles are almost the same.
const char *kCross =
    R"({"patcher": {"rect": [0.0, 0.0, 600.0, 400.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "kivtest.node", "id": "a", "patching_rect": [40.0, 40.0, 40.0, 22.0]}},
   {"box": {"kivclass": "kivtest.node", "id": "b", "patching_rect": [300.0, 300.0, 40.0, 22.0]}},
   {"box": {"kivclass": "kivtest.node", "id": "c", "patching_rect": [300.0, 40.0, 40.0, 22.0]}},
   {"box": {"kivclass": "kivtest.node", "id": "d", "patching_rect": [40.0, 300.0, 40.0, 22.0]}}],
  "lines": [{"patchline": {"source": ["a", 0], "destination": ["b", 0]}},
            {"patchline": {"source": ["c", 0], "destination": ["d", 0]}}]}})";

class CordLayer : public MouseFixture
{
protected:
    void SetUp() override
    {
        node_class_named("kivtest.node");
        load(kCross);
        setSwitches(0, 0);
    }
    object *cordFrom(const char *from)
    {
        for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) == box(from))
                return l;
        return nullptr;
    }
    // The canvas point a fraction of the way along the cord.
    void along(object *cord, double f, double &x, double &y)
    {
        double sx = 0, sy = 0, ex = 0, ey = 0;
        jpatchline_get_startpoint(cord, &sx, &sy);
        jpatchline_get_endpoint(cord, &ex, &ey);
        x = sx + (ex - sx) * f;
        y = sy + (ey - sy) * f;
    }
};

TEST_F(CordLayer, AClickOrThePointerFindsACordByItsPathNotItsRectangle)
{
    object *ab = cordFrom("a"), *cd = cordFrom("c");
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(cd, nullptr);
    struct Case {
        object *cord;
        double f;
    } cases[] = {{ab, 0.25}, {ab, 0.75}, {cd, 0.25}, {cd, 0.75}};
    for (const Case &c : cases) {
        double x = 0, y = 0;
        along(c.cord, c.f, x, y);
        mouse("move", x, y);
        EXPECT_EQ(one("nearstate"), 5)
            << "hovering " << (c.cord == ab ? "ab" : "cd") << " at " << c.f;
        click(x, y);
        EXPECT_EQ(selectedLines(), std::vector<object *>{c.cord})
            << (c.cord == ab ? "ab" : "cd") << " at " << c.f;
    }
    // Inside both rectangles, on neither cord: the top and bottom middles.
    double x = 0, y = 0, x2 = 0, y2 = 0;
    along(ab, 0.05, x, y);
    along(cd, 0.05, x2, y2);
    for (const double py : {y + 2, (y + y2) / 2 + 170}) {
        const double px = (x + x2) / 2;
        click(px, py);
        EXPECT_TRUE(selectedLines().empty()) << px << ", " << py;
        mouse("move", px, py);
        EXPECT_NE(one("nearstate"), 5) << px << ", " << py;
    }
    // Where they cross, the selected one is picked first.
    click(500, 380);
    along(cd, 0.25, x, y);
    click(x, y);
    along(ab, 0.5, x, y);
    click(x, y);
    EXPECT_EQ(selectedLines(), std::vector<object *>{cd});
}

// Pixels of the view's picture: whether the canvas point shows a cord (dark
// against the light canvas).
bool dark(t_jsurface *s, double x, double y)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            t_jrgba c{};
            jgraphics_image_surface_get_pixel(s, (int)x + dx, (int)y + dy, &c);
            if (c.red + c.green + c.blue < 1.5)
                return true;
        }
    return false;
}

void keep(t_jsurface *s, const char *name)
{
    const char *folder = std::getenv("KIV_SCREENSHOTS");
    if (!folder)
        return;
    char file[KIV_PATH_MAX] = "";
    short path = 0;
    const std::string full = std::string(folder) + "/" + name;
    if (path_frompotentialpathname(full.c_str(), &path, file) == 0)
        jgraphics_image_surface_writepng(s, file, path, 72);
}

TEST_F(CordLayer, ACordIsDrawnWhereItLiesAndFollowsAMovedBox)
{
    object *cd = cordFrom("c");
    ASSERT_NE(cd, nullptr);
    t_rect area = {0, 0, 400, 360};
    double x = 0, y = 0;
    along(cd, 0.25, x, y);
    t_jsurface *before = patcherview_probe_image(view, &area);
    ASSERT_NE(before, nullptr);
    keep(before, "cord_layer_before.png");
    EXPECT_TRUE(dark(before, x, y)) << x << ", " << y;
    EXPECT_FALSE(dark(before, x, y + 40)) << x << ", " << y + 40;
    jgraphics_surface_destroy(before);

    // d moves right under c: the cord now runs straight down from c.
    t_rect r = rect("d");
    r.x = 300;
    jbox_set_patching_rect(box("d"), &r);
    double nx = 0, ny = 0;
    along(cd, 0.5, nx, ny);
    t_jsurface *after = patcherview_probe_image(view, &area);
    ASSERT_NE(after, nullptr);
    keep(after, "cord_layer_after.png");
    EXPECT_FALSE(dark(after, x, y)) << "where it was: " << x << ", " << y;
    EXPECT_TRUE(dark(after, nx, ny)) << "where it is: " << nx << ", " << ny;
    jgraphics_surface_destroy(after);
}

// Two rows of forty boxes of two outlets, every outlet of the top row
// corded to every box of the bottom row: 3,200 cords in sight.
std::string dense()
{
    std::string b, l;
    for (int i = 0; i < 80; ++i)
        b += std::string(i ? "," : "") + R"({"box": {"kivclass": "newobj", "id": "n)" +
             std::to_string(i) + R"(", "text": "t b b", "patching_rect": [)" +
             std::to_string(20 + (i % 40) * 40) + ", " + std::to_string(i < 40 ? 40 : 400) +
             R"(, 30.0, 22.0]}})";
    for (int from = 0; from < 40; ++from)
        for (int outlet = 0; outlet < 2; ++outlet)
            for (int to = 40; to < 80; ++to)
                l += std::string(l.empty() ? "" : ",") + R"({"patchline": {"source": ["n)" +
                     std::to_string(from) + R"(", )" + std::to_string(outlet) +
                     R"(], "destination": ["n)" + std::to_string(to) + R"(", 0]}})";
    return R"({"patcher": {"rect": [0.0, 0.0, 1700.0, 500.0], "locked": 0, "boxes": [)" + b +
           R"(], "lines": [)" + l + "]}}";
}

class DenseCords : public CordLayer
{
protected:
    void SetUp() override { load(dense().c_str()); }
};

TEST_F(DenseCords, ThousandsInSightAreAllDrawnAndPickedByAClick)
{
    std::vector<object *> lines;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 3200u);
    auto paints = [&](object *line) {
        double v = -1;
        EXPECT_EQ(patcherview_probe(view, "paintcount", line, &v, 1), 1);
        return v;
    };
    std::vector<double> before;
    for (object *l : lines)
        before.push_back(paints(l));
    t_rect area = {0, 0, 1700, 440};
    t_jsurface *shown = patcherview_probe_image(view, &area);
    ASSERT_NE(shown, nullptr);
    keep(shown, "cord_layer_dense.png");
    size_t painted = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        painted += paints(lines[i]) > before[i];
    EXPECT_EQ(painted, lines.size());
    // The last cord, from the top row's right end down to the bottom row's
    // right end, runs alone near its end; above the top row is bare canvas.
    object *last = lines.back();
    double x = 0, y = 0;
    along(last, 0.9, x, y);
    EXPECT_TRUE(dark(shown, x, y)) << x << ", " << y;
    EXPECT_FALSE(dark(shown, 800, 15));
    jgraphics_surface_destroy(shown);
    // A click in the thick of them selects one.
    object *left = nullptr;
    for (object *l : lines)
        if (jpatchline_get_box1(l) == box("n0") && jpatchline_get_box2(l) == box("n40"))
            left = l;
    ASSERT_NE(left, nullptr);
    along(left, 0.5, x, y);
    click(x, y);
    EXPECT_EQ(selectedLines().size(), 1u) << x << ", " << y;
}

}  // namespace
