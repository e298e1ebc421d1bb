// The patcher frame's arithmetic: frame bounds for content, keeping a
// window on made-up monitors, the toolbar layout length along the long side,
// and the zoom that shows a canvas rectangle.

#include "jpatcherlib/view/frame/PatcherFrameGeometry.h"

#include <gtest/gtest.h>

namespace {

using juce::Rectangle;
using namespace patcherframe;

TEST(FrameGeometry, FrameBoundsGrowByTheToolbarsBarsAndOpenDrawer)
{
    struct Case {
        Surround s;
        Rectangle<int> expected;
    };
    Surround none;
    Surround all;
    all.toolbar[bottom] = 34, all.toolbar[top] = 34, all.toolbar[left] = 34,
    all.toolbar[right] = 34;
    all.barsAbove = 20;
    Surround drawerShut = all;
    drawerShut.divider = 6, drawerShut.drawer = 300;
    Surround drawerOpen = drawerShut;
    drawerOpen.drawerOpen = true;
    const Case cases[] = {
        {none, {100, 100, 400, 300}},
        {all, {66, 46, 468, 388}},
        // A shut drawer adds nothing even with sizes kept.
        {drawerShut, {66, 46, 468, 388}},
        {drawerOpen, {66, 46, 774, 388}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frameBoundsForContent({100, 100, 400, 300}, c.s), c.expected);
}

TEST(FrameGeometry, WindowsStayOnTheirMonitor)
{
    const Rectangle<int> monitor(0, 0, 1000, 800);
    struct Case {
        const char *what;
        Rectangle<int> wanted;
        int frameX;
        bool drawer;
        int previousShortfall;
        Rectangle<int> expected;
        int duration, shortfall;
    };
    const Case cases[] = {
        {"fits", {100, 100, 400, 300}, 100, false, 0, {100, 100, 400, 300}, 200, 0},
        {"off the left and top", {-50, -20, 400, 300}, -50, false, 0, {0, 0, 400, 300}, 200, 0},
        {"past the right edge", {800, 100, 400, 300}, 800, false, 0, {600, 100, 400, 300}, 200, 0},
        {"taller than the monitor",
         {100, 100, 400, 900},
         100,
         false,
         0,
         {100, 0, 400, 800},
         200,
         0},
        // The drawer never moves the window left: what does not fit is
        // remembered, and the window changes at once.
        {"drawer near the right edge",
         {600, 100, 700, 300},
         600,
         true,
         0,
         {600, 100, 400, 300},
         0,
         300},
        {"drawer given back its shortfall",
         {100, 100, 400, 300},
         100,
         true,
         300,
         {100, 100, 700, 300},
         0,
         0},
    };
    for (const Case &c : cases) {
        const MonitorFit fit =
            keepOnMonitor(c.wanted, monitor, c.frameX, c.drawer, c.previousShortfall);
        EXPECT_EQ(fit.bounds, c.expected) << c.what;
        EXPECT_EQ(fit.durationMs, c.duration) << c.what;
        EXPECT_EQ(fit.shortfall, c.shortfall) << c.what;
    }
    // A second monitor to the right keeps its own origin.
    const auto fit = keepOnMonitor({900, 50, 300, 200}, {1000, 0, 800, 600}, 900, false, 0);
    EXPECT_EQ(fit.bounds, Rectangle<int>(1000, 50, 300, 200));
}

TEST(FrameGeometry, AToolbarLaysOutAlongItsLongSide)
{
    EXPECT_EQ(toolbarLength(400, 34, false), 384);
    EXPECT_EQ(toolbarLength(34, 400, true), 384);
    EXPECT_EQ(toolbarLength(10, 10, false), 0);
}

TEST(FrameGeometry, ShowingACanvasRectangleZooms)
{
    const Rectangle<double> span(0, 0, 2000, 2000);
    // 110 % without scroll bars, 95 % with them: exactly 100 %.
    EXPECT_DOUBLE_EQ(zoomToShow({100, 100, 400, 400}, span, 440, 440, true, true, 60), 1.0);
    // The whole span needs no scroll bar.
    EXPECT_DOUBLE_EQ(zoomToShow(span, span, 1000, 500, true, true, 15), 0.25);
    // Below 100 % the scroll bars count.
    EXPECT_DOUBLE_EQ(zoomToShow({100, 100, 400, 400}, span, 215, 215, true, true, 15), 0.5);
    EXPECT_DOUBLE_EQ(zoomToShow({0, 0, 0, 10}, span, 100, 100, true, true, 15), 1.0);
}

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
