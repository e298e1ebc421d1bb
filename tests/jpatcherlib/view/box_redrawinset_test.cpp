// A box's "redrawcontents" repaints its component inside the border its
// drawing parameters give (three units for a box that answers with its own,
// one for a plain box), while "redraw" repaints up to the frame's margin.

#include "jpatcherlib/document/framed_box.h"
#include "mouse_support.h"

#include "kiv/jbox.h"
#include "kiv/jpatcher_views.h"

extern "C" long patcherview_boxrepaintprobe(object *view, object *box, double *out, long n);

namespace {

using namespace kivtest;

const char *kBoxes =
    R"({"patcher": {"rect": [0.0, 0.0, 300.0, 200.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "kivtest.node", "id": "plain", "patching_rect": [40.0, 40.0, 60.0, 20.0]}},
   {"box": {"kivclass": "kivtest.framed", "id": "framed", "patching_rect": [160.0, 40.0, 60.0, 40.0]}}],
  "lines": []}})";

class BoxRedrawInset : public MouseFixture
{
protected:
    void SetUp() override
    {
        node_class_named("kivtest.node");
        register_framed_box();
        load(kBoxes);
    }
};

TEST_F(BoxRedrawInset, ContentsRedrawStaysInsideTheBoxsBorder)
{
    struct Case {
        const char *id;
        bool contents;
        double inset;  // beyond the margin
    } cases[] = {
        {"framed", true, 3},
        {"plain", true, 1},
        {"framed", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.contents ? " contents" : " whole"));
        t_jbox *b = (t_jbox *)box(c.id);
        ASSERT_NE(b, nullptr);
        if (c.contents)
            jbox_redrawcontents(b);
        else
            jbox_redraw(b);
        jpatcher_redrawpendingnow(patcher);
        double out[7] = {0};
        ASSERT_EQ(patcherview_boxrepaintprobe(view, (object *)b, out, 7), 7);
        const double width = out[4], height = out[5], margin = out[6];
        const double i = margin + c.inset;
        EXPECT_EQ(out[0], i);
        EXPECT_EQ(out[1], i);
        EXPECT_EQ(out[2], width - 2 * i);
        EXPECT_EQ(out[3], height - 2 * i);
    }
}

}  // namespace
