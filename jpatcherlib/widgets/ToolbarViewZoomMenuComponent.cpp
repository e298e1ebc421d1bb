// ToolbarViewZoomMenuComponent: the truncated percentage, its menu arrow
// and the menu of percentages. Message thread.

#include "jpatcherlib/widgets/ToolbarViewZoomMenuComponent.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

ToolbarViewZoomMenuComponent::ToolbarViewZoomMenuComponent(juce::Component *o, void *item, void *c)
    : ToolbarControlComponent(o, item, c)
{}

// The cast drops the fraction instead of rounding, so 0.999 reads "99%". menuEntries truncates in
// the same way, which keeps the label and the tick in agreement.
juce::String ToolbarViewZoomMenuComponent::label(double z)
{
    return juce::String((int)(z * 100.0)) + "%";
}

std::vector<ToolbarViewZoomMenuComponent::Entry>
ToolbarViewZoomMenuComponent::menuEntries(const std::vector<double> &percentages, double z)
{
    std::vector<Entry> entries;
    for (size_t i = 0; i < percentages.size(); ++i) {
        const int p = (int)percentages[i];
        // Ids start at 1 because mouseDown takes anything lower as a dismissed menu. A zoom of
        // 1.256 ticks the 125 entry; a zoom that matches no entry leaves all of them unticked.
        entries.push_back({(int)i + 1, juce::String(p) + "%", p == (int)(z * 100.0)});
    }
    return entries;
}

void ToolbarViewZoomMenuComponent::setZoom(double z)
{
    zoom = z;
    repaint();
}

void ToolbarViewZoomMenuComponent::paint(juce::Graphics &g)
{
    const juce::Font font = kivwidgets::systemFont(13.0f, juce::Font::bold);
    juce::Colour on, off;
    getForegroundColours(on, off);
    g.setColour(off);
    g.setFont(font);
    g.drawText(label(zoom), 8, 0, getWidth() - 8, getHeight(), juce::Justification::centredLeft,
               false);
    fontHeight = font.getHeight();
    // This is the arrow's lower tip: a height of 24 and a font height of 13 give 12 + 2.6 = 14.6,
    // with the flat top 5 pixels higher.
    const float y = getHeight() / 2.0f + 0.2f * fontHeight;
    juce::Path arrow;
    arrow.addTriangle(46.0f, y, 43.0f, y - 5.0f, 49.0f, y - 5.0f);
    g.fillPath(arrow);
}

void ToolbarViewZoomMenuComponent::mouseDown(const juce::MouseEvent &e)
{
    if (isContextClick(e) || !showMenu)
        return;
    const juce::Point<int> origin = getScreenPosition();
    const juce::Rectangle<int> below(origin.x + 10,
                                     origin.y + (int)(getHeight() / 2 - fontHeight / 2),
                                     getWidth() - 10, (int)fontHeight);
    const int id = showMenu(menuEntries(percentages, zoom), below);
    if (id < 1)
        return;
    // The id is one above the index: id 4 picks percentages[3], 100, and passes on 1.0. The label
    // changes only when setZoom is called.
    if (id <= (int)percentages.size() && setZoomFactor)
        setZoomFactor(percentages[(size_t)id - 1] / 100.0);
}
