// The overlay scroll bars' rules (see DynamicScrollBarManager.h): which event
// shows which bar, the lock that keeps them up during the grace time, and the
// timer that fades them out afterwards.

#include "jpatcherlib/look/DynamicScrollBarManager.h"

#include "jpatcherlib/look/KivLookAndFeel.h"

namespace {

// The viewport's own layout sets its bars' visibility on every pass; while
// a manager decides it, a bar takes visibility only from the manager.
bool g_managerSetsVisibility = false;

// Opens the way for a manager's own visibility calls for as long as the object lives. It restores
// the former value rather than false, so an inner scope that ends does not close the way for the
// outer one.
struct ManagerSetsVisibility {
    ManagerSetsVisibility() : was(g_managerSetsVisibility) { g_managerSetsVisibility = true; }
    ~ManagerSetsVisibility() { g_managerSetsVisibility = was; }
    bool was;
};

class KivScrollBar : public juce::ScrollBar
{
public:
    using juce::ScrollBar::ScrollBar;
    // A managed bar drops calls made outside a ManagerSetsVisibility scope, so the viewport's
    // layout pass can neither show nor hide it. An unmanaged bar behaves as the toolkit's own.
    void setVisible(bool shouldBeVisible) override
    {
        if (managed && !g_managerSetsVisibility)
            return;
        juce::ScrollBar::setVisible(shouldBeVisible);
    }
    // Set by KivViewport::updateScrollMode; false until then, so a new bar follows the base
    // layout.
    bool managed = false;
};

// Marks a bar whose fade was started. Only such a bar can have a fade to
// drop, and asking for the desktop's animator otherwise could make a desktop
// anew while the program shuts down.
const juce::Identifier &fadingProperty()
{
    static const juce::Identifier id("kivScrollBarFading");
    return id;
}

// The mark is set first, so that makeOpaque later knows there may be a fade to drop. The animator
// also hides the bar itself through setVisible, so for a managed bar this must run inside a
// ManagerSetsVisibility scope.
void fadeOut(juce::ScrollBar &bar, int fadeMs)
{
    bar.getProperties().set(fadingProperty(), true);
    juce::Desktop::getInstance().getAnimator().fadeOut(&bar, fadeMs);
}

// The toolkit's fade ends by leaving the faded component transparent: a bar
// about to show again takes back its opacity, and a fade still running is
// dropped so that it cannot end on a shown bar.
void makeOpaque(juce::ScrollBar &bar)
{
    if (bar.getProperties().contains(fadingProperty())) {
        bar.getProperties().remove(fadingProperty());
        // The false argument stops the fade where it is instead of jumping to its end, which would
        // leave the bar transparent.
        juce::Desktop::getInstance().getAnimator().cancelAnimation(&bar, false);
    }
    if (bar.getAlpha() != 1.0f)
        bar.setAlpha(1.0f);
}

// Sets the state at once, without a fade and without asking visibilityLock; callers that must
// respect the lock go through the show...Indicator methods.
void setBarVisible(juce::ScrollBar &bar, bool visible)
{
    ManagerSetsVisibility scope;
    if (visible)
        makeOpaque(bar);
    bar.setVisible(visible);
}

}  // namespace

