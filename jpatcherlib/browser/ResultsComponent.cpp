// One view's list of a "results" box (see ResultsComponent.h).

#include "jpatcherlib/browser/ResultsComponent.h"

ResultsComponent::ResultsComponent(t_results *box) : model(box), list({}, &model)
{
    model.setListBox(&list);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setMultipleSelectionEnabled(box->multiselect != 0);
    addAndMakeVisible(list);
}

ResultsComponent::~ResultsComponent()
{
    // The rows ask the model while they go; the list goes before the model.
    list.setModel(nullptr);
}

void ResultsComponent::refresh()
{
    list.deselectAllRows();
    list.updateContent();
    list.scrollToEnsureRowIsOnscreen(0);
}

void ResultsComponent::setSelected(const juce::SparseSet<int> &rows)
{
    juce::SparseSet<int> kept;
    const int count = model.getNumRows();
    for (int i = 0; i < rows.size(); i++)
        if (rows[i] >= 0 && rows[i] < count)
            kept.addRange({rows[i], rows[i] + 1});
    list.setSelectedRows(kept, juce::sendNotification);
    if (!kept.isEmpty())
        list.scrollToEnsureRowIsOnscreen(list.getLastRowSelected());
}

void ResultsComponent::resized() { list.setBounds(getLocalBounds()); }
