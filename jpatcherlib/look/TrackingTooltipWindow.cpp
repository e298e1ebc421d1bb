// The tooltip window's rules: the delay, hiding on movement and clicks unless
// tracking, and the search for the deepest component with tooltip text.

#include "jpatcherlib/look/TrackingTooltipWindow.h"

#include "jpatcherlib/look/KivLookAndFeel.h"

std::function<void(bool)> &TrackingTooltipWindow::specialHitTestMode()
{
    static std::function<void(bool)> hook;
    return hook;
}

namespace {

// The window on the desktop that pointer events in any window wake; the
// listener outlives every window it was given to.
TrackingTooltipWindow *g_desktopTip = nullptr;

// Passes of the timer in a row with nothing to do before it rests.
constexpr int kRestPasses = 2;

}  // namespace

void TrackingTooltipWindow::Waker::wake()
{
    if (auto *w = window ? window : g_desktopTip)
        w->wake();
}

void TrackingTooltipWindow::listenTo(juce::Component &c)
{
    static Waker desktopWaker{nullptr};
    c.addMouseListener(&desktopWaker, true);
}

void TrackingTooltipWindow::wake()
{
    quietPasses = 0;
    if (!isTimerRunning())
        startTimer(50);
}

TrackingTooltipWindow::TrackingTooltipWindow(juce::Component *parent, int delayMs)
    : juce::Component("tooltip"), delay(delayMs)
{
    setLookAndFeel(&KivLookAndFeel::getInstance());
    setAlwaysOnTop(true);
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
    if (parent) {
        parent->addChildComponent(this);
        parent->addMouseListener(&parentWaker, true);
    } else {
        g_desktopTip = this;
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }
    startTimer(50);
}

TrackingTooltipWindow::~TrackingTooltipWindow()
{
    stopTimer();
    if (auto *parent = getParentComponent())
        parent->removeMouseListener(&parentWaker);
    if (g_desktopTip == this) {
        g_desktopTip = nullptr;
        juce::Desktop::getInstance().removeFocusChangeListener(this);
    }
    hideTip();
    setLookAndFeel(nullptr);
}

void TrackingTooltipWindow::startTracking()
{
    if (isVisible())
        hideTip();
    tracking = true;
}

void TrackingTooltipWindow::stopTracking()
{
    if (isVisible())
        hideTip();
    tracking = false;
    wake();
}

void TrackingTooltipWindow::trackMouse(juce::Component *c)
{
    auto *client = dynamic_cast<juce::TooltipClient *>(c);
    if (!client)
        return;
    showFor(client->getTooltip());
    repaint();
}

void TrackingTooltipWindow::showFor(const juce::String &text)
{
    showAt(juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt(),
           text);
}

void TrackingTooltipWindow::showAt(juce::Point<int> screenPos, const juce::String &text,
                                   PlacedTooltipClient *placer)
{
    if (text.isEmpty()) {
        hideTip();
        return;
    }
    tipText = text;
    auto &look = KivLookAndFeel::getInstance();
    if (auto *parent = getParentComponent()) {
        setBounds(look.getTooltipBounds(text, parent->getLocalPoint(nullptr, screenPos),
                                        parent->getLocalBounds()));
        setVisible(true);
    } else {
        const auto *display =
            juce::Desktop::getInstance().getDisplays().getDisplayForPoint(screenPos);
        const auto area =
            display ? display->userArea : juce::Rectangle<int>(0, 0, 1 << 16, 1 << 16);
        juce::Rectangle<int> tip = look.getTooltipBounds(text, screenPos, area);
        if (placer)
            placer->setTooltipBounds(tip);
        setBounds(tip);
        // Without a display the tip keeps its text and bounds but no window.
        if (display && !isOnDesktop())
            addToDesktop(juce::ComponentPeer::windowHasDropShadow |
                         juce::ComponentPeer::windowIsTemporary |
                         juce::ComponentPeer::windowIgnoresKeyPresses |
                         juce::ComponentPeer::windowIgnoresMouseClicks);
        setVisible(true);
        if (isOnDesktop())
            toFront(false);
    }
    repaint();
}

void TrackingTooltipWindow::hideTip()
{
    tipText.clear();
    setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
}

// A tip still waiting out its delay is dropped too.
void TrackingTooltipWindow::dismissUntilMoved()
{
    if (isVisible())
        hideTip();
    lastComponent = nullptr;
    waitingForMove = true;
}

