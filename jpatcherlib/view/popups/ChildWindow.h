// Layer jpatcherlib/view/popups; uses: the toolkit only.
// Windows glued to a window that is not their own: a popup holder to its
// owner's window, and a device's interface over a host window's content.
// The desktop has no child windows of another application's kind here, so
// an association is kept by this module: the child comes to the front with
// its parent and hides and shows with it (moving with the parent is the
// popup's follower's job). Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Makes the component's window a child of the parent's, ordered above it.
// Nothing unless both are on the desktop.
void AssociateWithParent(juce::Component *component, juce::Component *parent);
// Brings a child window to the front, above its parent, without taking the
// keyboard from the parent.
void RaiseChildWindow(juce::Component &child);
// Ends the component's association, if it has one.
void DisassociateFromParent(juce::Component *component);
// The window the component's window is a child of, or null.
juce::Component *GetAssociatedParent(juce::Component *component);
// Gives the keyboard focus back to the parent window, if there is one.
void MakeParentKeyWindow(juce::Component *component);

// Where a hosted component's holder goes over a host window, in top-left
// screen coordinates: the host's content rectangle is given the host's way,
// from the bottom-left of the main screen of height mainHeight, and the
// offset is the hosted component's position inside that content.
juce::Rectangle<int> childwindow_hostplacement(juce::Point<int> offset, juce::Point<int> size,
                                               juce::Rectangle<double> hostContentFromBottom,
                                               double mainHeight);

// The host window a device's interface sits over: its content rectangle the
// host's way (bottom-left origin) and the main screen's height.
class ChildWindowHost
{
public:
    virtual ~ChildWindowHost() = default;
    virtual juce::Rectangle<double> getContentRectFromBottom() const = 0;
    virtual double getMainScreenHeight() const = 0;
    // The host's window as a component of ours, when it has one, for the
    // association; null otherwise.
    virtual juce::Component *getWindowComponent() const { return nullptr; }
};

// Holds one hosted component in a window of its own over a host window.
// The hosted component moving itself moves the holder over the host
// instead; hiding it deletes the holder (never the hosted component).
class TarskDeviceCompHolder : public juce::Component, private juce::ComponentListener
{
public:
    explicit TarskDeviceCompHolder(juce::Component *hosted);
    ~TarskDeviceCompHolder() override;

    void preReposition(const ChildWindowHost &host);
    void reposition();
    // Takes the holder window off its host and off the desktop.
    void removeHolderFromDesktop();

    juce::Component *getHosted() const { return hosted; }

private:
    void componentMovedOrResized(juce::Component &, bool, bool) override;
    void componentVisibilityChanged(juce::Component &) override;

    juce::Component::SafePointer<juce::Component> hosted;
    const ChildWindowHost *host = nullptr;
    int offsetX = 0, offsetY = 0, width = 0, height = 0;
    bool busy = false;
};

// Shows the component over the host's content as a child window; the
// holder it makes owns itself and is returned for callers that watch it.
TarskDeviceCompHolder *AddAsChildWindow(juce::Component *component, const ChildWindowHost &host);
