// ToolbarEmbedsnapshotComponent: the check box, its look and what a click
// sends. Message thread.

#include "jpatcherlib/widgets/ToolbarEmbedsnapshotComponent.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

ToolbarEmbedsnapshotComponent::ToolbarEmbedsnapshotComponent(juce::Component *o, void *item,
                                                             void *c)
    : ToolbarControlComponent(o, item, c), box(kivwidgets::translate("Embed Snapshot"))
{
    box.setWantsKeyboardFocus(false);
    box.setClickingTogglesState(true);
    box.setTriggeredOnMouseDown(true);
    box.setFont(juce::Font(kivwidgets::systemFontName().replace("Regular", "Light"), 14.0f,
                           juce::Font::plain));
    box.addListener(this);
    addAndMakeVisible(box);
}

// The box is a member, not a child the base class deletes.
ToolbarEmbedsnapshotComponent::~ToolbarEmbedsnapshotComponent()
{
    box.removeListener(this);
    removeChildComponent(&box);
}

void ToolbarEmbedsnapshotComponent::Box::mouseDown(const juce::MouseEvent &e)
{
    if (!ToolbarControlComponent::isContextClick(e))
        CheckBoxToggleButton::mouseDown(e);
}

void ToolbarEmbedsnapshotComponent::Box::mouseUp(const juce::MouseEvent &e)
{
    if (!ToolbarControlComponent::isContextClick(e))
        CheckBoxToggleButton::mouseUp(e);
}

void ToolbarEmbedsnapshotComponent::setChecked(bool on)
{
    box.setToggleState(on, juce::dontSendNotification);
}

void ToolbarEmbedsnapshotComponent::paint(juce::Graphics &)
{
    // Set before the box paints; an unchanged colour repaints nothing.
    juce::Colour on, off;
    getForegroundColours(on, off);
    box.setColour(juce::ToggleButton::textColourId, off);
}

void ToolbarEmbedsnapshotComponent::resized() { box.setBounds(getLocalBounds().reduced(2)); }

void ToolbarEmbedsnapshotComponent::buttonClicked(juce::Button *)
{
    if (setState)
        setState(box.getToggleState() ? 1 : 0);
}
