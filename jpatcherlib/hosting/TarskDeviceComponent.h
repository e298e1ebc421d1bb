// Layer jpatcherlib/hosting; uses: kernel, graphics, view popups.
// The drawing surface of a host device window ("tarskwind"): it holds the
// patcher view's component while the device is shown, clipped to the part of
// the device the host shows, and sits as a child window over the host's
// window. Owned by its tarskwind. Message thread only.

#pragma once

#include "jpatcherlib/hosting/tarskwind.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ChildWindowHost;

class TarskDeviceComponent : public juce::Component
{
public:
    TarskDeviceComponent(t_tarskwind *owner, object *view);
    // Hides first, so the view's component leaves before this goes.
    ~TarskDeviceComponent() override;

    void paint(juce::Graphics &g) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;

    // Hands the keyboard focus back to the host's window when this holds it.
    void UnselectDevice();
    // Hidden, off the desktop and without the view's component.
    void makeInvisible();
    // Places this surface and the view's component after the owner's
    // "devicerects"; nothing unless it holds exactly 8 numbers.
    void updateDeviceRects();
    // Shows the view's component inside, over the host's window (none: the
    // surface is only filled, not attached).
    void makeVisible(const ChildWindowHost *host);
    // The view's "bgcolor", or white when it answers none.
    juce::Colour getOwnerBackgroundColor() const;

    juce::Component *getViewComponent() const { return viewComponent; }

private:
    juce::Component *askViewComponent() const;

    t_tarskwind *owner;
    object *view;
    juce::Component::SafePointer<juce::Component> viewComponent;

    JUCE_DECLARE_NON_COPYABLE(TarskDeviceComponent)
};