namespace juce {

// ---- the mouse listener ----

DSBMMouseListener::DSBMMouseListener(DynamicScrollBarManager &owner) : manager(owner)
{
    // With true the listener also hears the mouse events of the component's children, which is why
    // positions are converted to the component's own coordinates before they are tested.
    manager.comp.addMouseListener(this, true);
    manager.comp.addComponentListener(this);
}

// Undoes both registrations, so the component has to outlive the listener.
DSBMMouseListener::~DSBMMouseListener()
{
    stopTimer();
    manager.comp.removeMouseListener(this);
    manager.comp.removeComponentListener(this);
}

// Starts the grace time: notes the size and the time, sets the lock and restarts the timer. It is
// called after a bar was shown, because once the lock is set the horizontal bar accepts no further
// change.
void DSBMMouseListener::recordVisibilityEvent()
{
    recordedWidth = manager.comp.getWidth();
    recordedHeight = manager.comp.getHeight();
    lastEventTime = DynamicScrollBarManager::clock()();
    manager.visibilityLock = true;
    startTimer(hideTimerMs);
}

// Tests the bar's bounds, not its visibility, so a hidden bar reacts when the pointer reaches its
// place. A bar that is not needed does not react at all.
bool DSBMMouseListener::pointInHorizontalScrollbar(Point<int> p) const
{
    return manager.hLatent && manager.hScrollBar.getBounds().contains(p);
}

bool DSBMMouseListener::pointInVerticalScrollbar(Point<int> p) const
{
    return manager.vLatent && manager.vScrollBar.getBounds().contains(p);
}

bool DSBMMouseListener::eventInHorizontalScrollbar(const MouseEvent &e) const
{
    return pointInHorizontalScrollbar(e.getEventRelativeTo(&manager.comp).getPosition());
}

bool DSBMMouseListener::eventInVerticalScrollbar(const MouseEvent &e) const
{
    return pointInVerticalScrollbar(e.getEventRelativeTo(&manager.comp).getPosition());
}

// Shows the bar under the pointer and hides the other one. During the grace time the lock turns
// these calls down, except for showing the vertical bar, so moving the mouse does not cut a bar's
// time short.
void DSBMMouseListener::pointerAt(Point<int> p, bool mouseInside)
{
    if (mouseInside) {
        manager.showHorizontalScrollIndicator(pointInHorizontalScrollbar(p), 0);
        manager.showVerticalScrollIndicator(pointInVerticalScrollbar(p), 0);
    } else {
        manager.showHorizontalScrollIndicator(false, 0);
        manager.showVerticalScrollIndicator(false, 0);
    }
}

void DSBMMouseListener::checkVisibility(const MouseEvent &e, bool mouseInside)
{
    pointerAt(e.getEventRelativeTo(&manager.comp).getPosition(), mouseInside);
}

void DSBMMouseListener::mouseMove(const MouseEvent &e) { checkVisibility(e, true); }
void DSBMMouseListener::mouseEnter(const MouseEvent &e) { checkVisibility(e, true); }
void DSBMMouseListener::mouseExit(const MouseEvent &e) { checkVisibility(e, false); }
// While the button is down isScrollingNow is true, so a layout pass during a drag does not hide
// the bars.
void DSBMMouseListener::mouseDown(const MouseEvent &) { mouseIsDown = true; }

void DSBMMouseListener::mouseUp(const MouseEvent &e)
{
    mouseIsDown = false;
    // Asks for both bars to go, wherever the pointer is; the next move over a bar shows it again.
    checkVisibility(e, false);
}

void DSBMMouseListener::mouseWheelMove(const MouseEvent &, const MouseWheelDetails &wheel)
{
    wheelMoved(wheel.deltaX, wheel.deltaY);
}

// Each direction shows its own bar, and only when the content overflows that way. The lock is
// lifted first, as it would refuse the horizontal bar, and recordVisibilityEvent sets it again
// with a fresh grace time.
void DSBMMouseListener::wheelMoved(float dx, float dy)
{
    bool shown = false;
    if (dx != 0.0f && manager.hLatent) {
        manager.visibilityLock = false;
        manager.showHorizontalScrollIndicator(true, 0);
        shown = true;
    }
    if (dy != 0.0f && manager.vLatent) {
        manager.visibilityLock = false;
        manager.showVerticalScrollIndicator(true, 0);
        shown = true;
    }
    if (shown)
        recordVisibilityEvent();
}

void DSBMMouseListener::componentMovedOrResized(Component &, bool, bool wasResized)
{
    // A size that differs from the recorded one makes timerCallback end the grace time at once
    // instead of at its next tick.
    if (wasResized && manager.visibilityLock)
        timerCallback();
}

void DSBMMouseListener::timerCallback()
{
    // The grace time holds only while the component keeps the size it had at the last event. Once
    // it has run out the bars fade; after a change of size they go without a fade, as they would
    // fade at a place that is no longer right.
    const bool sameSize =
        manager.comp.getWidth() == recordedWidth && manager.comp.getHeight() == recordedHeight;
    if (sameSize && DynamicScrollBarManager::clock()() - lastEventTime < graceMs)
        return;
    stopTimer();
    // Has to come before the two calls below, which do nothing while the lock is set.
    manager.visibilityLock = false;
    manager.showHorizontalScrollIndicator(false, sameSize && manager.hLatent ? fadeOutMs : 0);
    manager.showVerticalScrollIndicator(false, sameSize && manager.vLatent ? fadeOutMs : 0);
    manager.comp.repaint();
}

// ---- the manager ----

std::function<uint32()> &DynamicScrollBarManager::clock()
{
    static std::function<uint32()> counter = [] {
        return Time::getApproximateMillisecondCounter();
    };
    return counter;
}

DynamicScrollBarManager::DynamicScrollBarManager(ScrollBar &h, ScrollBar &v, Component &c)
    : hScrollBar(h), vScrollBar(v), comp(c)
{}

DynamicScrollBarManager::~DynamicScrollBarManager() = default;

// True when the content is longer than what is visible: a limit of 500 with 200 visible passes. A
// visible length of 0, as before the first layout, does not.
bool DynamicScrollBarManager::couldShow(const ScrollBar &bar)
{
    const double visible = bar.getCurrentRange().getLength();
    return bar.getRangeLimit().getLength() > visible && visible > 0.0;
}

// Switching on creates the listener and hides both bars until an event shows them. Switching off
// removes the listener with its timer and gives the bars their opacity back, but leaves their
// visibility to the caller's next layout. A repeated value changes nothing.
void DynamicScrollBarManager::enableDynamicScrolling(bool on)
{
    if (on == enabled)
        return;
    enabled = on;
    if (on) {
        listener = std::make_unique<DSBMMouseListener>(*this);
        setBarVisible(hScrollBar, false);
        setBarVisible(vScrollBar, false);
    } else {
        listener.reset();
        makeOpaque(hScrollBar);
        makeOpaque(vScrollBar);
    }
}

bool DynamicScrollBarManager::isScrollingNow() const
{
    if (!enabled || !listener)
        return false;
    return listener->mouseIsDown ||
           clock()() - listener->lastEventTime < DSBMMouseListener::graceMs;
}

// Called on each layout pass with what the content needs. Without dynamic scrolling the bars
// simply follow the need. With it they are hidden unless a scroll is going on, and the need is
// kept as the latent state that the mouse, wheel and key handlers go by.
void DynamicScrollBarManager::updateDynamicScrolling(bool hNeeded, bool vNeeded)
{
    if (!isScrollingNow()) {
        setBarVisible(hScrollBar, !enabled && hNeeded);
        setBarVisible(vScrollBar, !enabled && vNeeded);
    }
    if (!enabled)
        return;
    const bool hWas = hLatent, vWas = vLatent;
    hLatent = hNeeded;
    vLatent = vNeeded;
    bool flashed = false;
    // Only the change from not needed to needed flashes the bar. Content of 500 in a width of 300
    // shows it on the first pass; on the next pass hWas is already true and nothing happens. The
    // bar's range must be up to date before this, since couldShow reads it.
    if (!hWas && hNeeded && couldShow(hScrollBar)) {
        setBarVisible(hScrollBar, true);
        flashed = true;
    }
    if (!vWas && vNeeded && couldShow(vScrollBar)) {
        setBarVisible(vScrollBar, true);
        flashed = true;
    }
    // One event serves both bars, so they share one grace time.
    if (flashed && listener)
        listener->recordVisibilityEvent();
}

bool DynamicScrollBarManager::getHorizontalScrollBarVisibleOrLatentlyVisible() const
{
    return hScrollBar.isVisible() || hLatent;
}

bool DynamicScrollBarManager::getVerticalScrollBarVisibleOrLatentlyVisible() const
{
    return vScrollBar.isVisible() || vLatent;
}

// Keys count as scrolling just as the wheel does: the lock is lifted, the bar shown and a new
// grace time started. Nothing happens when the content fits.
void DynamicScrollBarManager::updateVerticalDynamicScrollingForKeyboardEvent()
{
    if (!enabled || !vLatent)
        return;
    visibilityLock = false;
    showVerticalScrollIndicator(true, 0);
    if (listener)
        listener->recordVisibilityEvent();
}

void DynamicScrollBarManager::updateHorizontalDynamicScrollingForKeyboardEvent()
{
    if (!enabled || !hLatent)
        return;
    visibilityLock = false;
    showHorizontalScrollIndicator(true, 0);
    if (listener)
        listener->recordVisibilityEvent();
}

void DynamicScrollBarManager::showIndicator(ScrollBar &bar, bool show, int fadeMs)
{
    // A fading bar already counts as invisible, so a second request to hide it does not start the
    // fade again.
    if (bar.isVisible() == show)
        return;
    // Needed for both ways out below, as the animator's hiding also goes through the bar's
    // setVisible.
    ManagerSetsVisibility scope;
    if (show)
        makeOpaque(bar);
    if (!show && fadeMs != 0)
        fadeOut(bar, fadeMs);
    else
        bar.setVisible(show);
}

void DynamicScrollBarManager::showVerticalScrollIndicator(bool show, int fadeMs)
{
    // The lock refuses only hiding here; showing the vertical bar goes through at any time.
    if (visibilityLock && !show)
        return;
    showIndicator(vScrollBar, show, fadeMs);
}

void DynamicScrollBarManager::showHorizontalScrollIndicator(bool show, int fadeMs)
{
    // The horizontal bar keeps whatever state it has while the lock holds.
    if (visibilityLock)
        return;
    showIndicator(hScrollBar, show, fadeMs);
}

}  // namespace juce

