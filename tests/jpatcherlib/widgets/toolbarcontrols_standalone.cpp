// The transport, "Embed Snapshot" and audio power toolbar controls: what a
// click sends (and that context and alt clicks send nothing), the transport's
// lit arc per beat, the snapshot box set without echo, and the power icon's
// colour by the audio state and its recoloured copy.

#include "jpatcherlib/widgets/ToolbarAudioPowerComponent.h"
#include "jpatcherlib/widgets/ToolbarEmbedsnapshotComponent.h"
#include "jpatcherlib/widgets/ToolbarTransportComponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Clicks toolbar controls by calling their mouse handlers with events aimed at the component's
// centre, which is why each test sets a size first. Lambdas assigned to the controls' callbacks
// play the owner: they answer what the state is and record what is sent, so values, order and
// count can be checked. Where a lambda also writes the new state back, the next click sees it and
// sends the opposite. The beat arc and the icon recolouring are static helpers, tested by their
// results alone.
juce::MouseEvent press(juce::Component &c, juce::ModifierKeys mods = {})
{
    const juce::Point<float> at(c.getWidth() / 2.0f, c.getHeight() / 2.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), at, juce::Time(), 1, false);
}

// Presses that must send nothing, shared by the transport and power tests. The alt entry also
// holds the left button, so only the alt key sets it apart from a plain click.
const juce::ModifierKeys kContextAndAlt[] = {
    juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier),
    juce::ModifierKeys(juce::ModifierKeys::ctrlModifier),
    juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier),
};

TEST(ToolbarTransport, TheLitArcIsTheCurrentBeatsSegmentOfTheBar)
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    struct Case {
        long beat, beats;
        float start, end;
    } cases[] = {
        {1, 4, 0.0f, twoPi / 4},
        {7, 7, twoPi * 6 / 7, twoPi},  // 7/8: the last beat ends at twelve o'clock
        {3, 7, twoPi * 2 / 7, twoPi * 3 / 7},
        {1, 0, 0.0f, twoPi},  // no beats reported: one segment
    };
    for (const Case &c : cases) {
        // Beats count from one and angles are in radians from twelve o'clock: beat 3 of 7 runs
        // from 2/7 to 3/7 of a turn.
        const auto arc = ToolbarTransportComponent::beatArc(c.beat, c.beats);
        EXPECT_NEAR(arc.getStart(), c.start, 1e-5) << c.beat << "/" << c.beats;
        EXPECT_NEAR(arc.getEnd(), c.end, 1e-5) << c.beat << "/" << c.beats;
    }
}

TEST(ToolbarTransport, AClickTogglesTheStateAndContextOrAltClicksDoNothing)
{
    ToolbarTransportComponent t(nullptr, nullptr, nullptr);
    t.setSize(30, 30);
    long state = 0;
    std::vector<long> sent;
    t.getState = [&] { return state; };
    t.setState = [&](long on) {
        sent.push_back(on);
        // The state is written back as an owner would do it. Without this the second click would
        // read 0 again and send another 1 instead of 0.
        state = on;
    };
    t.mouseDown(press(t));
    t.mouseDown(press(t));
    EXPECT_EQ(sent, (std::vector<long>{1, 0}));
    for (const auto &mods : kContextAndAlt)
        t.mouseDown(press(t, mods));
    EXPECT_EQ(sent.size(), 2u);
    // Painting with nothing answered draws the stopped ring without failing.
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    juce::Graphics g(image);
    // No callback is assigned here, so paint has to cope with an unset getState.
    ToolbarTransportComponent bare(nullptr, nullptr, nullptr);
    bare.setSize(30, 30);
    bare.paint(g);
}

