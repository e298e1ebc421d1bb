// UnderlinedButton: a link that only tells its listeners.

#include "jpatcherlib/browser/UnderlinedButton.h"

UnderlinedButton::UnderlinedButton(const juce::String &label) : juce::HyperlinkButton(label, {}) {}
