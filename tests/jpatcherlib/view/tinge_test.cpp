// The tinge: over the span of the boxes named, grown by 4 units; it waits
// (or, kept, waits for "fadetinge"), then fades in twentieths of its alpha
// and deletes itself; unknown boxes get none; its corners scale with the
// zoom.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include "support/test_classes.h"
#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view/headless_view.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kivtest::as_method;

template <typename F> F as_fn(method m)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(m));
}

class TingeTest : public kivtest::HeadlessViewTest
{
protected:
    void SetUp() override { open(kivtest::kTwoPrintBoxes); }
    void *tinge(std::vector<const char *> ids, long keep)
    {
        std::vector<atom> boxes(ids.size());
        for (size_t i = 0; i < ids.size(); i++)
            atom_setsym(&boxes[i], S(ids[i]));
        method m = zgetfn(view, S("tinge"));
        return as_fn<void *(*)(object *, long, atom *, atom *, long, long, long)>(m)(
            view, (long)boxes.size(), boxes.data(), nullptr, 0, 0, keep);
    }
    std::vector<double> probe(const char *what, std::vector<double> in = {})
    {
        double out[8] = {0};
        for (size_t i = 0; i < in.size(); i++)
            out[i] = in[i];
        long n = patcherview_tingeprobe(view, what, out, 8);
        return n < 0 ? std::vector<double>() : std::vector<double>(out, out + n);
    }
    double count() { return probe("count")[0]; }
    // Ticks until only `left` tinges remain; how many it took.
    int ticks_to_vanish(double left = 0)
    {
        for (int i = 1; i < 100; i++)
            if (probe("tick")[0] == left)
                return i;
        return -1;
    }
};

}  // namespace

TEST_F(TingeTest, CoversTheSpanAndFadesByItself)
{
    EXPECT_EQ(tinge({"obj-1", "obj-2"}, 0), nullptr) << "no handle unless kept";
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(probe("bounds"), (std::vector<double>{16, 26, 168, 100}));
    EXPECT_DOUBLE_EQ(probe("alpha")[0], 0.5);
    // The first tick ends the wait; then each lowers the alpha by 0.05 until
    // nothing is left and the tinge is gone.
    probe("tick");
    EXPECT_NEAR(probe("alpha")[0], 0.45, 1e-9);
    const int left = ticks_to_vanish();
    EXPECT_GE(left, 9);
    EXPECT_LE(left, 10);
}

TEST_F(TingeTest, KeptTingeWaitsForItsFade)
{
    void *kept = tinge({"obj-2"}, 1);
    ASSERT_NE(kept, nullptr);
    tinge({"obj-1"}, 0);
    EXPECT_EQ(count(), 2);
    EXPECT_GT(ticks_to_vanish(1), 0) << "the other one fades";
    EXPECT_DOUBLE_EQ(probe("alpha")[0], 0.5) << "the kept one waits";
    method fade = zgetfn(view, S("fadetinge"));
    as_fn<void (*)(object *, void *)>(fade)(view, kept);
    const int ticks = ticks_to_vanish();
    EXPECT_GE(ticks, 10);
    EXPECT_LE(ticks, 11);
}

TEST_F(TingeTest, NothingForUnknownBoxesAndCornersScaleWithZoom)
{
    EXPECT_EQ(tinge({"obj-9"}, 1), nullptr);
    EXPECT_EQ(count(), 0);
    // A pixel three in from the corner is inside the rounding of radius 9
    // at zoom 1, outside the rounding of radius 18 at zoom 2.
    struct Case {
        double zoom;
        bool filled;
    } cases[] = {{1.0, true}, {2.0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zoom);
        object_attr_setfloat(view, S("zoomfactor"), c.zoom);
        tinge({"obj-1"}, 0);
        EXPECT_EQ(probe("pixel", {3, 3})[0] > 0, c.filled);
        EXPECT_GT(probe("pixel", {20 * c.zoom, 15 * c.zoom})[0], 0) << "the middle is filled";
        ticks_to_vanish();
    }
}
