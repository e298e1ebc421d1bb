// Layer jpatcherlib/view/popups. TourHolderComponent: the component that
// shows a tour stop's patcher inside the tour window. It lies over the
// window's frame (all of it but an open drawer), holds the stop's patcher
// component centred in it, paints the tour's dark overlay everywhere but the
// stop's mask holes and passes clicks in a hole to the toolbar item under
// it, or else to the mask box. A stop slides in from the side it is moved
// to and out as a picture. The "tourholder" object owns it. Message thread.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Registers the "tourholder" class (tourholder.cpp) that owns one; once.
void tourholder_initclass();

class TourHolderComponent : public juce::Component
{
public:
    static constexpr int slideMilliseconds = 600;

    explicit TourHolderComponent(object *patcherview);
    ~TourHolderComponent() override;

    // Places the holder in the owner view's window frame.
    void setOwnerView(object *view);
    object *getOwnerView() const noexcept { return ownerView; }
    void setGuide(object *tour) { guide = tour; }
    // Fits the holder to its frame again and repaints the overlay.
    void fitToFrame();

    // The stop is shown or hidden: it slides in or out unless the tour did
    // not move (or is being freed).
    void vis();
    void invis();
    juce::Rectangle<int> getPatcherBounds() const noexcept { return patcherBounds; }

    // The holes, in the holder's coordinates: a mask box's rectangle, or
    // the bounds of the toolbar item its command names (none when the frame
    // has no such item or it has no width).
    struct Hole {
        juce::Rectangle<float> area;
        object *box;
        juce::Component *item;  // null for a box's own hole
    };
    std::vector<Hole> getHoles() const;

    void paint(juce::Graphics &) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;

private:
    juce::Component *frame() const;

    object *patcherView;
    object *ownerView = nullptr;
    object *guide = nullptr;
    // The view's own component, which the view may delete first.
    juce::Component::SafePointer<juce::Component> patcherComponent;
    juce::Component::SafePointer<juce::Component> forwardedTo;
    juce::Rectangle<int> patcherBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TourHolderComponent)
};
