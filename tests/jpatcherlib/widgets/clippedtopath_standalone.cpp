// The component clipped to an outline: which points it takes, that clicks
// and wheel turns reach the content or what lies below, that the content is
// painted only inside the outline under a grey rim, and that replacing the
// content never deletes it.

#include "jpatcherlib/widgets/ClippedToPathComponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

juce::MouseEvent at(juce::Component *c, float x, float y, juce::ModifierKeys mods = {})
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods, 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, c, c, juce::Time(), {x, y}, juce::Time(), 1,
                            false);
}

struct Recorder : juce::Component {
    std::vector<juce::String> events;
    void note(const char *what, const juce::MouseEvent &e)
    {
        events.push_back(juce::String(what) + " " + juce::String(e.x) + "," + juce::String(e.y));
    }
    void mouseDown(const juce::MouseEvent &e) override { note("down", e); }
    void mouseUp(const juce::MouseEvent &e) override { note("up", e); }
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &) override
    {
        note("wheel", e);
    }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::blue); }
};

// A lens of radius 40 around (50, 50) in a 100 x 100 component.
juce::Path lens()
{
    juce::Path p;
    p.addEllipse(10.0f, 10.0f, 80.0f, 80.0f);
    return p;
}

TEST(ClippedToPath, TakesOnlyThePointsInsideItsOutline)
{
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {
        {50, 50, true},                     // centre
        {50, 12, true},                     // just inside the top of the rim
        {88, 50, true},                     // just inside the right
        {50, 5, false},                     // above the lens
        {14, 14, false},                    // the component's corner region, outside the circle
        {95, 95, false}, {150, 50, false},  // outside the component itself
        {-1, 50, false},
    };
    ClippedToPathComponent clipped;
    clipped.setSize(100, 100);
    for (int x = 0; x < 100; x += 10)
        for (int y = 0; y < 100; y += 10)
            ASSERT_FALSE(clipped.hitTest(x, y)) << "empty outline takes " << x << "," << y;
    clipped.setClippingPath(lens());
    for (const Case &c : cases)
        EXPECT_EQ(clipped.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;

    // A square outline: points on its edges are outside, one pixel in is inside.
    juce::Path square;
    square.addRectangle(20.0f, 20.0f, 60.0f, 60.0f);
    clipped.setClippingPath(square);
    const Case edges[] = {{20, 50, false}, {50, 20, false}, {80, 50, false}, {50, 80, false},
                          {21, 21, true},  {79, 79, true},  {21, 79, true}};
    for (const Case &c : edges)
        EXPECT_EQ(clipped.hitTest(c.x, c.y), c.hit) << "square " << c.x << "," << c.y;
}

TEST(ClippedToPath, ClicksInsideReachTheContentAndOutsideWhatLiesBelow)
{
    Recorder parent, below, content;
    parent.setSize(200, 200);
    parent.setVisible(true);
    below.setBounds(0, 0, 200, 200);
    parent.addAndMakeVisible(below);
    ClippedToPathComponent clipped;
    clipped.setBounds(20, 30, 100, 100);
    parent.addAndMakeVisible(clipped);
    clipped.setContentComponent(&content);
    clipped.setClippingPath(lens());
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 100, 100));

    EXPECT_EQ(parent.getComponentAt(70, 80), &clipped);  // the lens's centre
    EXPECT_EQ(parent.getComponentAt(22, 32), &below);    // the corner outside the circle
    EXPECT_EQ(parent.getComponentAt(150, 150), &below);

    // The pointer comes in before it presses, as the real mouse does.
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    clipped.mouseEnter(at(&clipped, 50, 60));
    clipped.mouseDown(at(&clipped, 50, 60, left));
    clipped.mouseUp(at(&clipped, 50, 60, left));
    EXPECT_EQ(content.events, (std::vector<juce::String>{"down 50,60", "up 50,60"}));

    // The content leaves the wheel alone: it scrolls the lens's parent, in
    // the parent's coordinates.
    content.events.clear();
    struct Quiet : juce::Component {
    } quiet;
    clipped.setContentComponent(&quiet);
    juce::MouseWheelDetails wheel{0.0f, 0.5f, false, false, false};
    clipped.mouseWheelMove(at(&clipped, 40, 45), wheel);
    EXPECT_EQ(parent.events, (std::vector<juce::String>{"wheel 60,75"}));
    clipped.setContentComponent(nullptr);
}

TEST(ClippedToPath, PaintsTheContentInsideTheOutlineOnly)
{
    Recorder content;
    ClippedToPathComponent clipped;
    clipped.setSize(100, 100);
    clipped.setContentComponent(&content);
    const juce::Image none = clipped.createComponentSnapshot(clipped.getLocalBounds());
    for (int x = 0; x < 100; x += 7)
        for (int y = 0; y < 100; y += 7)
            ASSERT_EQ(none.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;

    clipped.setClippingPath(lens());
    const juce::Image shot = clipped.createComponentSnapshot(clipped.getLocalBounds());
    EXPECT_EQ(shot.getPixelAt(50, 50), juce::Colours::blue);
    EXPECT_EQ(shot.getPixelAt(25, 50), juce::Colours::blue);
    EXPECT_EQ(shot.getPixelAt(5, 5).getAlpha(), 0);
    EXPECT_EQ(shot.getPixelAt(95, 50).getAlpha(), 0);
    // The rim, 5 wide, centred on the outline.
    EXPECT_EQ(shot.getPixelAt(50, 10), juce::Colour(128, 128, 128));
    EXPECT_EQ(shot.getPixelAt(10, 50), juce::Colour(128, 128, 128));
    if (const char *out = std::getenv("KIV_WIDGET_CLIPPED_PNG")) {
        juce::File file(juce::String(out).isEmpty()
                            ? juce::String(KIV_WIDGET_TEST_DIR "/clipped_to_path.png")
                            : juce::String(out));
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(shot, stream);
    }
}

TEST(ClippedToPath, ReplacingTheContentKeepsTheOldOne)
{
    auto first = std::make_unique<Recorder>();
    Recorder second;
    juce::Component::SafePointer<juce::Component> watch(first.get());
    {
        ClippedToPathComponent clipped;
        clipped.setSize(80, 60);
        clipped.setContentComponent(first.get());
        EXPECT_TRUE(clipped.isComponentContentComponentOrHolderComponent(first.get()));
        EXPECT_NE(first->getParentComponent(), nullptr);
        EXPECT_TRUE(
            clipped.isComponentContentComponentOrHolderComponent(first->getParentComponent()));
        clipped.setContentComponent(&second);
        EXPECT_EQ(first->getParentComponent(), nullptr);
        EXPECT_FALSE(clipped.isComponentContentComponentOrHolderComponent(first.get()));
        EXPECT_FALSE(clipped.isComponentContentComponentOrHolderComponent(&clipped));
        EXPECT_EQ(second.getBounds(), juce::Rectangle<int>(0, 0, 80, 60));
    }
    // The clipped component went first: its content is only borrowed.
    EXPECT_EQ(second.getParentComponent(), nullptr);
    EXPECT_NE(watch.getComponent(), nullptr);
}

}  // namespace
