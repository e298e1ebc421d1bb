// Hypertext spacing between runs and its links, and the message bar's
// "Don't show again" choice, close button and link schemes.

#include "jpatcherlib/widgets/HypertextComponent.h"
#include "jpatcherlib/widgets/MessageBarComponent.h"
#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a HypertextComponent and a MessageBarComponent without real input, by handing made-up
// mouse events straight to their handlers. The hypertext tests append runs and links, then read
// back the plain text, the links' token ranges, the tooltip and the targets a listener heard. The
// message bar tests set messages and watch the check box, the stored preference and the callbacks.
// A size is set before text or clicks, because layout and hit areas depend on it.
juce::MouseEvent at(juce::Component *c, float x, float y, int clicks = 1)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, {}, 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, c, c, juce::Time(), {x, y}, juce::Time(),
                            clicks, false);
}

TEST(Hypertext, RunsAreSpacedLikeWords)
{
    // Each case gives the runs in the order they are appended and the text they must join to.
    // Blanks at a seam collapse: "Hello " and "   world" keep one space between them. An empty run
    // after a word still leaves the separating space, while a run starting with "," or "=" gets
    // none before it.
    struct Case {
        std::vector<const char *> runs;
        const char *text;
    } cases[] = {
        {{"Hello", "world"}, "Hello world"},
        {{"Hello", ", world"}, "Hello, world"},
        {{"Hello ", "   world"}, "Hello world"},
        {{"  Hello"}, "Hello"},
        {{"Hello", ""}, "Hello "},
        {{"a", "(b)"}, "a (b)"},
        {{"a", "= b"}, "a= b"},
        {{"end.", " Next"}, "end. Next"},
        // A line break stays, after a word or a space, and starts a text.
        {{"one", "\n", "two"}, "one\ntwo"},
        {{"one ", "\n", "two"}, "one \ntwo"},
        {{"\n", "two"}, "\ntwo"},
    };
    const juce::Font font(juce::Font("Liberation Sans", 13.0f, 0));
    for (const Case &c : cases) {
        // A new component for each case, since appended runs add up and spacing depends on what
        // came before.
        HypertextComponent h;
        h.setSize(400, 20);
        for (const char *run : c.runs)
            h.appendText(run, font, juce::Colours::black);
        EXPECT_EQ(h.getPlainText(), juce::String(c.text)) << c.text;
    }
}

// Keeps the targets in the order they arrive, so a test sees both which link fired and how many
// times.
struct Clicks : HypertextComponent::Listener {
    std::vector<juce::String> targets;
    void linkClicked(HypertextComponent *, const juce::String &t) override { targets.push_back(t); }
};

TEST(Hypertext, LinksCoverTheirWordsAndNeedPressAndReleaseOnTheSameLink)
{
    const juce::Font font("Liberation Sans", 20.0f, 0);
    HypertextComponent h;
    h.setSize(600, 40);
    h.appendText("See", font, juce::Colours::black);
    h.appendLink("the manual   ", "doc:manual", "Open the manual", font, juce::Colours::blue);
    h.appendLink("or help", "doc:help", "", font, juce::Colours::blue);
    h.appendText(".", font, juce::Colours::black);
    ASSERT_EQ(h.getLinks().size(), 2u);
    EXPECT_EQ(h.getPlainText(), "See the manual or help.");
    const HypertextComponent::Link &manual = *h.getLinks()[0];
    // The separating space belongs to the link; the trailing ones are gone.
    EXPECT_EQ(manual.firstToken, 1);
    // Counted from zero the tokens are "See", space, "the", space, "manual", so the link ends at
    // 4. A token kept for the trailing blanks would push this to 5.
    EXPECT_EQ(manual.lastToken, 4);
    Clicks clicks;
    h.addLinkListener(&clicks);
    // Adding the same listener again must not register it twice. The last check expects a single
    // "doc:help", and a double registration would give two.
    h.addLinkListener(&clicks);
    // Positions are measured with the same font as the text, then moved 5 pixels on, so each lands
    // inside a word whatever the font's real widths are.
    const float manualX = font.getStringWidthFloat("See the ") + 5.0f;
    const float helpX = font.getStringWidthFloat("See the manual or ") + 5.0f;
    const float seeX = 5.0f;
    HypertextComponent::Link *over = nullptr;
    EXPECT_TRUE(h.isMouseOverLink(at(&h, manualX, 10), over));
    EXPECT_EQ(over, &manual);
    EXPECT_FALSE(h.isMouseOverLink(at(&h, seeX, 10), over));
    h.mouseMove(at(&h, manualX, 10));
    EXPECT_EQ(h.getTooltip(), "Open the manual");
    // The press drops the tooltip that the move just set, and marks the manual link as the one a
    // release has to match.
    h.mouseDown(at(&h, manualX, 10));
    EXPECT_EQ(h.getTooltip(), "");
    h.mouseUp(at(&h, helpX, 10));
    EXPECT_TRUE(clicks.targets.empty()) << "released on another link";
    // Press and release now meet on the help link, so it alone is reported; the earlier mismatched
    // pair must have left no pending click behind.
    h.mouseDown(at(&h, helpX, 10));
    h.mouseUp(at(&h, helpX, 10));
    EXPECT_EQ(clicks.targets, std::vector<juce::String>{"doc:help"});
}

