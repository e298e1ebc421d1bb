// InfoButtonComponent: the small "i" disc a data view shows over the cell
// under the mouse in a column that asks for it. It waits 200 ms, then
// stands on the desktop as a temporary window over the cell; while the
// mouse is over it, a bubble shows the cell's clue text (the client's cell
// clue message, as text only). Owned by the DataViewHover of its view,
// which deletes it when the mouse leaves the cell outside it, enters
// another cell that shows one, or with the view. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataViewComponent;
class MyBubbleMessageComponent;

class InfoButtonComponent : public juce::Component, private juce::Timer
{
public:
    // screenBounds: where it stands on the screen; disc and letter: its
    // colours (the cell's text colour and the row's colour).
    InfoButtonComponent(DataViewComponent &view, juce::Rectangle<int> screenBounds,
                        juce::Colour disc, juce::Colour letter);
    ~InfoButtonComponent() override;

    // The cell it belongs to: the list row and the column id.
    void setCell(int listRow, int columnId);
    bool isForCell(int listRow, int columnId) const noexcept
    {
        return listRow == row && columnId == column;
    }
    void start() { startTimer(200); }
    // The bubble's text while one shows, else empty.
    juce::String getBubbleText() const;

    void paint(juce::Graphics &g) override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void resized() override {}

private:
    void timerCallback() override;
    void showBubble();
    void hideBubble();

    DataViewComponent &view;
    juce::Colour discColour, letterColour;
    int row = -1, column = 0;
    juce::Component::SafePointer<MyBubbleMessageComponent> bubble;
    juce::String bubbleText;

    JUCE_DECLARE_NON_COPYABLE(InfoButtonComponent)
};
