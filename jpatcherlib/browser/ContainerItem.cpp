// ContainerItem (ContainerItem.h): a category header of the icon palette.

#include "jpatcherlib/browser/ContainerItem.h"

#include "jpatcherlib/browser/ContainedComponent.h"
#include "jpatcherlib/browser/iconpalette.h"
#include "jpatcherlib/look/KivLookAndFeel.h"

#include "kiv/symbol.h"
#include "kiv/translation.h"

// Draws a category header of the icon palette and reports its changes to the box. The untranslated
// title serves as the item's identity, for lookups and saved open state, while painting shows a
// translation. Opening or closing a header sends the box's clients a message, and selecting one
// drops the icon selection.
ContainerItem::ContainerItem(t_iconpalette *b, const juce::String &t, bool isRoot)
    : box(b), title(t), root(isRoot)
{
    setDrawsInLeftMargin(false);
}

void ContainerItem::paintItem(juce::Graphics &g, int width, int height)
{
    // Only the shown text is translated; a null or empty translation falls back to the title.
    const char *translated = str_tr(title.toRawUTF8());
    const juce::String shown =
        translated && *translated ? juce::String::fromUTF8(translated) : title;
    KivLookAndFeel::getInstance().paintSectionHeader(
        g, width, height, isSelected(), shown, false, isOpen() && getNumSubItems() > 0,
        juce::Font("Arial", 13.f, juce::Font::bold), {}, true);
}

void ContainerItem::paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area,
                                         juce::Colour, bool)
{
    // The tree paints the button after the item, with the whole row as the
    // clip: the header's background must stay inside the button, or it
    // covers the category's name.
    juce::Graphics::ScopedSaveState saved(g);
    // The clip comes before the origin moves, because area is given in the row's coordinates.
    g.reduceClipRegion(area.toNearestInt());
    g.setOrigin(area.getTopLeft().roundToInt());
    KivLookAndFeel::getInstance().fillHeaderBackground(g, (int)area.getWidth(),
                                                       (int)area.getHeight(), isSelected(), true);
    // Coordinates now count from the button's corner. In a button 22 high m is 11, so the open
    // triangle spans y 7 to 15.
    const float m = area.getHeight() / 2;
    juce::Path p;
    if (isOpen())
        p.addTriangle(9, m - 4, 13.5f, m + 4, 18, m - 4);
    else
        p.addTriangle(10, m - 4.5f, 17, m, 10, m + 4.5f);
    g.setColour(isSelected() ? juce::Colours::white : juce::Colour(60, 60, 60));
    g.fillPath(p);
}

void ContainerItem::itemOpennessChanged(bool)
{
    // The hidden root is opened while the view is being constructed, and that is no change in the
    // shown count.
    if (!root)
        iconpalette_tell(box, gensym("countchanged"), nullptr);
}

void ContainerItem::itemSelectionChanged(bool isNowSelected)
{
    // Losing the selection needs no action here. box->component can be null, and the box's
    // selection is then left as it is.
    if (isNowSelected && box->component) {
        box->component->clearOtherSelections(nullptr);
        iconpalette_setselected(box, nullptr);
    }
}
