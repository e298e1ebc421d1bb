// Layer jpatcherlib/view/canvas. MouseHider: hides the pointer while the user types
// into a box, so that it does not cover the text, and shows it again once
// the mouse has gone 4 pixels from where it was hidden, or on any press or
// drag. One process-wide instance, made on first use and never freed; it
// listens to the desktop's global mouse events only while the pointer is
// hidden. Main thread only.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MouseHider : private juce::MouseListener
{
public:
    static MouseHider &getInstance();

    // Hides the pointer and remembers where it is; nothing while hidden.
    void hideUntilMouseMoves();
    // Shows it again when the pointer is 4 pixels or more (whole pixels of
    // straight-line distance) from where it was hidden.
    void showIfMoved(juce::Point<int> screenPosition);
    void show();

    bool isHidden() const { return hidden; }
    juce::Point<int> getHiddenAt() const { return hiddenAt; }

private:
    MouseHider() = default;
    ~MouseHider() override { show(); }

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &) override { show(); }
    void mouseDrag(const juce::MouseEvent &) override { show(); }

    bool hidden = false;
    juce::Point<int> hiddenAt;
};
