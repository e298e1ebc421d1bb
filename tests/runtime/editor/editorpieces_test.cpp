// The run-only program's box frame and drag hover help: a box's ports and
// presentation mark by the view's state, as the view paints them, and the
// hover help that says what a drag over the patcher would do and goes when
// the drag leaves.

#include "jpatcherlib/view/headless_view.h"

#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/mess.h"
#include "kiv/patcher.h"
#include "kiv/variant.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>

using namespace kivtest;

extern "C" long jclue_getlast(const char **headline, const char **text);

namespace {

class RunOnlyEditorPieces : public HeadlessViewTest
{
protected:
    void TearDown() override
    {
        HeadlessViewTest::TearDown();
        kiv_setrunonly(0);
    }
};

// The pixel of a surface, 8-bit per channel.
struct Pixel {
    int r, g, b, a;
};
Pixel pixel(t_jsurface *s, int x, int y)
{
    t_jrgba c{};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    auto q = [](double v) { return (int)(v * 255 + 0.5); };
    return {q(c.red), q(c.green), q(c.blue), q(c.alpha)};
}

}  // namespace

TEST_F(RunOnlyEditorPieces, PortsAndThePresentationMarkFollowTheViewsState)
{
    open(R"({"patcher": {"rect": [0.0, 0.0, 200.0, 100.0], "locked": 0, "boxes": [
      {"box": {"kivclass": "newobj", "id": "t", "text": "t b", "patching_rect": [20.0, 20.0, 60.0, 22.0],
               "presentation_rect": [20.0, 20.0, 60.0, 22.0]}}]}})");
    object *t = box("t");
    const double red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    ASSERT_EQ(object_attr_setdouble_array(patcher, gensym("unlocked_iocolor"), 4, red), 0);
    ASSERT_EQ(object_attr_setdouble_array(patcher, gensym("locked_iocolor"), 4, green), 0);
    t_rect in0{};
    ASSERT_EQ(jbox_ioplacement(t, view, 0, &in0, nullptr, 0), 0);
    const int px = (int)(20 + in0.x + in0.width / 2), py = 21;

    enum Port { none, unlocked, locked };
    struct Case {
        const char *what;
        long locked, drawio, presentationview, inpresentation;
        Port port;
        bool mark;
    } cases[] = {
        {"unlocked", 0, 0, 0, 0, unlocked, false},
        {"locked", 1, 0, 0, 0, none, false},
        {"locked, ports shown", 1, 1, 0, 0, locked, false},
        {"presentation box, unlocked", 0, 0, 0, 1, unlocked, true},
        {"presentation box, locked", 1, 1, 0, 1, locked, false},
        {"presentation view", 0, 1, 1, 1, none, false},
    };
    kiv_setrunonly(1);
    for (const Case &c : cases) {
        // The flag comes with the box's class; a change of it is told as a
        // change of the ports, so that the frame is drawn again.
        ((t_jbox *)t)->b_drawiolocked = (char)c.drawio;
        jpatcher_boxnotify(patcher, t, gensym("inletoutlet"));
        object_attr_setlong(t, gensym("presentation"), c.inpresentation);
        if (object_attr_getlong(view, gensym("locked")) != c.locked)
            object_method(view, gensym("lock"));
        object_attr_setlong(view, gensym("presentation"), c.presentationview);
        t_rect area = {0, 0, 120, 70};
        t_jsurface *s = patcherview_probe_image(view, &area);
        ASSERT_NE(s, nullptr) << c.what;
        const Pixel port = pixel(s, px, py);
        // The salmon ring lies faintly over the ports.
        const bool isred = port.r > 240 && port.g<60, isgreen = port.g> 200 && port.r < 90;
        EXPECT_EQ(isred, c.port == unlocked) << c.what;
        EXPECT_EQ(isgreen, c.port == locked) << c.what;
        // The salmon ring reaches 2.5 units outside the box, where nothing
        // else is painted.
        const Pixel outside = pixel(s, 18, 31);
        if (c.mark)
            EXPECT_TRUE(outside.r > outside.g + 10 && outside.r > outside.b + 10)
                << c.what << ": " << outside.r << " " << outside.g << " " << outside.b;
        else
            EXPECT_FALSE(outside.r > outside.g + 10 && outside.r > outside.b + 10) << c.what;
        jgraphics_surface_destroy(s);
    }
}

TEST_F(RunOnlyEditorPieces, ADragOverThePatcherSaysWhatADropWouldDoUntilItLeaves)
{
    open(kTwoPrintBoxes);
    const std::string drag = jdrag_url_tostring("object:kivtest.node");
    const char *headline = nullptr, *text = nullptr;

    // The main program writes no hover help while dragging.
    jclue_writetext(0, "before", "");
    ASSERT_EQ(patcherview_dragprobe(view, "interested", drag.c_str(), 0, 0), 1);
    patcherview_dragprobe(view, "enter", drag.c_str(), 300, 250);
    patcherview_dragprobe(view, "move", drag.c_str(), 301, 251);
    jclue_getlast(&headline, &text);
    EXPECT_STREQ(headline, "before");
    patcherview_dragprobe(view, "exit", drag.c_str(), 0, 0);

    kiv_setrunonly(1);
    ASSERT_EQ(patcherview_dragprobe(view, "interested", drag.c_str(), 0, 0), 1);
    patcherview_dragprobe(view, "enter", drag.c_str(), 300, 250);
    patcherview_dragprobe(view, "move", drag.c_str(), 301, 251);
    jclue_getlast(&headline, &text);
    const std::string h = headline;
    EXPECT_EQ(h.rfind("Drag ", 0), 0u) << h;
    EXPECT_EQ(h.substr(h.size() - std::string(" to patcher").size()), " to patcher") << h;
    EXPECT_STRNE(text, "") << "the first action's description";
    patcherview_dragprobe(view, "exit", drag.c_str(), 0, 0);
    jclue_getlast(&headline, &text);
    EXPECT_STREQ(headline, "");
    EXPECT_STREQ(text, "");
}
