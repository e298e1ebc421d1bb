// Layer runtime/editor. StatusBarComponent: the run-only patcher window's
// bar under the patcher content that shows the current hover-help text (the
// clue window's "text"), fed by a "jcluelistener" object that the bar makes
// and frees. The text shows only while the bar's window is the active one;
// the full text is the bar's tooltip. Owned by the frame's window bars;
// main thread only.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class StatusBarComponent : public juce::Component, public juce::TooltipClient, private juce::Timer
{
public:
    StatusBarComponent();
    ~StatusBarComponent() override;

    // Shows the text when the bar's window is the active window, else (or
    // in no window) clears it.
    void setMessage(const juce::String &text);
    const juce::String &getMessage() const { return message; }
    juce::String getTooltip() override { return message; }

    // An edit step began or ended, which may leave the shown hover help
    // stale (the box under the pointer moved or went): the bar reads the
    // hover-help text again once the timer runs out, each restart putting
    // that off anew.
    void restartUpdateTimer() { startTimer(updateDelayMs); }
    bool isUpdatePending() const { return isTimerRunning(); }
    // What the timer does when it runs out: the current hover-help text.
    void update();

    void paint(juce::Graphics &g) override;
    void resized() override;

    static constexpr int sideInset = 6;
    static constexpr int updateDelayMs = 100;

private:
    void timerCallback() override;

    juce::String message;
    juce::Font font;
    object *listener = nullptr;

    JUCE_DECLARE_NON_COPYABLE(StatusBarComponent)
};

// Registers the "jcluelistener" class once.
void jcluelistener_initclass();