TEST(ToolbarEmbedsnapshot, TheBoxSendsItsNewStateAndIsSetWithoutEcho)
{
    ToolbarEmbedsnapshotComponent c(nullptr, nullptr, nullptr);
    c.setSize(140, 30);
    std::vector<long> sent;
    c.setState = [&](long on) { sent.push_back(on); };
    // A margin of 2 on each side: 140 - 4 = 136 wide and 30 - 4 = 26 high.
    EXPECT_EQ(c.getCheckBox().getBounds(), juce::Rectangle<int>(2, 2, 136, 26));
    EXPECT_EQ(c.getCheckBox().getButtonText(), "Embed Snapshot");
    EXPECT_FALSE(c.getCheckBox().getWantsKeyboardFocus());

    // Sets the box as the owner would when reporting its state; passing this on to setState would
    // send the owner its own news.
    c.setChecked(true);
    EXPECT_TRUE(c.isChecked());
    EXPECT_TRUE(sent.empty()) << "what the owner reports is not sent back";
    // A press toggles the box at once (it reacts on mouse-down).
    juce::Component &box = c.getCheckBox();
    box.mouseDown(press(box));
    // The release must not toggle a second time: the box went from checked to unchecked on the
    // press, and a single 0 was sent.
    box.mouseUp(press(box));
    EXPECT_FALSE(c.isChecked());
    EXPECT_EQ(sent, (std::vector<long>{0}));
    box.mouseDown(press(box, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    box.mouseUp(press(box, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ(sent.size(), 1u) << "a context click leaves the box alone";
}

// Plays the audio object for the power button. The callbacks capture this, so the struct must stay
// where it is for as long as the component may call them. setAudio also updates started, which
// lets the next click switch the other way.
struct Audio {
    bool known = true, started = false, local = false;
    std::vector<long> sent;
    void wire(ToolbarAudioPowerComponent &c)
    {
        c.hasAudio = [this] { return known; };
        c.isStarted = [this] { return started; };
        c.isLocal = [this] { return local; };
        c.setAudio = [this](long on) {
            sent.push_back(on);
            started = on != 0;
        };
    }
};

TEST(ToolbarAudioPower, TheIconTakesTheAudioColourWhileAudioRuns)
{
    ToolbarAudioPowerComponent c(nullptr, nullptr, nullptr, nullptr);
    c.setSize(29, 34);
    Audio audio;
    audio.wire(c);
    juce::Colour on, off;
    // The expected resting colour comes from the component itself, so the test does not fix its
    // value.
    c.getForegroundColours(on, off);
    EXPECT_EQ(c.getIconColour(), off) << "stopped";
    // Only the flag changes and nobody tells the component: the icon's colour is worked out from
    // the callbacks at each request.
    audio.started = true;
    EXPECT_EQ(c.getIconColour(), juce::Colour(255, 204, 0)) << "\"audiocolor\"";
    audio.local = true;
    EXPECT_EQ(c.getIconColour(), juce::Colour(80, 200, 255)) << "\"local_audiocolor\"";
    // started and local are both still true here, so this shows that a missing audio object
    // outranks them.
    audio.known = false;
    EXPECT_EQ(c.getIconColour(), off) << "without an audio object: the stopped look";
    c.setEnabled(false);
    juce::Colour disabled;
    c.getDisabledColour(disabled);
    // Audio is known, started and local again, so the disabled look can only come from
    // setEnabled(false).
    audio.known = true;
    EXPECT_EQ(c.getIconColour(), disabled);
}

TEST(ToolbarAudioPower, AClickSwitchesAudioUnlessContextAltOrNoAudioObject)
{
    ToolbarAudioPowerComponent c(nullptr, nullptr, nullptr, nullptr);
    c.setSize(29, 34);
    Audio audio;
    audio.wire(c);
    c.mouseDown(press(c));
    c.mouseDown(press(c));
    EXPECT_EQ(audio.sent, (std::vector<long>{1, 0}));
    for (const auto &mods : kContextAndAlt)
        c.mouseDown(press(c, mods));
    // With no audio object a plain click sends nothing either, so the count stays at the two
    // clicks above.
    audio.known = false;
    c.mouseDown(press(c));
    EXPECT_EQ(audio.sent.size(), 2u);
}

TEST(ToolbarAudioPower, TheRecolouredIconMapsBlackAndWhiteEvenWhenTheInkIsWhite)
{
    // The left half is black and the right half white, the two colours that recolouring replaces.
    auto svg = juce::parseXML(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                              R"(<rect x="0" y="0" width="8" height="16" fill="#000000"/>)"
                              R"(<rect x="8" y="0" width="8" height="16" fill="#ffffff"/></svg>)");
    ASSERT_NE(svg, nullptr);
    auto icon = juce::Drawable::createFromSVG(*svg);
    ASSERT_NE(icon, nullptr);
    // White ink is the hard case. Replacing black by white first and then white by the background
    // would turn both halves into the background, so the two replacements must not feed each
    // other.
    struct Case {
        juce::Colour fg, bg;
    } cases[] = {{juce::Colours::white, juce::Colour(64, 64, 64)},
                 {juce::Colour(255, 204, 0), juce::Colours::black}};
    for (const Case &k : cases) {
        auto copy = ToolbarControlComponent::recolourIcon(*icon, k.fg, k.bg);
        juce::Image image(juce::Image::ARGB, 16, 16, true);
        juce::Graphics g(image);
        copy->drawWithin(g, {0.0f, 0.0f, 16.0f, 16.0f}, juce::RectanglePlacement::stretchToFit,
                         1.0f);
        // Both samples lie well away from the seam at x 8, where smoothing could mix the colours.
        EXPECT_EQ(image.getPixelAt(3, 8), k.fg);
        EXPECT_EQ(image.getPixelAt(12, 8), k.bg);
    }
    // The icon itself keeps its colours.
    juce::Image original(juce::Image::ARGB, 16, 16, true);
    // Drawn after both recolourings, so any change made to the source icon instead of the copy
    // would show here.
    juce::Graphics g(original);
    icon->drawWithin(g, {0.0f, 0.0f, 16.0f, 16.0f}, juce::RectanglePlacement::stretchToFit, 1.0f);
    EXPECT_EQ(original.getPixelAt(3, 8), juce::Colours::black);
}

}  // namespace
