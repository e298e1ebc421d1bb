// The run-only caption bubble (see CaptionBubbleComponent.h). Where it goes
// is the shared placement rule, so the tests and the bubble agree.

#include "runtime/editor/CaptionBubbleComponent.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include "kiv/runedit.h"

// Both ways of showing the bubble come down to an anchor rectangle in screen coordinates, which is
// stored; place() then measures the text and lets caption_placement choose the bounds. A change of
// text runs place() again on the stored anchor.
CaptionBubbleComponent::CaptionBubbleComponent(const juce::String &t, bool e, bool s)
    : text(t), font(kivwidgets::systemFont(14.0f, juce::Font::bold)), enabled(e),
      statusBarVisible(s)
{
    setAlwaysOnTop(true);
    setInterceptsMouseClicks(false, false);
}

void CaptionBubbleComponent::showBelowGlobalRect(juce::Rectangle<int> a)
{
    anchor = a;
    place();
    setVisible(true);
    // The desktop window is made on the first show and kept. With no primary display the bubble
    // still gets its bounds and visible flag, but no window.
    if (!isOnDesktop() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        addToDesktop(juce::ComponentPeer::windowIsTemporary |
                     juce::ComponentPeer::windowIgnoresMouseClicks |
                     juce::ComponentPeer::windowIgnoresKeyPresses);
}

void CaptionBubbleComponent::showBelow(juce::Component &c)
{
    juce::Rectangle<int> a = c.getScreenBounds();
    // A button at y 4 in a parent 26 high gets height 26 - 4 + 3 = 25, so the anchor ends 3 below
    // the parent's foot whatever the button's own height.
    if (juce::Component *parent = c.getParentComponent())
        a.setHeight(parent->getHeight() - c.getY() + 3);
    showBelowGlobalRect(a);
}

void CaptionBubbleComponent::setText(const juce::String &t)
{
    if (t == text)
        return;
    text = t;
    place();
    repaint();
}

void CaptionBubbleComponent::place()
{
    // The monitor is the one under the point just below the anchor, where
    // the bubble means to go.
    const juce::Point<int> below(anchor.getCentreX(), anchor.getBottom() + 2);
    // Stands in for the monitor when no display is found.
    juce::Rectangle<int> area(0, 0, 1 << 14, 1 << 14);
    if (const juce::Displays::Display *d =
            juce::Desktop::getInstance().getDisplays().getDisplayForPoint(below))
        area = d->userArea;
    const t_rect a{(double)anchor.getX(), (double)anchor.getY(), (double)anchor.getWidth(),
                   (double)anchor.getHeight()};
    const t_rect m{(double)area.getX(), (double)area.getY(), (double)area.getWidth(),
                   (double)area.getHeight()};
    t_rect r{};
    caption_placement(&a, font.getStringWidthFloat(text), font.getHeight(),
                      statusBarVisible ? 1 : 0, &m, &r);
    // Rounds outwards: x 10.4 with width 50.3 becomes 10 to 61, so no fraction of the text's width
    // is lost.
    setBounds(juce::Rectangle<double>(r.x, r.y, r.width, r.height).getSmallestIntegerContainer());
}

void CaptionBubbleComponent::paint(juce::Graphics &g)
{
    g.setColour(enabled ? juce::Colours::black.withAlpha(0.75f)
                        : juce::Colours::grey.withAlpha(0.82f));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 4.0f);
    g.setColour(juce::Colours::white);
    g.setFont(font);
    g.drawText(text, getLocalBounds(), juce::Justification::centred, false);
}
