/*
 * Paints a white canvas with a light grey grid every 15 pixels and a title, left-aligned, in the
 * top 40 pixels. Setting the title stores it and asks for a repaint, which then draws it.
 */
#include "jpatcherlib/widgets/PlaceholderContentComponent.h"

void PlaceholderContentComponent::setTitle(const juce::String &text)
{
    title = text;
    repaint();
}

void PlaceholderContentComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colour(0xffe4e4e4));
    for (int x = 0; x < getWidth(); x += 15)
        g.drawVerticalLine(x, 0.0f, (float)getHeight());
    for (int y = 0; y < getHeight(); y += 15)
        g.drawHorizontalLine(y, 0.0f, (float)getWidth());
    g.setColour(juce::Colours::darkgrey);
    g.setFont(juce::Font("Liberation Sans", 16.0f, juce::Font::plain));
    g.drawText(title, getLocalBounds().removeFromTop(40).reduced(12, 0),
               juce::Justification::centredLeft);
}
