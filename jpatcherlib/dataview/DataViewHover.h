// DataViewHover: follows the mouse over a data view's table and reports the
// cell under it to the model (cell enter, moves and exit, which carry the
// client's hover help to the clue window) and the header column under it
// (the header's clue), and shows the information button of a column that
// asks for one. Listens to the list box and all its children; owned
// by the DataViewComponent, made with its list box. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DataViewComponent;
class InfoButtonComponent;

class DataViewHover : public juce::MouseListener
{
public:
    DataViewHover(DataViewComponent &owner, juce::TableListBox &list);
    ~DataViewHover() override;

    void mouseEnter(const juce::MouseEvent &e) override { follow(e, false); }
    void mouseMove(const juce::MouseEvent &e) override { follow(e, false); }
    void mouseExit(const juce::MouseEvent &e) override { follow(e, true); }

    // The information button over the hovered cell, or null.
    InfoButtonComponent *getInfoButton() const noexcept { return infoButton.get(); }

private:
    void follow(const juce::MouseEvent &e, bool exiting);
    void leaveCell(juce::Point<int> at);
    void leaveHeader();
    void showInfoButton(int listRow, int columnId);

    DataViewComponent &owner;
    juce::TableListBox &list;
    int hoverRow = -1, hoverColumn = 0;  // the list row and column id under the mouse
    int headerColumn = 0;                // the header column under the mouse, 0 for none
    std::unique_ptr<InfoButtonComponent> infoButton;

    JUCE_DECLARE_NON_COPYABLE(DataViewHover)
};
