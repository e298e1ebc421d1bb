// The box's text bubble (PopupComponent.h).

#include "jpatcherlib/widgets/PopupComponent.h"

PopupComponent::PopupComponent(juce::Component *b) : box(b)
{
    // Clicks reach the bubble, so hovering over it holds it up.
    setInterceptsMouseClicks(true, true);
    setUseActivityIndicator(true, juce::Colour(255, 230, 128), juce::Colour(153, 153, 153), false);
    setFadeTimes(0, 250);
    setMessageDuration(1500);
    setShowArrow(true);
    tipGap = 1;
}

void PopupComponent::show(const juce::String &text)
{
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary |
                     juce::ComponentPeer::windowIgnoresKeyPresses);
    showAt(box.getComponent(), text);
}
