// The index tab strip of a "rolodex" box (see RolodexComponent.h).

#include "jpatcherlib/browser/RolodexComponent.h"

#include "kiv/attribute_access.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

#include <cmath>
#include <cstring>

namespace {

// Maps the pointer's height on the strip to a character of the tabs string and keeps the box's
// "selectedtab" attribute in step with it. Layout sets tabHeight first; painting and hit testing
// both depend on it and do nothing while it is zero. A pointer event runs through selectAt to
// setSelectedTab, which stores the index, sets the attribute and asks for a repaint.
const int kTabs = (int)std::strlen(RolodexComponent::tabs);

juce::String system_font()
{
    symbol *s = preferences_defaultsystemfontname();
    return juce::String::fromUTF8(s && s->name ? s->name : "");
}

}  // namespace

RolodexComponent::RolodexComponent(object *owner)
    : box(owner), font(system_font(), 12.0f, juce::Font::plain)
{}

void RolodexComponent::setSelectedTab(long index)
{
    // Dragging within one tab stops here, so the attribute is set once per change of tab.
    if (index == selected)
        return;
    selected = index;
    object_attr_setlong(box, gensym("selectedtab"), index);
    repaint();
}

// Float division keeps fractions of a pixel, so the tabs fill the strip exactly: a height of 70
// gives 2.5 for each of the 28.
void RolodexComponent::resized() { tabHeight = getHeight() > 0 ? (float)getHeight() / kTabs : 0; }

void RolodexComponent::drawTab(juce::Graphics &g, juce::Rectangle<float> tab)
{
    const float f = font.getHeight() + 4;
    const float top =
        tab.getHeight() > f ? std::round(tab.getY() + tab.getHeight() / 2 - f / 2) : tab.getY();
    const float height = tab.getHeight() > f ? f : tab.getHeight();
    // With the tab at x = 2 the shape starts at -8, so its rounded left corners fall outside the
    // component and only the right ones show.
    const float right = tab.getWidth() + 8;
    juce::ColourGradient fill(juce::Colour(239, 239, 239), 0, 0, juce::Colour(163, 163, 163), right,
                              0, false);
    fill.addColour(0.5, juce::Colour(163, 163, 163));
    g.setGradientFill(fill);
    g.fillRoundedRectangle(tab.getX() - 10, top, right, height, 3);
}

void RolodexComponent::paint(juce::Graphics &g)
{
    if (tabHeight <= 0)
        return;
    g.setFont(font);
    const float w = (float)getWidth();
    for (int i = 0; i < kTabs; i++) {
        const juce::Rectangle<float> tab(2, i * tabHeight, w - 2, tabHeight);
        if (i == selected) {
            drawTab(g, tab);
            g.setColour(juce::Colour(30, 30, 30));
        } else {
            g.setColour(inside ? juce::Colours::white : juce::Colour(180, 180, 180));
        }
        g.drawText(juce::String::charToString((juce::juce_wchar)tabs[i]), tab.toNearestInt(),
                   juce::Justification::centredLeft, false);
    }
}

void RolodexComponent::selectAt(const juce::MouseEvent &e)
{
    if (tabHeight <= 0)
        return;
    // With tabs 10 high, y = 25 gives 2, the "B"; a drag above the strip gives a negative index,
    // which paint matches to no tab.
    setSelectedTab((long)std::floor(e.position.y / tabHeight));
}

void RolodexComponent::mouseEnter(const juce::MouseEvent &)
{
    inside = true;
    repaint();
}

void RolodexComponent::mouseExit(const juce::MouseEvent &)
{
    inside = false;
    repaint();
}
