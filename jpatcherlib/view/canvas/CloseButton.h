// Layer jpatcherlib/view/canvas. CloseButton: the small round grey button with a
// white cross that the completion popup and the find bar close themselves
// with, and that the "closebutton" box puts into a patcher (one button per
// view showing the box). The button never takes the keyboard focus, so the
// text being typed keeps it. Main thread.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CloseButton : public juce::Button
{
public:
    // The name is not drawn.
    explicit CloseButton(const juce::String &name);
    ~CloseButton() override;

    // Takes over a listener that lives and dies with the button.
    void setOwnedListener(std::unique_ptr<juce::Button::Listener> listener);

    juce::Colour normalColour, overColour, downColour;

protected:
    void paintButton(juce::Graphics &g, bool isMouseOver, bool isButtonDown) override;

private:
    std::unique_ptr<juce::Button::Listener> boxListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CloseButton)
};

// Registers the "closebutton" box class (a 13 x 13 box whose click its
// clients hear as "mousedown") once.
void closebutton_initclass();
