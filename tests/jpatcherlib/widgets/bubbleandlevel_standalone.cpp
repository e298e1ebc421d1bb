// Bubble placement around a rectangle and a point on a stand-in screen, and
// the output level's gain law, knob travel and meter levels.

#include "jpatcherlib/widgets/MyBubbleComponent.h"
#include "jpatcherlib/widgets/ToolbarControlComponent.h"
#include "jpatcherlib/widgets/ToolbarMeterSliderComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 40 x 20 content on a 1000 x 800 screen, margins 16: the body is 56 x 36.
struct Bubble : MyBubbleComponent {
    juce::Rectangle<int> screen{0, 0, 1000, 800};
    juce::Rectangle<int> getWorkArea(juce::Point<int>) const override { return screen; }
    void getContentSize(int &w, int &h) override
    {
        w = 40;
        h = 20;
    }
    void paintContent(juce::Graphics &g, int, int) override { g.fillAll(juce::Colours::red); }
};

// The expected tip lies 10 pixels off the target and the body 6 beyond the tip, centred on it. For
// the target at x 900 the tip is at 900 - 10 = 890 and the body starts at 890 - 6 - 56 = 828; its
// y is 400 - 18 = 382.
TEST(Bubble, PointsAtARectangleFromTheSideWithTheMostRoom)
{
    struct Case {
        juce::Rectangle<int> target;
        int side;
        juce::Point<int> tip;
        juce::Point<int> content;
    } cases[] = {
        // Near the right edge: the bubble goes left.
        {{900, 390, 80, 20}, MyBubbleComponent::arrowOnRight, {890, 400}, {828, 382}},
        // Near the left edge: right.
        {{10, 390, 80, 20}, MyBubbleComponent::arrowOnLeft, {100, 400}, {106, 382}},
        // Near the bottom: above.
        {{460, 760, 80, 20}, MyBubbleComponent::arrowOnBottom, {500, 750}, {472, 708}},
        // Near the top, or equal room all round: below.
        {{460, 10, 80, 20}, MyBubbleComponent::arrowOnTop, {500, 40}, {472, 46}},
        {{450, 450, 100, 100}, MyBubbleComponent::arrowOnTop, {500, 560}, {472, 566}},
    };
    for (const Case &c : cases) {
        Bubble b;
        // Only the last case has its target at y 450. On the 800-high screen it would have 450
        // pixels above and 250 below; this makes it a real tie.
        if (c.target.getY() == 450)
            b.screen = {0, 0, 1000, 1000};  // equal room on every side
        b.setShowArrow(true);
        b.setPosition(c.target);
        EXPECT_EQ(b.getSide(), c.side) << c.target.toString();
        EXPECT_EQ(b.getTip(), c.tip) << c.target.toString();
        EXPECT_EQ(b.getScreenContent().getPosition(), c.content) << c.target.toString();
        EXPECT_EQ(b.getScreenContent().getWidth(), 56);
        EXPECT_TRUE(b.getBounds().contains(b.getScreenContent()));
        EXPECT_TRUE(b.getBounds().contains(c.tip)) << "the arrow reaches its target";
    }
}

// Vertically the body clears the whole area, not just the point: above it starts at 300 - 8 - 36 =
// 256, below at 400 + 8 = 408. Beside the point it keeps 15 pixels away: 420 - 15 - 56 = 349 on
// the left, 420 + 15 = 435 on the right.
TEST(Bubble, PointsAtAPointAboveOrBelowAndBesideIt)
{
    const juce::Rectangle<int> area{400, 300, 200, 100};
    struct Case {
        juce::Point<int> p;
        // With 0 the point's half of the area decides: 420 is left of the middle, 500, so the body
        // goes left, and for 580 it goes right. 1 asks for the right and -1 for the left against
        // that choice.
        int preference;
        bool vertically;
        int side;
        juce::Point<int> content;
    } cases[] = {
        {{420, 310}, 0, false, MyBubbleComponent::arrowOnRight, {349, 256}},
        {{420, 310}, 1, false, MyBubbleComponent::arrowOnLeft, {435, 256}},
        {{580, 380}, 0, false, MyBubbleComponent::arrowOnLeft, {595, 408}},
        {{580, 380}, -1, false, MyBubbleComponent::arrowOnRight, {509, 408}},
        {{500, 350}, 0, true, MyBubbleComponent::arrowOnTop, {472, 408}},
    };
    for (const Case &c : cases) {
        Bubble b;
        b.setPlacementPreference(c.preference);
        b.placeVertically = c.vertically;
        b.setPosition(c.p.x, c.p.y, area);
        EXPECT_EQ(b.getSide(), c.side) << c.p.toString();
        EXPECT_EQ(b.getScreenContent().getPosition(), c.content) << c.p.toString();
    }
    Bubble low;
    // Below the area the body would end at 408 + 36 = 444, past a work area only 420 high, so it
    // goes above.
    low.screen = {0, 0, 1000, 420};
    low.placeVertically = true;
    low.setPosition(500, 350, area);
    EXPECT_EQ(low.getSide(), MyBubbleComponent::arrowOnBottom) << "no room below the area";
    EXPECT_EQ(low.getScreenContent().getY(), 300 - 8 - 36);
}

// paintContent() fills with red, so painting it would leave pixels whose alpha is not 0.
TEST(Bubble, HiddenBubblesPaintNothing)
{
    Bubble b;
    b.setShowBubble(false);
    b.setPosition({100, 100, 20, 20});
    juce::Image shot = b.createComponentSnapshot(b.getLocalBounds());
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            ASSERT_EQ(shot.getPixelAt(x, y).getAlpha(), 0);
}