// ---- the viewport ----

namespace {
KivLookAndFeel *defaultKivLook()
{
    return dynamic_cast<KivLookAndFeel *>(&juce::LookAndFeel::getDefaultLookAndFeel());
}
}  // namespace

KivViewport::KivViewport(const juce::String &name) : juce::Viewport(name)
{
    // The base made its bars before this class's factory was in place.
    recreateScrollbars();
    // The manager keeps references to the two bars, so it can be made only after they were
    // recreated, and they must not be recreated while it lives.
    manager = std::make_unique<juce::DynamicScrollBarManager>(getHorizontalScrollBar(),
                                                              getVerticalScrollBar(), *this);
    updateScrollMode();
}

// Drops the listener and a running fade while the bars, which belong to the base class, still
// exist.
KivViewport::~KivViewport() { manager->enableDynamicScrolling(false); }

juce::ScrollBar *KivViewport::createScrollBarComponent(bool isVertical)
{
    return new KivScrollBar(isVertical);
}

// Applies the look's scroll mode: marks the bars, switches the manager and then lays out again.
// The bars are marked first, so that the base layout in the later steps cannot override the
// manager.
void KivViewport::updateScrollMode()
{
    if (!manager)
        return;
    auto *look = defaultKivLook();
    const bool dynamic = look && look->getViewportMouseoverScrollMode();
    // Only bars of our own type can refuse the base layout's visibility.
    for (auto *bar : {&getHorizontalScrollBar(), &getVerticalScrollBar()})
        if (auto *own = dynamic_cast<KivScrollBar *>(bar))
            own->managed = dynamic;
    manager->enableDynamicScrolling(dynamic);
    // Overlay bars take no room: the content fills the viewport and still
    // scrolls without visible bars.
    setScrollBarsShown(vPermitted && !dynamic, hPermitted && !dynamic, vPermitted && dynamic,
                       hPermitted && dynamic);
    resized();
}

