// The About window's panel: the version line, the button that copies the
// support report and the notice, as one component over the window's picture.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AboutBoxPanel : public juce::Component
{
public:
    static constexpr const char *kCopyLabel = "Copy support information to clipboard";

    // onCopy runs when the button is clicked.
    AboutBoxPanel(const juce::String &versionText, const juce::String &noticeText,
                  std::function<void()> onCopy);

    void paint(juce::Graphics &g) override;
    void resized() override;

    juce::TextButton &getCopyButton() { return copyButton; }

private:
    juce::String version, notice;
    juce::TextButton copyButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutBoxPanel)
};

// Registers the "sysaboutpanel" box class; the About window calls it.
void aboutboxpanel_initclass();
