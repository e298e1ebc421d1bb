// The text caret of the program's look: it blinks only while its editor has
// the keyboard focus. The toolkit's caret keeps its blink timer running in
// every editor it was ever placed in, focused or not, so each hidden find
// field woke the program three times a second. Placing the caret (which an
// editor does as it gains the focus) starts the blinking again. Made by
// KivLookAndFeel, owned by its editor. Main thread.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FocusedCaretComponent : public juce::CaretComponent
{
public:
    static constexpr int blinkMs = 380;

    explicit FocusedCaretComponent(juce::Component *keyFocusOwner);
    ~FocusedCaretComponent() override;

    void setCaretPosition(const juce::Rectangle<int> &characterArea) override;

    bool isBlinking() const { return blink.isTimerRunning(); }

private:
    bool shouldBeShown() const;
    void blinkOnce();

    struct Blink : juce::Timer {
        explicit Blink(FocusedCaretComponent &c) : caret(c) {}
        void timerCallback() override { caret.blinkOnce(); }
        FocusedCaretComponent &caret;
    };

    juce::Component *focusOwner;
    Blink blink{*this};

    JUCE_DECLARE_NON_COPYABLE(FocusedCaretComponent)
};
