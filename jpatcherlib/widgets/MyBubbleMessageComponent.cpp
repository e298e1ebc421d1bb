// MyBubbleMessageComponent and its activity dot: text layout, fading by the
// millisecond counter, the hiding timer, target watching and the covered
// test that keeps a bubble away from a hidden target. Message thread.

#include "jpatcherlib/widgets/MyBubbleMessageComponent.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

// ---- The activity dot ----

ActivityIndicator::ActivityIndicator(MyBubbleMessageComponent &o, juce::Colour on, juce::Colour off,
                                     bool ring)
    : owner(o), onColour(on), offColour(off), ringStyle(ring)
{}

int (*ActivityIndicator::litMilliseconds)() = nullptr;

// A flash while the dot is already lit restarts the countdown, so texts in quick succession keep
// it lit without a break.
void ActivityIndicator::flash()
{
    lit = true;
    owner.repaint();
    startTimer(litMilliseconds ? litMilliseconds() : 100);
}

void ActivityIndicator::timerCallback()
{
    stopTimer();
    lit = false;
    owner.repaint();
}

void ActivityIndicator::paint(juce::Graphics &g, juce::Rectangle<float> area)
{
    const juce::Rectangle<float> dot =
        juce::Rectangle<float>(7.0f, 7.0f).withCentre({area.getX() + 3.5f, area.getCentreY()});
    if (ringStyle) {
        g.setColour(onColour);
        g.fillEllipse(dot);
        g.setColour(offColour);
        g.drawEllipse(dot, 2.5f);
    } else {
        g.setColour(lit ? onColour : offColour);
        g.fillEllipse(dot);
    }
}

// ---- The bubble ----

MyBubbleMessageComponent::MyBubbleMessageComponent()
    : font(kivwidgets::systemFont(13.0f, juce::Font::bold))
{}

// The target has to drop this listener while the bubble still exists, or it would later call a
// dead object.
MyBubbleMessageComponent::~MyBubbleMessageComponent()
{
    stopWatching();
    indicator.reset();
}

void MyBubbleMessageComponent::setFadeTimes(int inMs, int outMs)
{
    fadeInTime = inMs;
    fadeOutTime = outMs;
}

// The toolkit's layouts draw in their own colours, so the text colour goes
// into the layout (laid out again when it changes).
void MyBubbleMessageComponent::setTextColour(juce::Colour c)
{
    textColour = c;
    if (shownText.isNotEmpty())
        layOut(shownText);
}

// Lines wrap at 250 pixels at most. The font and colour are fixed into the layout here, and
// getContentSize measures that layout, so this has to run before setPosition.
void MyBubbleMessageComponent::layOut(const juce::String &newText)
{
    shownText = newText;
    juce::AttributedString s;
    s.append(shownText, font, textColour);
    s.setJustification(juce::Justification::centredLeft);
    layout.createLayoutWithBalancedLineLengths(s, 250.0f);
}

void MyBubbleMessageComponent::setText(const juce::String &text)
{
    layOut(text);
    toFront(false);
    repaint();
    if (indicator)
        indicator->flash();
}

void MyBubbleMessageComponent::stopWatching()
{
    if (target)
        target->removeComponentListener(this);
    target = nullptr;
}

bool MyBubbleMessageComponent::applicationIsInFront() const
{
    return juce::Process::isForegroundProcess();
}

// The bubble ignores the mouse during the test so that it isn't found in place of the target's
// window, and its own settings are put back afterwards. Right and bottom edges are exclusive: for
// bounds (10, 10, 50, 20) the far corner tested is (59, 29). A corner with no component under it
// counts as covered.
bool MyBubbleMessageComponent::targetIsUncovered(juce::Component &c)
{
    const juce::Rectangle<int> r = c.getScreenBounds();
    bool self = false, children = false;
    getInterceptsMouseClicks(self, children);
    setInterceptsMouseClicks(false, false);
    bool uncovered = true;
    for (juce::Point<int> p : {r.getTopLeft(), r.getTopRight() - juce::Point<int>(1, 0),
                               r.getBottomLeft() - juce::Point<int>(0, 1),
                               r.getBottomRight() - juce::Point<int>(1, 1)}) {
        juce::Component *under = juce::Desktop::getInstance().findComponentAt(p);
        if (!under || under->getTopLevelComponent() != c.getTopLevelComponent())
            uncovered = false;
    }
    setInterceptsMouseClicks(self, children);
    return uncovered;
}

void MyBubbleMessageComponent::showAt(juce::Component *c, const juce::String &text)
{
    // The old target is dropped first, so it can no longer move or delete the bubble.
    stopWatching();
    setText(text);
    if (!c)
        return;
    setPosition(c->getScreenBounds());
    // Watching starts before the two tests, so even a bubble that isn't shown now follows its
    // target and goes with it.
    target = c;
    c->addComponentListener(this);
    if (!applicationIsInFront() || !targetIsUncovered(*c))
        return;
    fadeIn();
    if (indicator)
        indicator->flash();
    // Each new text restarts the whole duration. While the mouse is over the bubble the timer is
    // left to mouseExit.
    if (messageDuration >= 1 && !mouseOver)
        startTimer(hideTimer, messageDuration);
}

// Begins no watch and starts no hiding timer itself, unlike the version that takes a component.
void MyBubbleMessageComponent::showAt(juce::Rectangle<int> r, const juce::String &text)
{
    layOut(text);
    setPosition(r);
    fadeIn();
    if (indicator)
        indicator->flash();
}

void MyBubbleMessageComponent::showAt(int x, int y, juce::Rectangle<int> area,
                                      const juce::String &text)
{
    layOut(text);
    setPosition(x, y, area);
    fadeIn();
    if (indicator)
        indicator->flash();
}

