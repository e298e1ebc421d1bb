// Overlay scroll bars: juce::DynamicScrollBarManager decides, for one
// scrolling view, when its two bars show: they flash up while the user
// scrolls (wheel, keys, content growing past the view) or points at them,
// and fade out once 400 ms have passed without such an event. Its
// DSBMMouseListener watches the pointer and the view's size and runs the
// hide timer; it exists exactly while dynamic scrolling is on. KivViewport
// is the viewport every scrolling view of the program uses: it owns a
// manager, asks the look whether the mode is on, and lays the bars over the
// content while it is. Main thread only (mouse, timer and component
// callbacks).
//
// The classes sit in the toolkit's name space because a viewport owns and
// drives them; they are our own code on top of an unchanged toolkit.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace juce {

class DynamicScrollBarManager;

class DSBMMouseListener : public Timer, public MouseListener, public ComponentListener
{
public:
    static constexpr int hideTimerMs = 100;
    static constexpr uint32 graceMs = 401;  // 400 ms still counts as scrolling
    static constexpr int fadeOutMs = 250;

    explicit DSBMMouseListener(DynamicScrollBarManager &owner);
    ~DSBMMouseListener() override;

    void recordVisibilityEvent();
    void checkVisibility(const MouseEvent &, bool mouseInside);
    bool eventInHorizontalScrollbar(const MouseEvent &) const;
    bool eventInVerticalScrollbar(const MouseEvent &) const;
    // The same tests for a position in the viewport's own coordinates.
    bool pointInHorizontalScrollbar(Point<int> inViewport) const;
    bool pointInVerticalScrollbar(Point<int> inViewport) const;

    void mouseMove(const MouseEvent &) override;
    void mouseEnter(const MouseEvent &) override;
    void mouseExit(const MouseEvent &) override;
    void mouseDown(const MouseEvent &) override;
    void mouseUp(const MouseEvent &) override;
    void mouseWheelMove(const MouseEvent &, const MouseWheelDetails &) override;
    // The wheel's work, for a movement across each axis.
    void wheelMoved(float dx, float dy);
    void componentMovedOrResized(Component &, bool wasMoved, bool wasResized) override;
    void timerCallback() override;

    // The pointer rules for a position in the viewport (checkVisibility).
    void pointerAt(Point<int> inViewport, bool mouseInside);

    uint32 lastEventTime = 0;
    bool mouseIsDown = false;
    int recordedWidth = 0, recordedHeight = 0;

private:
    DynamicScrollBarManager &manager;
};

class DynamicScrollBarManager
{
public:
    // The millisecond counter the grace time is measured with (the toolkit's
    // approximate counter unless replaced).
    static std::function<uint32()> &clock();

    DynamicScrollBarManager(ScrollBar &hScrollBar, ScrollBar &vScrollBar, Component &viewport);
    ~DynamicScrollBarManager();

    void enableDynamicScrolling(bool on);
    bool isDynamicScrollingEnabled() const { return enabled; }
    void updateDynamicScrolling(bool hNeeded, bool vNeeded);
    bool isScrollingNow() const;
    bool getHorizontalScrollBarVisibleOrLatentlyVisible() const;
    bool getVerticalScrollBarVisibleOrLatentlyVisible() const;
    void updateHorizontalDynamicScrollingForKeyboardEvent();
    void updateVerticalDynamicScrollingForKeyboardEvent();
    void showHorizontalScrollIndicator(bool show, int fadeMs);
    void showVerticalScrollIndicator(bool show, int fadeMs);

    // A bar can show when its range is longer than its visible range, and
    // that is longer than 0.
    static bool couldShow(const ScrollBar &);

    ScrollBar &hScrollBar;
    ScrollBar &vScrollBar;
    Component &comp;
    bool hLatent = false, vLatent = false;
    bool visibilityLock = false;
    DSBMMouseListener *getListener() const { return listener.get(); }

private:
    friend class DSBMMouseListener;
    void showIndicator(ScrollBar &, bool show, int fadeMs);

    bool enabled = false;
    std::unique_ptr<DSBMMouseListener> listener;
};

}  // namespace juce

// The viewport of the program's scrolling views: the toolkit's viewport with
// a dynamic scroll-bar manager. While dynamic scrolling is on, the content
// fills the whole viewport and the bars lie over it.
class KivViewport : public juce::Viewport
{
public:
    explicit KivViewport(const juce::String &name = {});
    ~KivViewport() override;

    juce::DynamicScrollBarManager &getScrollBarManager() { return *manager; }

    // Reads the mode from the default look-and-feel again and lays out.
    void updateScrollMode();

    // Which bars the owner lets show when the content needs them. With
    // classic bars this is the toolkit's setScrollBarsShown; with overlay
    // bars the toolkit shows none and the manager shows only these. Owners
    // set and read their bars here, not through the toolkit's calls, which
    // the mode overrides.
    void setScrollBarsPermitted(bool vertical, bool horizontal);
    bool isVerticalScrollBarPermitted() const { return vPermitted; }
    bool isHorizontalScrollBarPermitted() const { return hPermitted; }

    void resized() override;
    void visibleAreaChanged(const juce::Rectangle<int> &) override;
    void lookAndFeelChanged() override;
    bool keyPressed(const juce::KeyPress &) override;
    void paint(juce::Graphics &) override;

protected:
    juce::ScrollBar *createScrollBarComponent(bool isVertical) override;

private:
    void placeBars();
    bool placing = false;
    bool vPermitted = true, hPermitted = true;
    std::unique_ptr<juce::DynamicScrollBarManager> manager;
};

// Gives a toolkit viewport that is not a KivViewport (the one inside a list
// box, say) the same overlay bars: while the look asks for them the
// viewport's own bars stay hidden and two bars of ours, driven by a
// manager, lie over the content and scroll it. The viewport's scroll-bar
// permissions at the time of the call are kept. The attachment lives as
// long as the viewport and goes with it.
void attachDynamicScrollBars(juce::Viewport &viewport);
