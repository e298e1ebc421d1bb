// ResultsComponent: one view's list of a "results" box: a list box with
// 22-pixel rows and a transparent background, filling the component, and
// its model. The view's box component owns it. It is the drag container of
// its rows, since the browser panel's window has none: a row dragged out of
// it drops into any patcher window.
#pragma once

#include "jpatcherlib/browser/ResultsModel.h"

class ResultsComponent : public juce::Component, public juce::DragAndDropContainer
{
public:
    explicit ResultsComponent(t_results *owner);
    ~ResultsComponent() override;

    juce::ListBox &getListBox() noexcept { return list; }
    ResultsModel &getModel() noexcept { return model; }

    // Reads every row again from the top, nothing selected.
    void refresh();
    // The rows selected, in ascending order.
    juce::SparseSet<int> getSelected() const { return list.getSelectedRows(); }
    // Exactly the rows given below the row count become selected.
    void setSelected(const juce::SparseSet<int> &rows);

    void resized() override;

private:
    ResultsModel model;
    juce::ListBox list;
    const bool multiselect;  // read once, when the view's list is made

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ResultsComponent)
};
