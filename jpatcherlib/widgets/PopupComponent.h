// Layer jpatcherlib/widgets; uses: the toolkit only.
// PopupComponent: the text bubble an object shows beside its own box (the
// "popup" of a printing object, say): an arrow at the box, a dot that
// flashes at each new text, gone 1.5 s after the last one over a quarter
// second, held while the mouse is over it. A Popper is the object's handle
// on its one bubble: it owns the bubble, and forgets it when the bubble
// deletes itself. Message thread.
#pragma once

#include "jpatcherlib/widgets/MyBubbleMessageComponent.h"

class PopupComponent : public MyBubbleMessageComponent
{
public:
    // box: the component of the box the bubble points at.
    explicit PopupComponent(juce::Component *box);

    // Puts the bubble on the desktop the first time, then shows the text
    // at the box.
    void show(const juce::String &text);
    juce::Component *getBox() const { return box; }

private:
    juce::Component::SafePointer<juce::Component> box;
};

struct Popper {
    juce::Component::SafePointer<PopupComponent> component;
};
