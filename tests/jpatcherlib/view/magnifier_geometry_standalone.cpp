// The magnifier's arithmetic without a display: where the lens opens, the
// canvas rectangle its view shows, the view's span and the settings button.

#include "jpatcherlib/view/popups/MagnifierGeometry.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI toolkit;
    return RUN_ALL_TESTS();
}

namespace {

TEST(MagnifierGeometry, ALensShowsHalfItsSizeInCanvasUnitsCentredOnThePoint)
{
    EXPECT_EQ(magnifier_visiblecanvasrect(300.0, 150.0, 200, 200),
              juce::Rectangle<double>(250.0, 100.0, 100.0, 100.0));
    // Odd sizes halve to whole pixels first.
    EXPECT_EQ(magnifier_visiblecanvasrect(0.0, 0.0, 201, 150),
              juce::Rectangle<double>(-50.0, -37.5, 100.0, 75.0));
}

TEST(MagnifierGeometry, OpensBesideTheMouseOrLeftOfItNearTheRightEdge)
{
    const juce::Rectangle<int> area(0, 0, 1920, 1050);
    struct Case {
        juce::Point<int> mouse;
        int mode;
        juce::Point<int> topLeft;
    };
    const Case cases[] = {
        {{500, 400}, 1, {700, 300}},
        {{500, 400}, 2, {700, 300}},
        {{500, 400}, 3, {400, 300}},
        // 1800 + 200 - 25 lies beyond 1920: right edge - 3 x width.
        {{1800, 400}, 1, {1320, 300}},
        {{1744, 400}, 1, {1944, 300}},
        {{1800, 400}, 3, {1700, 300}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(magnifier_position(c.mouse, 200, 200, c.mode, area), c.topLeft)
            << c.mouse.x << " mode " << c.mode;
}

TEST(MagnifierGeometry, TheViewMayScrollHalfALensBeyondTheMagnifiedView)
{
    EXPECT_EQ(magnifier_minimumviewspan({40.0, 60.0, 640.0, 480.0}, 200, 200),
              juce::Rectangle<double>(-100.0, -100.0, 840.0, 680.0));
}

TEST(MagnifierGeometry, TheSettingsButtonSitsInTheCornerOutsideTheRing)
{
    // d = sqrt(100^2 + 100^2) - 100 = 41.42; s = round(sqrt(d^2 / 2)) = 29.
    EXPECT_EQ(magnifier_settingsbutton(200, 200), juce::Rectangle<int>(171, 171, 14, 14));
    const juce::Path lens = magnifier_lenspath(200, 200);
    const juce::Path grip = magnifier_grippath(200, 200);
    EXPECT_EQ(lens.getBounds(), juce::Rectangle<float>(5, 5, 190, 190));
    EXPECT_FALSE(lens.contains(180, 180));
    EXPECT_TRUE(grip.contains(180, 180));
    EXPECT_FALSE(grip.contains(20, 180));
}

}  // namespace
