// The editing aids that watch the mouse: the assistance delay (short when
// the same box is pointed at again soon), the connect hints, the inlet and
// outlet hilite and box hover, and the signal meter's lit segments.

#include "kiv/atom.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view/headless_view.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char *kFixture =
    R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "pack 0 0", "patching_rect": [20.0, 30.0, 80.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-2", "text": "print b", "patching_rect": [120.0, 100.0, 60.0, 22.0]}}]}})";

class AssistanceTest : public kivtest::HeadlessViewTest
{
protected:
    void SetUp() override { open(kFixture); }
    double ask(const char *what, const char *id = nullptr, long index = 0, double in = 0)
    {
        double out[2] = {in, 0};
        object *box = id ? jpatcher_getboxfromid(patcher, S(id)) : nullptr;
        return patcherview_assistprobe(view, what, box, index, out, 2) < 0 ? -99 : out[0];
    }
    // Points at a port at a time (ms); the assistance delay that follows.
    // The pointer leaves whatever it was over first.
    double point(const char *what, const char *id, long index, long at)
    {
        ask("exitbox");
        patcherview_assistprobe(view, "clock", nullptr, at, nullptr, 0);
        return ask(what, id, index);
    }
    std::string clue() { return patcherview_assisttext(view, "clue"); }
};

}  // namespace

TEST_F(AssistanceTest, SameBoxSoonAgainWaitsLess)
{
    EXPECT_EQ(ask("listeners"), 5);
    struct Step {
        const char *what;
        const char *box;
        long at;
        double delay;
    } steps[] = {
        {"enterinlet", "obj-1", 10000, 750},   // first time
        {"enterinlet", "obj-1", 11500, 200},   // the same box within 2 s
        {"enterinlet", "obj-1", 14000, 750},   // 2.5 s later
        {"enteroutlet", "obj-1", 14900, 200},  // an outlet within 1 s
        {"enteroutlet", "obj-1", 16000, 750},  // an outlet after 1.1 s
        {"enterinlet", "obj-2", 16100, 750},   // another box
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.what) + " " + s.box + " at " + std::to_string(s.at));
        EXPECT_EQ(point(s.what, s.box, 0, s.at), s.delay);
    }
}

TEST_F(AssistanceTest, ConnectHintsFollowTheGesture)
{
    point("enterinlet", "obj-1", 0, 1000);
    EXPECT_EQ(clue(), "Drag to connect from this inlet");
    point("enteroutlet", "obj-1", 0, 1000);
    EXPECT_EQ(clue(), "Click and drag to connect from the outlet");
    ask("exitoutlet", "obj-1");
    EXPECT_EQ(clue(), "");
    ask("connectbegin");
    point("enterinlet", "obj-2", 0, 2000);
    EXPECT_EQ(clue(), "Click to connect to highlighted inlet");
    point("enteroutlet", "obj-2", 0, 2000);
    EXPECT_EQ(clue(), "Click and drag to connect to highlighted outlet");
    ask("connectend");
    point("enterinlet", "obj-2", 0, 3000);
    EXPECT_EQ(clue(), "Drag to connect from this inlet");
}

TEST_F(AssistanceTest, PortsLightAndBoxesHover)
{
    ask("enterinlet", "obj-1", 1);
    EXPECT_EQ(ask("inlethilite", "obj-1"), 1);
    ask("exitinlet", "obj-1", 1);
    EXPECT_EQ(ask("inlethilite", "obj-1"), -1);
    ask("enteroutlet", "obj-1", 0);
    EXPECT_EQ(ask("outlethilite", "obj-1"), 0);
    ask("exitoutlet", "obj-1", 0);
    EXPECT_EQ(ask("outlethilite", "obj-1"), -1);
    ask("enterbox", "obj-2");
    EXPECT_EQ(ask("hover", "obj-2"), 1);
    ask("exitbox", "obj-2");
    EXPECT_EQ(ask("hover", "obj-2"), 0);
}

TEST_F(AssistanceTest, MeterLightsThreeDecibelsASegment)
{
    const std::pair<double, double> cases[] = {
        {0.0, 0}, {1e-7, 0}, {0.001, 0}, {0.1, 6}, {0.5, 10}, {0.9, 12}, {1.0, 12}, {4.0, 12},
    };
    for (const auto &[level, lit] : cases) {
        SCOPED_TRACE(level);
        EXPECT_EQ(ask("meter", nullptr, 0, level), lit);
    }
}
