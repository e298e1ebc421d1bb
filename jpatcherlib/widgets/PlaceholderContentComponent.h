// Layer jpatcherlib/widgets; uses: the toolkit only.
// What a patcher window shows until the patcher view exists: the document's
// title on an empty canvas. Owned by the window's stand-in view object.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PlaceholderContentComponent : public juce::Component
{
public:
    PlaceholderContentComponent() = default;
    void setTitle(const juce::String &text);
    void paint(juce::Graphics &g) override;

private:
    juce::String title;
    JUCE_DECLARE_NON_COPYABLE(PlaceholderContentComponent)
};