bool TrackingTooltipWindow::HasTooltip(juce::Component *c)
{
    auto *client = dynamic_cast<juce::TooltipClient *>(c);
    return client && client->getTooltip().isNotEmpty();
}

juce::Component *TrackingTooltipWindow::getAcceptableComponentAt(
    juce::Component *c, juce::Point<int> local,
    const std::function<bool(juce::Component *)> &accepts)
{
    if (!c || !c->isVisible() || !c->getLocalBounds().contains(local))
        return nullptr;
    // The timer asks this many times a second over a patcher of thousands of
    // boxes and cords: an untransformed child away from the point is passed
    // over by its bounds alone, without converting the point into it.
    for (int i = c->getNumChildComponents(); --i >= 0;) {
        auto *child = c->getChildComponent(i);
        if (!child->isTransformed() && !child->getBounds().contains(local))
            continue;
        if (auto *found = getAcceptableComponentAt(child, child->getLocalPoint(c, local), accepts))
            return found;
    }
    return accepts(c) ? c : nullptr;
}

juce::Component *TrackingTooltipWindow::findAcceptableComponentAt(
    juce::Point<int> screenPos, const std::function<bool(juce::Component *)> &accepts)
{
    // The front-most window holding the point, as the desktop's own search
    // finds it, but without its walk down to the deepest component, which
    // the search below does again.
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        auto *top = desktop.getComponent(i);
        if (!top->isVisible())
            continue;
        const auto local = top->getLocalPoint(nullptr, screenPos);
        if (top->contains(local))
            return getAcceptableComponentAt(top, local, accepts);
    }
    return nullptr;
}

juce::Component *TrackingTooltipWindow::getTooltipComponentAt(juce::Point<int> screenPos)
{
    auto &special = specialHitTestMode();
    if (special)
        special(true);
    juce::Component *found = nullptr;
    if (auto *parent = getParentComponent())
        found =
            getAcceptableComponentAt(parent, parent->getLocalPoint(nullptr, screenPos), HasTooltip);
    else
        found = findAcceptableComponentAt(screenPos, HasTooltip);
    if (special)
        special(false);
    return found == this ? nullptr : found;
}

juce::Component *TrackingTooltipWindow::getTooltipComponent()
{
    return getTooltipComponentAt(
        juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
}

bool TrackingTooltipWindow::update(juce::Point<int> screenPos, bool mouseDown, juce::uint32 now)
{
    const bool moved = hasLastPos && screenPos != lastPos;
    lastPos = screenPos;
    hasLastPos = true;
    if (isVisible() && tipText.isNotEmpty()) {
        if ((moved && hideWhenMouseMoves()) || (mouseDown && hideWhenMouseIsClicked())) {
            hideTip();
            lastComponent = nullptr;
            lastChange = now;
            return false;
        }
        return !moved && !mouseDown;
    }
    if (waitingForMove && !moved)
        return !mouseDown;
    waitingForMove = false;
    if (tracking)
        return !moved && !mouseDown;  // the view decides what shows
    auto *c = getTooltipComponentAt(screenPos);
    if (c != lastComponent.getComponent() || moved) {
        lastComponent = c;
        lastChange = now;
        return false;
    }
    if (!c || !HasTooltip(c))
        return !mouseDown;
    auto *placer = dynamic_cast<PlacedTooltipClient *>(c);
    const int own = placer ? placer->getDelayBeforeTipAppears() : 0;
    if (!mouseDown && now - lastChange >= (juce::uint32)(own > 0 ? own : delay))
        if (auto *client = dynamic_cast<juce::TooltipClient *>(c))
            showAt(screenPos, client->getTooltip(), placer);
    return false;
}

void TrackingTooltipWindow::timerCallback()
{
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const bool quiet =
        update(mouse.getScreenPosition().roundToInt(),
               mouse.isDragging() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(),
               juce::Time::getApproximateMillisecondCounter());
    // Polling the pointer while it rests and no tip waits only wakes the
    // program: the next pointer event in any window starts the timer again.
    quietPasses = quiet ? quietPasses + 1 : 0;
    if (quietPasses >= kRestPasses)
        stopTimer();
}

void TrackingTooltipWindow::paint(juce::Graphics &g)
{
    getLookAndFeel().drawTooltip(g, tipText, getWidth(), getHeight());
}