TEST(OutputLevel, TheGainLawPutsUnityAt100AndTenDecibelsAtTheTop)
{
    using M = ToolbarMeterSliderComponent;
    // The gain is (position / 100) raised to this exponent. It follows from 10 dB, a gain of
    // sqrt(10), at position 127: ln(sqrt(10)) / ln(1.27) = 4.8168.
    EXPECT_NEAR(M::exponent(), 4.8168, 1e-4);
    struct Case {
        int position;
        double gain;
    } cases[] = {{0, 0.0}, {100, 1.0}, {127, std::sqrt(10.0)}, {50, std::pow(0.5, M::exponent())}};
    for (const Case &c : cases) {
        EXPECT_NEAR(M::gainForPosition(c.position), c.gain, 1e-9) << c.position;
        // Positions come back from their gains (the law is truncated, so the
        // gain of a position may read back one lower).
        EXPECT_LE(std::abs(M::positionForGain(M::gainForPosition(c.position)) - c.position), 1);
    }
    EXPECT_EQ(M::positionForGain(1.0), 100);
    // Knob travel on a 116-pixel component: 8 pixels of margin at each end.
    EXPECT_EQ(M::positionForMouse(8, 116), 127);
    EXPECT_EQ(M::positionForMouse(0, 116), 127);
    EXPECT_EQ(M::positionForMouse(108, 116), 0);
    EXPECT_EQ(M::positionForMouse(200, 116), 0);
    // The travel is 100 pixels, from 8 to 108, with the top loudest: 58 is halfway, 127 * 50 / 100
    // = 63.5, cut to 63.
    EXPECT_EQ(M::positionForMouse(58, 116), 63);
}

TEST(OutputLevel, MeterLevelsFollowThePeaks)
{
    using M = ToolbarMeterSliderComponent;
    // Levels follow the inverse of the gain law: -20 dB is a gain of 0.1, and 100 * 0.1^(1 /
    // 4.8168) is just over 62. Loud peaks stop at 127.
    struct Case {
        double db;
        int level;
    } cases[] = {{0.0, 100}, {-200.0, 0}, {10.0, 127}, {40.0, 127}, {-20.0, 62}};
    for (const Case &c : cases)
        EXPECT_EQ(M::levelForDecibels(c.db), c.level) << c.db;
    // The gain law alone would put 0.1 dB at about 100.2, so the level has to take a step just
    // above 0 dB.
    EXPECT_GE(M::levelForDecibels(0.1), 104);

    M meter(nullptr, nullptr, nullptr);
    std::vector<double> peaks{0.0};
    // The lambda reads peaks by reference, so clearing the vector changes what the next
    // timerCallback() sees. The calls are made by hand, without waiting for a timer.
    meter.readPeaks = [&] { return peaks; };
    meter.timerCallback();
    EXPECT_EQ(meter.getLevel(0), 100);
    EXPECT_EQ(meter.getLevel(1), 0) << "a missing channel reads -200 dB";
    peaks.clear();
    meter.timerCallback();
    EXPECT_EQ(meter.getLevel(0), 0);
}

TEST(OutputLevel, ADoubleClickResetsToUnityAndContextClicksDoNothing)
{
    ToolbarMeterSliderComponent meter(nullptr, nullptr, nullptr);
    meter.setSize(30, 116);
    double written = -1;
    meter.writeGain = [&](double g) { written = g; };
    auto press = [&](float y, int clicks, juce::ModifierKeys mods) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {15.0f, y}, mods,
                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &meter, &meter, juce::Time(),
                                {15.0f, y}, juce::Time(), clicks, false);
    };
    meter.mouseDown(press(8, 1, {}));
    EXPECT_EQ(meter.getValue(), 127);
    EXPECT_NEAR(written, std::sqrt(10.0), 1e-9);
    // By its travel y 100 would give 127 * 8 / 100, cut to 10; the click count of 2 overrides the
    // position and gives 100.
    meter.mouseDown(press(100, 2, {}));
    EXPECT_EQ(meter.getValue(), 100);
    EXPECT_DOUBLE_EQ(written, 1.0);
    // An accepted press at y 108 gives 0, as the plain press below shows, so a value still at 100
    // proves that both of these were ignored.
    meter.mouseDown(press(108, 1, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    meter.mouseDown(press(108, 1, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ(meter.getValue(), 100);
    meter.mouseDown(press(108, 1, {}));
    EXPECT_EQ(meter.getValue(), 0);
    EXPECT_DOUBLE_EQ(written, 0.0);
}

TEST(ToolbarControl, TheValueIsClampedAndInactiveWindowsUseTheDisabledColour)
{
    ToolbarControlComponent c(nullptr, nullptr, nullptr);
    struct Case {
        int in, stored;
    } cases[] = {{-5, 0}, {300, 127}, {64, 64}};
    for (const Case &k : cases) {
        c.setValue(k.in);
        EXPECT_EQ(c.getValue(), k.stored);
    }
    // The control was never put in a window, so its on and off colours must match whether it is
    // enabled or not.
    for (bool enabled : {true, false}) {
        c.setEnabled(enabled);
        juce::Colour on, off, disabled;
        c.getForegroundColours(on, off);
        EXPECT_EQ(on, off) << "a control outside an active window";
    }
}

}  // namespace
