// CheckBoxToggleButton: a 1-pixel box sized from the font, a cross when on,
// the label to its right. Message thread.

#include "jpatcherlib/widgets/CheckBoxToggleButton.h"

CheckBoxToggleButton::CheckBoxToggleButton(const juce::String &label) : juce::ToggleButton(label) {}

// The cast drops any fraction: a 15-pixel font puts the label at 22.
int CheckBoxToggleButton::getCheckBoxTextStart() const { return (int)(font.getHeight() - 1 + 8); }

void CheckBoxToggleButton::paintButton(juce::Graphics &g, bool, bool)
{
    const float f = font.getHeight();
    juce::Colour c = findColour(juce::ToggleButton::textColourId);
    // Box, cross and label share this colour, so all three fade when disabled.
    if (!isEnabled())
        c = c.withMultipliedAlpha(0.5f);
    g.setColour(c);
    // A 15-pixel font gives a 12-pixel box spanning x 4 to 16. In a button 20 high it starts at y
    // 4, and the cross runs from 7 to 13 both ways, 3 pixels inside each edge.
    const int s = (int)(f - 3);
    const int y0 = (int)((getHeight() - s) * 0.5);
    g.drawRect(4, y0, s, s, 1);
    if (getToggleState()) {
        g.drawLine(7.0f, (float)(y0 + 3), (float)(s + 1), (float)(y0 + s - 3), 2.0f);
        g.drawLine(7.0f, (float)(y0 + s - 3), (float)(s + 1), (float)(y0 + 3), 2.0f);
    }
    g.setFont(font);
    g.drawText(getButtonText(), getCheckBoxTextStart(), 0, getWidth() - 8 - s, getHeight(),
               juce::Justification::centredLeft, true);
}