TEST(Hypertext, TextTallerThanItsViewportMakesRoomForTheScrollBar)
{
    juce::Viewport viewport;
    viewport.setSize(200, 60);
    HypertextComponent h(&viewport);
    // The false keeps the viewport from deleting h, which lives on the stack.
    viewport.setViewedComponent(&h, false);
    const juce::Font font("Liberation Sans", 14.0f, 0);
    h.appendText("short", font, juce::Colours::black);
    // One short line fits the 60 pixels of height, so the text may use the full width of 200.
    EXPECT_EQ(h.getWidth(), 200);
    juce::String many;
    for (int i = 0; i < 60; ++i)
        many << "word" << i << " ";
    h.appendText(many, font, juce::Colours::black);
    // Sixty words wrap to more than 60 pixels, so the width shrinks by the scroll bar's thickness
    // and no text lies under the bar.
    EXPECT_EQ(h.getWidth(), 200 - viewport.getScrollBarThickness());
    EXPECT_GT(h.getHeight(), 60);
}

// One counter per callback, so a press on the close button can be told from a press on the bar
// itself.
struct BarEvents : MessageBarComponentListener {
    int clicked = 0, closed = 0, links = 0;
    void messageBarClicked(MessageBarComponent *) override { clicked++; }
    void messageBarClearButtonClicked(MessageBarComponent *) override { closed++; }
    void messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *) override { links++; }
};

TEST(MessageBar, DontShowAgainIsStoredAndSuppressesTheMessage)
{
    MessageBarComponent bar;
    bar.setSize(800, 24);
    // The result is false when there is a message to show. It is true when the stored choice
    // suppresses it, and also for the empty text further down.
    EXPECT_FALSE(bar.setMessage("metro", "stopped", "", "", "messagebar_test_stop", ""));
    ASSERT_NE(bar.getCheckBox(), nullptr);
    EXPECT_EQ(bar.getCheckBox()->getButtonText(), "Don't show again");
    EXPECT_TRUE(bar.getCheckBox()->isVisible());
    // The synchronous notification runs the box's handler before this call returns, so the
    // preference can be read on the next line.
    bar.getCheckBox()->setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(kivwidgets::getPreference("messagebar_test_stop", 0), 1);
    EXPECT_TRUE(bar.setMessage("metro", "stopped", "", "", "messagebar_test_stop", ""));
    EXPECT_EQ(bar.getCheckBox(), nullptr);
    EXPECT_TRUE(bar.setMessage("metro", "", "", "", nullptr, ""));
    EXPECT_FALSE(bar.setMessage("metro", "again", "", "", nullptr, ""));
    EXPECT_EQ(bar.getCheckBox(), nullptr) << "no identifier, no check box";
}

TEST(MessageBar, ANarrowBarHidesTheCheckBox)
{
    MessageBarComponent bar;
    bar.setSize(800, 24);
    // This key differs from the one in the test above: a stored choice stays in the preferences
    // for the whole run and would suppress a message using the same key.
    bar.setMessage("a rather long title", "and a message that takes room", "", "",
                   "messagebar_test_narrow", "");
    EXPECT_TRUE(bar.getCheckBox()->isVisible());
    bar.setSize(150, 24);
    // The box is hidden, not removed: getCheckBox still returns it after the bar shrinks from 800
    // to 150.
    EXPECT_FALSE(bar.getCheckBox()->isVisible());
}

TEST(MessageBar, TheCloseButtonNeedsPressAndReleaseInsideIt)
{
    MessageBarComponent bar;
    BarEvents events;
    bar.addListener(&events);
    bar.setSize(400, 24);
    bar.setMessage("t", "m", "", "", nullptr, "");
    bar.mouseDown(at(&bar, 390, 12));
    // Dragging out to x 100 before the release cancels the close.
    bar.mouseDrag(at(&bar, 100, 12));
    bar.mouseUp(at(&bar, 100, 12));
    EXPECT_EQ(events.closed, 0);
    bar.mouseDown(at(&bar, 390, 12));
    // The release need not hit the same point as the press; 385 still lies within the button.
    bar.mouseUp(at(&bar, 385, 12));
    EXPECT_EQ(events.closed, 1);
    bar.mouseDown(at(&bar, 50, 12));
    // The press alone counts as a click on the bar. A count of 1 also shows that the two presses
    // at 390 were not taken for bar clicks.
    EXPECT_EQ(events.clicked, 1);
}

TEST(MessageBar, OnlyWebAddressesOpenThemselvesButListenersHearEveryLink)
{
    // "HTTPS" shows that the scheme is compared without regard to case, and "httpx" that beginning
    // with "http" is not enough.
    struct Case {
        const char *address;
        bool opens;
    } cases[] = {{"http://example.org/", true},   {"HTTPS://example.org/", true},
                 {"httpx://example.org/", false}, {"mailto:someone@example.org", false},
                 {"file:///etc/passwd", false},   {"kiv:showobject", false}};
    for (const Case &c : cases)
        EXPECT_EQ(KivHyperlinkButton::opensInBrowser(juce::URL(c.address)), c.opens) << c.address;
    MessageBarComponent bar;
    BarEvents events;
    bar.addListener(&events);
    bar.setSize(400, 24);
    // This scheme is one that does not open a browser, so the click below only reaches the
    // listener.
    bar.setMessage("t", "m", "why", "kiv:showobject", nullptr, "");
    ASSERT_NE(bar.getLinkButton(), nullptr);
    bar.getLinkButton()->triggerClick();
    // triggerClick only posts the click, so the message loop has to run for a moment before the
    // listener is called.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(events.links, 1);
}

}  // namespace
