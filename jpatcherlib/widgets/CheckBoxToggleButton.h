// Layer jpatcherlib/widgets; uses: the toolkit only.
// CheckBoxToggleButton: the small crossed check box with a label that the
// message bar, the snapshot toolbar item and the data views' check-box
// cells use. Drawn in the toggle-button text colour. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CheckBoxToggleButton : public juce::ToggleButton
{
public:
    explicit CheckBoxToggleButton(const juce::String &label);

    // Where the label begins: trunc(font height - 1 + 8).
    int getCheckBoxTextStart() const;
    void setFont(const juce::Font &f) { font = f; }
    const juce::Font &getFont() const noexcept { return font; }

    void paintButton(juce::Graphics &g, bool highlighted, bool down) override;

private:
    juce::Font font{15.0f};
};
