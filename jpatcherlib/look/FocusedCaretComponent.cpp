// The focused-only caret (see the header).

#include "jpatcherlib/look/FocusedCaretComponent.h"

FocusedCaretComponent::FocusedCaretComponent(juce::Component *keyFocusOwner)
    : juce::CaretComponent(keyFocusOwner), focusOwner(keyFocusOwner)
{}

FocusedCaretComponent::~FocusedCaretComponent() { blink.stopTimer(); }

// As the toolkit's caret does, the blink starts over where the caret lands,
// so that it shows as it moves.
void FocusedCaretComponent::setCaretPosition(const juce::Rectangle<int> &characterArea)
{
    const bool shown = shouldBeShown();
    if (shown)
        blink.startTimer(blinkMs);
    else
        blink.stopTimer();
    setVisible(shown);
    setBounds(characterArea.withWidth(2));
}

bool FocusedCaretComponent::shouldBeShown() const
{
    return focusOwner == nullptr || (focusOwner->hasKeyboardFocus(false) &&
                                     !focusOwner->isCurrentlyBlockedByAnotherModalComponent());
}

void FocusedCaretComponent::blinkOnce()
{
    if (!shouldBeShown()) {
        blink.stopTimer();
        setVisible(false);
        return;
    }
    setVisible(!isVisible());
}