void KivViewport::setScrollBarsPermitted(bool vertical, bool horizontal)
{
    if (vertical == vPermitted && horizontal == hPermitted)
        return;
    vPermitted = vertical;
    hPermitted = horizontal;
    updateScrollMode();
}

// Gives the overlay bars their places and tells the manager which are needed. The placing flag
// stops a nested call, should moving or showing a bar lead back here. The manager is still null
// when the base lays out during construction.
void KivViewport::placeBars()
{
    if (!manager || !manager->isDynamicScrollingEnabled() || placing)
        return;
    placing = true;
    auto *content = getViewedComponent();
    const int w = getWidth(), h = getHeight(), t = getScrollBarThickness();
    // Compared with the full width, since overlay bars take nothing from it.
    const bool hNeeded = hPermitted && content && content->getWidth() > w;
    const bool vNeeded = vPermitted && content && content->getHeight() > h;
    // Each bar leaves the corner free when the other is needed. At 300 by 200 with a thickness of
    // 10 and both needed, the horizontal bar is 290 wide at y 190 and the vertical one 190 high at
    // x 290.
    getHorizontalScrollBar().setBounds(0, h - t, w - (vNeeded ? t : 0), t);
    getVerticalScrollBar().setBounds(w - t, 0, t, h - (hNeeded ? t : 0));
    manager->updateDynamicScrolling(hNeeded, vNeeded);
    placing = false;
}

