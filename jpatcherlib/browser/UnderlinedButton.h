// UnderlinedButton: a link-styled button (underlined text, no frame) whose
// own click opens nothing; its listeners still hear the click. The snippet
// save strip uses it for "View in Browser". Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class UnderlinedButton : public juce::HyperlinkButton
{
public:
    explicit UnderlinedButton(const juce::String &label);

protected:
    // The address a link opens is left alone: the owner decides what a click does.
    void clicked() override {}

private:
    JUCE_DECLARE_NON_COPYABLE(UnderlinedButton)
};
