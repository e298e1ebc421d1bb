// Layer jpatcherlib/view/frame. The small components the patcher frame is built
// from: the positioner that glues one component's edge to another's, the
// sliding bar containers under the top toolbar, the focus container that
// holds content, toolbars and bars, the sidebar drawer with its divider, and
// the screen that catches clicks for a popup. All owned by their frame
// (PatcherFrameComponent); main thread only.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PatcherFrameComponent;

// Keeps one edge of the positioned component on an edge of the reference:
// side 0 my right on its left, 1 my left on its right, 2 my bottom on its
// top, 3 my top on its bottom; keepSize moves instead of stretching.
class ComponentPositioner : public juce::ComponentListener
{
public:
    ComponentPositioner(juce::Component &reference, juce::Component &positioned, int side,
                        bool keepSize);
    ~ComponentPositioner() override;
    void updatePosition();
    void setOffset(int o) { offset = o; }
    void componentMovedOrResized(juce::Component &, bool, bool) override { updatePosition(); }

private:
    juce::Component &reference;
    juce::Component &positioned;
    int side;
    bool keepSize;
    int offset = 0;
};

// A bar that slides out from under the component above it (the find bar,
// the message bar). Without content it has height 0 and takes no space;
// cleared while shown, it keeps drawing its last picture as it slides out.
class PatcherFrameBarContainerComponent : public juce::Component
{
public:
    PatcherFrameBarContainerComponent(PatcherFrameComponent &frame, juce::Component &above,
                                      juce::Component *content);
    ~PatcherFrameBarContainerComponent() override;

    void setContentComponent(juce::Component *c);
    juce::Component *getContentComponent() const { return content; }
    // Slides the bar in or out over the duration (below 1: at once).
    void setBarVisible(bool shown, int durationMs);
    bool isBarVisible() const { return shown; }
    // The height the bar takes while it has content and is shown, else 0.
    int getShownHeight() const { return content && shown ? getHeight() : 0; }

    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    PatcherFrameComponent &frame;
    bool shown = false;
    juce::Component *content = nullptr;
    std::unique_ptr<ComponentPositioner> leftGlue, verticalGlue, rightGlue;
    juce::Image snapshot;
};

// Holds everything of the frame but the drawer; gives the focus back to
// what had it last, and activates the view whose part takes the focus.
class PatcherFrameComponentFocusContainer : public juce::Component, public juce::FocusChangeListener
{
public:
    explicit PatcherFrameComponentFocusContainer(PatcherFrameComponent &frame);
    ~PatcherFrameComponentFocusContainer() override;

    void focusGained(FocusChangeType) override;
    void focusOfChildComponentChanged(FocusChangeType) override;
    void globalFocusChanged(juce::Component *focused) override;

private:
    PatcherFrameComponent &frame;
    juce::Component::SafePointer<juce::Component> lastFocused;
};

// The sidebar: one tool view's component at a time, as wide as the view's
// drawer controller says, which it tells every new width. The run-only
// program puts a bar of tab buttons over the tool view.
class DrawerComponent : public juce::Component
{
public:
    explicit DrawerComponent(PatcherFrameComponent &frame);
    ~DrawerComponent() override;
    void setContentComponent(juce::Component *c);
    juce::Component *getContentComponent() const { return content.getComponent(); }
    void resized() override;

    // The bar's class lives a layer above (the run-only editor pieces),
    // which registers the maker at start-up; a null maker or answer gives
    // no bar.
    class TabBar : public juce::Component
    {
    public:
        // Turns on the button of that tab, every other off; none for null.
        virtual void updateButtonState(symbol *name) = 0;
    };
    using TabBarMaker = std::unique_ptr<TabBar> (*)(object *controller);
    static void setTabBarMaker(TabBarMaker maker);
    TabBar *getTabBar() const { return tabBar.get(); }

private:
    PatcherFrameComponent &frame;
    juce::Component::SafePointer<juce::Component> content;
    object *controller = nullptr;
    std::unique_ptr<TabBar> tabBar;
};

class DividerComponentListener
{
public:
    virtual void dividerMouseDown() = 0;
    virtual void dividerMouseUp() = 0;

protected:
    ~DividerComponentListener() = default;
};

// The drag handle left of the drawer: dragging it sizes the drawer, from 0
// up to the frame's width less the handle's.
class DividerComponent : public juce::Component
{
public:
    explicit DividerComponent(juce::Component *target);
    void setListener(DividerComponentListener *l) { listener = l; }

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;

private:
    juce::Rectangle<int> targetAtMouseDown;
    juce::Component *target;
    DividerComponentListener *listener = nullptr;
};

// Catches clicks over the frame while a popup is open and tells its owner
// "clickinscreen"; without an owner it swallows them.
class PatcherFrameClickScreenComponent : public juce::Component
{
public:
    PatcherFrameClickScreenComponent(PatcherFrameComponent &frame, object *owner);
    ~PatcherFrameClickScreenComponent() override;
    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent &) override;
    // Tells the owner, as a click on the screen does: its popup goes.
    void dismiss();

private:
    PatcherFrameComponent &frame;
    object *owner;
};