void KivViewport::resized()
{
    juce::Viewport::resized();
    placeBars();
}

void KivViewport::visibleAreaChanged(const juce::Rectangle<int> &) { placeBars(); }

void KivViewport::lookAndFeelChanged()
{
    juce::Viewport::lookAndFeelChanged();
    updateScrollMode();
}

// Vertical keys go to the vertical bar if there is one, shown or latent; otherwise they move the
// horizontal bar, so Page Down still scrolls content that is only too wide. A key that neither bar
// takes returns false and is left to other handlers.
bool KivViewport::keyPressed(const juce::KeyPress &key)
{
    if (!manager->isDynamicScrollingEnabled())
        return juce::Viewport::keyPressed(key);
    const int code = key.getKeyCode();
    const bool vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey ||
                          code == juce::KeyPress::pageUpKey ||
                          code == juce::KeyPress::pageDownKey || code == juce::KeyPress::homeKey ||
                          code == juce::KeyPress::endKey;
    const bool horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    if (manager->getVerticalScrollBarVisibleOrLatentlyVisible() && vertical) {
        manager->updateVerticalDynamicScrollingForKeyboardEvent();
        return getVerticalScrollBar().keyPressed(key);
    }
    if (manager->getHorizontalScrollBarVisibleOrLatentlyVisible() && (horizontal || vertical)) {
        manager->updateHorizontalDynamicScrollingForKeyboardEvent();
        return getHorizontalScrollBar().keyPressed(key);
    }
    return false;
}

void KivViewport::paint(juce::Graphics &g)
{
    auto *look = defaultKivLook();
    if (!look || manager->isDynamicScrollingEnabled())
        return;
    // The corner is what the two fixed bars leave over: a width of 300 with a visible width of 290
    // gives a corner 10 wide, starting at 290. Overlay bars have none, as the content reaches
    // underneath them.
    const int vw = getMaximumVisibleWidth(), vh = getMaximumVisibleHeight();
    if (getHorizontalScrollBar().isVisible() && getVerticalScrollBar().isVisible())
        look->drawViewportCorner(g, vw, vh, getWidth() - vw, getHeight() - vh);
}

// ---- overlay bars for a viewport of the toolkit's ----

namespace {

// Adds two bars as children of the viewport and keeps them in step with it by listening to the
// viewport, its content and the bars. The object owns itself and is deleted when the viewport is.
class OverlayScrollBars : private juce::ComponentListener, private juce::ScrollBar::Listener
{
public:
    explicit OverlayScrollBars(juce::Viewport &v)
        : viewport(v), vPermitted(v.isVerticalScrollBarShown()),
          hPermitted(v.isHorizontalScrollBarShown())
    {
        for (auto *bar : {&hBar, &vBar}) {
            viewport.addChildComponent(*bar);
            bar->addListener(this);
        }
        manager = std::make_unique<juce::DynamicScrollBarManager>(hBar, vBar, viewport);
        viewport.addComponentListener(this);
        updateScrollMode();
    }

    ~OverlayScrollBars() override
    {
        manager->enableDynamicScrolling(false);
        watch(nullptr);
        viewport.removeComponentListener(this);
    }

