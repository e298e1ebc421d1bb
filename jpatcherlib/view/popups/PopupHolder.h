// Layer jpatcherlib/view/popups; uses: the patcher view, the document model, the
// kernel. A popup holder: the window kind ("jpopupholder") in which a
// patcher view floats borderless beside its owner view, usually at the
// toolbar item it opened from. JPopupHolderComponent is that window: it
// holds the view's patcher component inside a rounded outline (with an
// arrow at the item when asked), follows the owner's window, can be dragged
// by its background, animates in and out and, when modal, closes on a click
// outside. Main thread only.
#pragma once

#include "kiv/dictionary.h"
#include "kiv/object.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class JPopupHolderComponent;

// Keeps a popup at its distance to the edges of a followed window, and in
// step with its ordering and visibility.
class WindowFollower : private juce::ComponentListener
{
public:
    WindowFollower(juce::Component &popup, juce::Component &followed, int edges);
    ~WindowFollower() override;

    juce::Component *getFollowed() const { return followed; }
    void setEdges(int e) { edges = e; }

private:
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void componentBroughtToFront(juce::Component &c) override;
    void componentVisibilityChanged(juce::Component &c) override;
    void componentBeingDeleted(juce::Component &c) override;

    juce::Component::SafePointer<juce::Component> popup, followed;
    int edges;
    juce::Rectangle<int> last;
};

class JPopupHolderComponent : public juce::Component
{
public:
    explicit JPopupHolderComponent(object *patcherview);
    ~JPopupHolderComponent() override;

    void vis(bool modal);
    void invis();
    juce::Rectangle<int> getrect() const;
    void setrect(juce::Rectangle<int> r);
    void setPatcherComponent(juce::Component *c);
    void followComponent(juce::Component *c);
    void setupClickScreenComponent();
    juce::Colour getBackgroundColor() const;

    juce::BorderSize<int> getBorder() const;
    void setBoundsAroundContent(juce::Rectangle<int> r);
    void setBorderThickness(float t);
    void positionAtToolbarItem();
    // The run-only program's placement: centred under the toolbar button
    // the first time, then kept on the monitor and off the button.
    void placeRunOnly();
    // The owner's toolbar item for the popup's command: its rectangle and
    // its toolbar's side; false when there is no such item.
    bool getToolbarItemScreenBounds(juce::Rectangle<int> &r, int &side) const;
    void constrainToScreen();
    juce::Rectangle<int> getGrowStartBounds() const;
    void animateIn();
    void animateOut();
    juce::Path makeOutlinePath() const;

    // Cuts the window to the bubble where the desktop shows no transparency.
    void updateWindowShape();

    void paint(juce::Graphics &g) override;
    void resized() override;
    void moved() override;
    bool keyPressed(const juce::KeyPress &k) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &) override {}
    void inputAttemptWhenModal() override;

    // The "jpopupholder" object, for the event contexts of its events.
    object *holderObject = nullptr;
    // The window-holder attributes; each is one field.
    object *ownerView = nullptr;
    symbol *toolbarCmd = nullptr;
    bool drawArrow = false;
    bool followOwnerView = false, ignoreKeyPresses = false, positionInsideToolbar = false;
    bool canDragBackground = false, clickScreenShouldBlockMouse = false;
    juce::Colour borderColor = juce::Colour(0xff555555);
    float borderThickness = 3.0f, borderCornerSize = 10.0f, toolbarOffset = 0.0f;
    int animationTime = 0, animationGrowPos = 0, followEdges = 5;
    void setFollowEdges(int e);

    juce::Point<int> getArrowTip() const { return arrowTip; }
    int getArrowEdge() const { return arrowEdge; }
    int getArrowSize() const { return arrowSize; }
    bool isModal() const { return modal; }
    juce::Component *getPatcherComponent() const { return patcherComponent; }
    juce::Component *getClickScreen() const { return clickScreen.get(); }
    WindowFollower *getFollower() const { return follower.get(); }

private:
    object *patcherview;
    std::unique_ptr<WindowFollower> follower;
    juce::Component *patcherComponent = nullptr;
    juce::Component::SafePointer<juce::Component> contentComponent;
    std::unique_ptr<juce::Component> clickScreen;
    bool closing = false;
    bool hiding = false;
    juce::Point<int> dragStart;
    juce::Point<int> arrowTip;
    int arrowEdge = 0;
    int arrowSize = 16;
    bool modal = false;
    bool runOnlyPlaced = false;

    JUCE_DECLARE_NON_COPYABLE(JPopupHolderComponent)
};

// Registers the class "jpopupholder" once.
void jpopupholder_initclass();
// The component of a "jpopupholder" object, or null.
JPopupHolderComponent *jpopupholder_getcomponent(object *holder);
// A patcher view of the patcher in a "jpopupholder" window that follows
// ownerview, with the holder attributes of attrs (freed here; the owner view
// is only lent to it), its "owner" set and shown at once; null when it
// cannot be made.
object *jpopupholder_newview(object *patcher, t_dictionary *attrs, object *ownerview,
                             object *owner);