void MyBubbleMessageComponent::setUseActivityIndicator(bool on, juce::Colour onColour,
                                                       juce::Colour offColour, bool ringStyle)
{
    // An existing dot keeps its colours and style; it has to be switched off first to change them.
    if (on && !indicator)
        indicator = std::make_unique<ActivityIndicator>(*this, onColour, offColour, ringStyle);
    else if (!on)
        indicator.reset();
}

// Also rescues a bubble that is fading out: with fadingOut cleared, the fade timer no longer ends
// in deletion.
void MyBubbleMessageComponent::fadeIn()
{
    if (isVisible() && opacity == 1.0 && targetOpacity == 1.0)
        return;
    // Cleared before the new picture is taken, because paint draws a valid snapshot whenever the
    // opacity isn't 1 and would copy the old one.
    snapshot = {};
    if (fadeInTime > 0) {
        snapshot = createComponentSnapshot(getLocalBounds(), true);
        opacity = 0.0;
        targetOpacity = 1.0;
        fadeEnd = juce::Time::getMillisecondCounter() + (juce::uint32)fadeInTime;
        fadingOut = false;
        startTimer(fadeTimer, fadeInterval);
        setVisible(true);
    } else {
        opacity = targetOpacity = 1.0;
        fadingOut = false;
        stopTimer(fadeTimer);
        setVisible(true);
        repaint();
    }
}

// May delete the bubble before returning, so callers must not touch it afterwards. A hidden
// bubble, or one without a fade-out time, goes at once; otherwise timerCallback deletes it when
// the fade ends. Further calls during the fade don't prolong it.
void MyBubbleMessageComponent::deleteMe()
{
    if (fadeOutTime >= 1 && isVisible()) {
        if (targetOpacity != 0.0) {
            if (!snapshot.isValid())
                snapshot = createComponentSnapshot(getLocalBounds(), true);
            targetOpacity = 0.0;
            fadeEnd = juce::Time::getMillisecondCounter() + (juce::uint32)fadeOutTime;
            fadingOut = true;
            startTimer(fadeTimer, fadeInterval);
        }
        return;
    }
    delete this;
}

void MyBubbleMessageComponent::timerCallback(int id)
{
    if (id == hideTimer) {
        stopTimer(hideTimer);
        // The object may be gone after this call, hence the return without touching a member.
        deleteMe();
        return;
    }
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    if (now < fadeEnd) {
        // Each tick covers an equal share of the remaining way. With 217 ms left of a fade-out
        // there are about 6.6 steps of 33 ms, so the opacity drops from 1 to about 0.85. Counting
        // at least one step keeps the last tick from overshooting.
        const double steps = (double)(fadeEnd - now) / fadeInterval;
        opacity =
            juce::jlimit(0.0, 1.0, opacity + (targetOpacity - opacity) / juce::jmax(1.0, steps));
    } else {
        opacity = targetOpacity;
        stopTimer(fadeTimer);
        if (fadingOut) {
            delete this;
            return;
        }
    }
    repaint();
}

void MyBubbleMessageComponent::getContentSize(int &width, int &height)
{
    // The 11 pixels hold the 7 pixel dot and a gap of 4, and must match what paintContent removes
    // on the left. A text 83.2 wide gives 84, or 95 with the dot.
    width = (int)std::ceil(layout.getWidth()) + (indicator ? 11 : 0);
    height = (int)std::ceil(layout.getHeight());
}

void MyBubbleMessageComponent::paintContent(juce::Graphics &g, int width, int height)
{
    juce::Rectangle<float> area(0.0f, 0.0f, (float)width, (float)height);
    if (indicator) {
        indicator->paint(g, area);
        area.removeFromLeft(11.0f);
    }
    g.setColour(textColour);
    layout.draw(
        g,
        juce::Rectangle<float>(layout.getWidth(), layout.getHeight()).withCentre(area.getCentre()));
}

void MyBubbleMessageComponent::paint(juce::Graphics &g)
{
    // During a fade the whole bubble is drawn as one picture, so overlapping parts don't show
    // through each other.
    if (opacity != 1.0 && snapshot.isValid()) {
        g.setOpacity((float)opacity);
        g.drawImageAt(snapshot, 0, 0);
        return;
    }
    MyBubbleComponent::paint(g);
    paintExtraContent(g);
}

// Holds off only the hiding timer; a fade-out that has already begun goes on.
void MyBubbleMessageComponent::mouseEnter(const juce::MouseEvent &)
{
    mouseOver = true;
    if (messageDuration > 0)
        stopTimer(hideTimer);
}

void MyBubbleMessageComponent::mouseExit(const juce::MouseEvent &)
{
    mouseOver = false;
    // The full duration starts afresh, however much of it had passed before the mouse came.
    if (messageDuration > 0)
        startTimer(hideTimer, messageDuration);
}

// A target that moves takes its bubble along; one that goes, hides or
// leaves its window takes the bubble with it.
void MyBubbleMessageComponent::componentMovedOrResized(juce::Component &c, bool, bool)
{
    setPosition(c.getScreenBounds());
}

void MyBubbleMessageComponent::componentBeingDeleted(juce::Component &c)
{
    c.removeComponentListener(this);
    // Cleared so that the destructor's stopWatching doesn't go back to the dying component. The
    // bubble goes at once here, without a fade.
    target = nullptr;
    delete this;
}

void MyBubbleMessageComponent::componentVisibilityChanged(juce::Component &c)
{
    if (!c.isShowing())
        deleteMe();
}

void MyBubbleMessageComponent::componentParentHierarchyChanged(juce::Component &c)
{
    // A move to another parent that is still showing leaves the bubble alone.
    if (!c.isShowing())
        deleteMe();
}