    // Read again whenever the look changes (our bars hear of it as children
    // of the viewport).
    void updateScrollMode()
    {
        // The bars exist before the manager, and the vertical one calls this method, so there may
        // be nothing to switch yet.
        if (!manager)
            return;
        auto *look = defaultKivLook();
        dynamic = look && look->getViewportMouseoverScrollMode();
        manager->enableDynamicScrolling(dynamic);
        if (dynamic) {
            // The viewport's own bars go, while the last two arguments still let it scroll in the
            // permitted directions.
            viewport.setScrollBarsShown(false, false, vPermitted, hPermitted);
        } else {
            viewport.setScrollBarsShown(vPermitted, hPermitted);
            setBarVisible(hBar, false);
            setBarVisible(vBar, false);
        }
        // A list box fits its rows to the view's width only when it updates
        // its content, and the bars' room just came or went.
        if (auto *list = dynamic_cast<juce::ListBox *>(viewport.getParentComponent()))
            list->updateContent();
        sync();
    }

private:
    class Bar : public juce::ScrollBar
    {
    public:
        Bar(OverlayScrollBars &o, bool isVerticalBar) : juce::ScrollBar(isVerticalBar), owner(o) {}
        void lookAndFeelChanged() override
        {
            juce::ScrollBar::lookAndFeelChanged();
            // Both bars hear of a change of look; only the vertical one passes it on, so the mode
            // is read once per change.
            if (isVertical())
                owner.updateScrollMode();
        }

    private:
        OverlayScrollBars &owner;
    };

    // Moves the listener from the old content to the new one; null just lets go. The same
    // component again does nothing, so sync can call this each time.
    void watch(juce::Component *c)
    {
        if (c == content)
            return;
        if (content)
            content->removeComponentListener(this);
        content = c;
        if (content)
            content->addComponentListener(this);
    }

    // The bars follow the viewed content: its size gives their ranges, its
    // place their positions.
    void sync()
    {
        watch(viewport.getViewedComponent());
        if (!dynamic || !content)
            return;
        const int w = viewport.getWidth(), h = viewport.getHeight();
        const int t = viewport.getScrollBarThickness();
        const bool hNeeded = hPermitted && content->getWidth() > w;
        const bool vNeeded = vPermitted && content->getHeight() > h;
        hBar.setBounds(0, h - t, w - (vNeeded ? t : 0), t);
        vBar.setBounds(w - t, 0, t, h - (hNeeded ? t : 0));
        // Set without notification, because a notice would come back through scrollBarMoved and
        // move the view again. The ranges also have to be set before updateDynamicScrolling, which
        // reads them to decide on a flash.
        hBar.setRangeLimits(0.0, content->getWidth(), juce::dontSendNotification);
        hBar.setCurrentRange(viewport.getViewPositionX(), w, juce::dontSendNotification);
        vBar.setRangeLimits(0.0, content->getHeight(), juce::dontSendNotification);
        vBar.setCurrentRange(viewport.getViewPositionY(), h, juce::dontSendNotification);
        // Keeps the bars above the content without taking the keyboard focus.
        hBar.toFront(false);
        vBar.toFront(false);
        manager->updateDynamicScrolling(hNeeded, vNeeded);
    }

    void componentMovedOrResized(juce::Component &, bool, bool) override { sync(); }

    // When the content goes, only the watching ends. Otherwise it is the viewport that goes, and
    // the object deletes itself, so nothing may follow that statement.
    void componentBeingDeleted(juce::Component &c) override
    {
        if (&c == content) {
            watch(nullptr);
            return;
        }
        delete this;
    }

    // Moves one axis and keeps the other. The content then moves, which runs sync and brings the
    // bars' ranges in line.
    void scrollBarMoved(juce::ScrollBar *bar, double start) override
    {
        const int to = juce::roundToInt(start);
        if (bar == &hBar)
            viewport.setViewPosition(to, viewport.getViewPositionY());
        else
            viewport.setViewPosition(viewport.getViewPositionX(), to);
    }

    juce::Viewport &viewport;
    Bar hBar{*this, false}, vBar{*this, true};
    // Declared after the bars it refers to, so it is destroyed before them.
    std::unique_ptr<juce::DynamicScrollBarManager> manager;
    juce::Component *content = nullptr;
    bool vPermitted, hPermitted, dynamic = false;
};

}  // namespace

// The pointer is not kept, since the object goes with the viewport. Each call adds another pair of
// bars, so it belongs once to a viewport.
void attachDynamicScrollBars(juce::Viewport &viewport) { new OverlayScrollBars(viewport); }
