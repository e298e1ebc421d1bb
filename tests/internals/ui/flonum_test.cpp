// The floating-point number box: numbers at its inlet shown and sent,
// "set" without output, values to and from the parameter layer without a
// second output, dragging in whole or hundredth steps, its attributes saved
// and read back unchanged, and its painted number. The painted boxes are
// written to flonum_patcher.png beside this file when KIV_FLONUM_PNG is set.

#include "internals/ctl_harness.h"
#include "internals/ui/one_box.h"
#include "jpatcherlib/patcher_support.h"

#include "kiv/atom.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kiv/patcherwindow.h"

namespace {

using ctltest::Capture;
using ctltest::send;

// Builds a one-box patcher document with a box 60 wide; the drag test relies on that width, since
// its presses at x 10 and x 50 must fall in opposite halves.
std::string one_flonum(const std::string &attrs)
{
    return uitest::one_box("flonum", attrs, "[10.0, 10.0, 60.0, 22.0]");
}

using uitest::Loaded;

TEST(Flonum, HoldsAndSendsNumbers)
{
    // An empty string in the messages is a bang, which sends the held value again. So 2.5, bang, 7
    // gives three outputs, while "set 3", "set 4", bang gives just "float 4": neither set sends,
    // and the later one replaces the earlier.
    struct Case {
        std::vector<const char *> in;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {{"2.5", "", "7"}, {"float 2.5", "float 2.5", "float 7"}},
        {{"set -1.25", ""}, {"float -1.25"}},
        {{"set 3", "set 4", ""}, {"float 4"}},
    };
    // A new box for each case keeps a value held in one from leaking into the next.
    for (const Case &c : cases) {
        Loaded l(one_flonum(""));
        ASSERT_NE(l.box, nullptr);
        Capture cap;
        cap.watch(l.box);
        for (const char *m : c.in)
            send(l.box, m);
        EXPECT_EQ(cap.take(), c.out);
    }
}

TEST(Flonum, AnswersTheParameterLayerWithoutSendingTwice)
{
    Loaded l(one_flonum(""));
    ASSERT_NE(l.box, nullptr);
    object *x = jbox_get_object(l.box);
    Capture cap;
    cap.watch(l.box);
    atom v;
    // 0.75 has an exact binary form, so storing it in an atom and reading it back loses nothing to
    // rounding.
    atom_setfloat(&v, 0.75);
    object_method(x, gensym("setvalueof"), (void *)1, &v);
    // The same value a second time must stay silent; the single "float 0.75" expected below covers
    // both calls.
    object_method(x, gensym("setvalueof"), (void *)1, &v);
    EXPECT_EQ(cap.take(), std::vector<std::string>{"float 0.75"});
    long count = 0;
    // The null pointer and zero count ask the box to supply the atoms itself; the test then owns
    // them and frees them at the end.
    atom *atoms = nullptr;
    EXPECT_EQ((long)(intptr_t)object_method(x, gensym("getvalueof"), &count, &atoms), 0);
    // A fatal check, because the lines after it read the first atom.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_gettype(atoms), ATOM_FLOAT);
    EXPECT_DOUBLE_EQ(atom_getfloat(atoms), 0.75);
    sysmem_freeptr(atoms);
}

// Upwards is more: whole steps from the left half, hundredths from the
// right, counted from the press.
TEST(Flonum, DraggingStepsTheValue)
{
    // The ys are absolute pointer heights, not distances moved, and each is measured against the
    // press.
    struct Drag {
        t_pt down;
        std::vector<double> ys;
        std::vector<std::string> out;
    };
    // From a start of 1 and a press at y 11, moving to 8 is 3 up and gives 4, to 1 gives 11, and
    // to 21 is 10 down and gives -9. The repeated 1 changes nothing and sends nothing. On the
    // right half, 5 up adds 0.05 and 5 down takes 0.05 off the same starting 1.
    const Drag drags[] = {
        {{10, 11}, {8, 1, 1, 21}, {"float 4", "float 11", "float -9"}},
        {{50, 11}, {6, 16}, {"float 1.05", "float 0.95"}},
    };
    for (const Drag &d : drags) {
        Loaded l(one_flonum(""));
        ASSERT_NE(l.box, nullptr);
        object *view = kivtest::new_headless_view(l.patcher);
        ASSERT_NE(view, nullptr);
        object *x = jbox_get_object(l.box);
        send(l.box, "set 1");
        Capture cap;
        cap.watch(l.box);
        using MouseFn = long (*)(object *, object *, t_pt, long);
        // The lookup returns an untyped method pointer, so the signature it is cast to must match
        // the handler's, with the point passed by value.
        auto fn = [&](const char *s) {
            return reinterpret_cast<MouseFn>(
                reinterpret_cast<void (*)()>(object_getmethod(x, gensym(s))));
        };
        fn("mousedown")(x, view, d.down, 0);
        for (double y : d.ys)
            fn("mousedrag")(x, view, t_pt{d.down.x, y}, 0);
        EXPECT_EQ(cap.take(), d.out);
        // The view goes before the patcher it shows, which is released when the loaded document
        // leaves scope.
        object_free(view);
    }
}

TEST(Flonum, SavesItsAttributesAndReadsThemBackUnchanged)
{
    Loaded first(one_flonum(R"("numdecimalplaces": 3, "bgcolor": [0.2, 0.2, 0.2, 1.0], )"
                            R"("textcolor": [1.0, 1.0, 1.0, 1.0], "fontsize": 14.0)"));
    ASSERT_NE(first.box, nullptr);
    const std::string written = kivtest::write_document(first.patcher);
    // Comparing the two saves alone would miss an attribute dropped at the first load, as it would
    // be absent from both; these entries are looked for by their text.
    for (const char *entry : {"\"kivclass\" : \"flonum\"", "\"numdecimalplaces\" : 3",
                              "\"textcolor\" : [ 1.0, 1.0, 1.0, 1.0 ]", "\"fontsize\" : 14.0"})
        EXPECT_NE(written.find(entry), std::string::npos) << entry << "\n" << written;
    // The written text is the patcher's contents alone, so it is wrapped in the outer key before
    // loading.
    Loaded again("{\"patcher\": " + written + "}");
    ASSERT_NE(again.patcher, nullptr);
    EXPECT_EQ(kivtest::write_document(again.patcher), written);
}

// Counts the pixels of the area near the colour, to see text was drawn.
int count_near(t_jsurface *s, t_rect a, double r, double g, double b)
{
    int n = 0;
    // The far edges are excluded: an area at x 20 with width 66 covers columns 20 to 85.
    for (int y = (int)a.y; y < (int)(a.y + a.height); y++)
        for (int x = (int)a.x; x < (int)(a.x + a.width); x++) {
            t_jrgba c{};
            jgraphics_image_surface_get_pixel(s, x, y, &c);
            // The wide tolerance lets in blended pixels at the edges of glyphs. Each match adds
            // one, and alpha is ignored.
            n += std::abs(c.red - r) < .35 && std::abs(c.green - g) < .35 &&
                 std::abs(c.blue - b) < .35;
        }
    return n;
}

TEST(Flonum, PaintsItsNumber)
{
    patcherwindow_init();
    object *patcher = kivtest::load_document(
        R"({"patcher": {"rect": [0.0, 0.0, 200.0, 80.0], "locked": 1, "boxes": [)"
        R"({"box": {"kivclass": "flonum", "id": "obj-1", "patching_rect": [10.0, 10.0, 80.0, 22.0]}},)"
        R"({"box": {"kivclass": "flonum", "id": "obj-2", "patching_rect": [10.0, 45.0, 80.0, 22.0],)"
        R"( "numdecimalplaces": 2, "bgcolor": [0.1, 0.1, 0.4, 1.0], "textcolor": [1.0, 1.0, 0.0, 1.0]}},)"
        R"({"box": {"kivclass": "flonum", "id": "obj-3", "patching_rect": [110.0, 10.0, 80.0, 22.0]}}]}})");
    ASSERT_NE(patcher, nullptr);
    // The values go in before the view is made, so that its image shows them; the third box gets
    // none and keeps its initial zero.
    send(jpatcher_getboxfromid(patcher, gensym("obj-1")), "440");
    send(jpatcher_getboxfromid(patcher, gensym("obj-2")), "-3.14159");
    object *view = kivtest::new_headless_view(patcher);
    ASSERT_NE(view, nullptr);
    t_rect area = {0, 0, 200, 80};
    t_jsurface *shot = (t_jsurface *)object_method(view, gensym("getimage"), &area);
    ASSERT_NE(shot, nullptr);
    // "440." is wider than "0." and both are dark on the light ground; the
    // second box's digits are yellow on blue.
    const int wide = count_near(shot, {20, 13, 66, 16}, 0, 0, 0);
    // This area lies 100 further right, just as the third box does from the first, so both counts
    // cover the same part of a box and differ by their digits.
    const int narrow = count_near(shot, {120, 13, 66, 16}, 0, 0, 0);
    EXPECT_GT(narrow, 4);
    EXPECT_GT(wide, narrow + 4);
    // The ground's blue of 0.4 is outside the tolerance around yellow's 0, as are its red and
    // green around 1, so plain background is not counted.
    EXPECT_GT(count_near(shot, {22, 48, 66, 16}, 1, 1, 0), 10);
    if (const char *out = std::getenv("KIV_FLONUM_PNG")) {
        // A variable set but empty selects the default path; other text is used as the path
        // itself.
        const std::string file = *out ? out : KIV_TEST_DATA "/../internals/ui/flonum_patcher.png";
        EXPECT_EQ(jgraphics_image_surface_writepng(shot, file.c_str(), 0, 72), 0);
    }
    jgraphics_surface_destroy(shot);
    object_free(view);
    object_free(patcher);
}

}  // namespace
