// The run-only program's caption bubble: a small dark rounded label that
// floats below a toolbar button while the mouse rests on it, or below a
// box whose object asks for a caption. It ignores clicks and keys, keeps to
// the monitor under its anchor and goes above the anchor at the monitor's
// foot. Toolbar buttons own theirs; box captions share one (see
// boxframe.cpp). Main thread.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CaptionBubbleComponent : public juce::Component
{
public:
    CaptionBubbleComponent(const juce::String &text, bool enabled, bool statusBarVisible);

    // Shows the bubble below a rectangle in screen coordinates.
    void showBelowGlobalRect(juce::Rectangle<int> anchor);
    // Below a component: its screen position and width, and as height the
    // distance from its top to its parent's foot plus 3.
    void showBelow(juce::Component &c);
    // Moves and repaints only when the text changes.
    void setText(const juce::String &text);

    const juce::String &getText() const { return text; }
    juce::Rectangle<int> getAnchor() const { return anchor; }
    void paint(juce::Graphics &g) override;

private:
    void place();

    juce::String text;
    juce::Font font;
    bool enabled, statusBarVisible;
    juce::Rectangle<int> anchor;
};
