// QueryListComponent (QueryListComponent.h).

#include "jpatcherlib/explorer/QueryListComponent.h"

// Joins a row model and the list box that shows it; the list is built with the model's address.
QueryListComponent::QueryListComponent(t_querylist *box) : model(box), list({}, &model)
{
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(list);
}

// The list lets go of the model before either member is destroyed.
QueryListComponent::~QueryListComponent() { list.setModel(nullptr); }

void QueryListComponent::contentChanged()
{
    list.updateContent();
    list.repaint();
}

void QueryListComponent::scrollToSection(QueryListSection *section)
{
    list.scrollToSectionHeader(section);
}

void QueryListComponent::resized() { list.setBounds(getLocalBounds()); }
