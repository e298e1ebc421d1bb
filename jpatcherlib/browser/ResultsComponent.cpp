// One view's list of a "results" box (see ResultsComponent.h).

#include "jpatcherlib/browser/ResultsComponent.h"

ResultsComponent::ResultsComponent(t_results *owner)
    : model(owner), list({}, &model), multiselect(owner->multiselect != 0)
{
    model.setListBox(&list);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setMultipleSelectionEnabled(multiselect);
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
    // A single-selection list keeps the first row given.
    for (int i = 0; i < rows.size() && (multiselect || kept.isEmpty()); i++)
        if (rows[i] >= 0 && rows[i] < count)
            kept.addRange({rows[i], rows[i] + 1});
    list.setSelectedRows(kept, juce::sendNotification);
    if (!kept.isEmpty())
        list.scrollToEnsureRowIsOnscreen(list.getLastRowSelected());
}

void ResultsComponent::resized() { list.setBounds(getLocalBounds()); }
