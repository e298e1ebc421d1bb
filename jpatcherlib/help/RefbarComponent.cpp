// The reference list's component (see RefbarComponent.h).

#include "jpatcherlib/help/RefbarComponent.h"

// Shows a list over a model made from the box, fills the component with it, and detaches the model
// before destruction.
RefbarComponent::RefbarComponent(t_refbar *box) : model(box), list({}, &model)
{
    addAndMakeVisible(list);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
}

RefbarComponent::~RefbarComponent() { list.setModel(nullptr); }

void RefbarComponent::resized() { list.setBounds(getLocalBounds()); }
