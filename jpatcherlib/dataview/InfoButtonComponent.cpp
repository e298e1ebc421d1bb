// The information button over a hovered cell and its hint bubble.

#include "jpatcherlib/dataview/InfoButtonComponent.h"

#include "jpatcherlib/dataview/DataViewComponent.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/widgets/MyBubbleMessageComponent.h"

#include "kiv/jdataview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

namespace {

// A zero return from the lookup selects the fallback, so c is not used after a failed lookup.
juce::Colour ui_colour(const char *name, juce::Colour fallback)
{
    juce::Colour c;
    return jcolor_getjucecolor(gensym(name), c) ? c : fallback;
}

}  // namespace

InfoButtonComponent::InfoButtonComponent(DataViewComponent &v, juce::Rectangle<int> screenBounds,
                                         juce::Colour disc, juce::Colour letter)
    : view(v), discColour(disc), letterColour(letter)
{
    setOpaque(false);
    setBounds(screenBounds);
}

InfoButtonComponent::~InfoButtonComponent()
{
    // Stopped first, so no later tick can put the component back on the desktop while it is torn
    // down.
    stopTimer();
    hideBubble();
}

void InfoButtonComponent::setCell(int listRow, int columnId)
{
    row = listRow;
    column = columnId;
}

// Every tick, not once: a window that went behind comes forward again.
void InfoButtonComponent::timerCallback()
{
    // The first tick creates the window; later ones find it and skip this. The key-press flag
    // keeps typing in the window that had it.
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary |
                     juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(true);
}

void InfoButtonComponent::paint(juce::Graphics &g)
{
    g.setColour(discColour.darker(isMouseOver() ? 0.3f : 0.0f));
    g.fillEllipse(getLocalBounds().toFloat());
    g.setColour(letterColour);
    g.setFont(juce::Font("Lato Heavy Italic", 11.5f, juce::Font::plain));
    // The text box starts one pixel down and ends at the bottom edge, so the centred letter sits
    // half a pixel low.
    g.drawText("i", 0, 1, getWidth(), getHeight() - 1, juce::Justification::centred, false);
}

void InfoButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    showBubble();
    repaint();
}

void InfoButtonComponent::mouseExit(const juce::MouseEvent &)
{
    hideBubble();
    repaint();
}

juce::String InfoButtonComponent::getBubbleText() const
{
    // bubbleText keeps its last value after hideBubble, so the pointer decides whether a text is
    // reported.
    return bubble ? bubbleText : juce::String();
}

void InfoButtonComponent::showBubble()
{
    t_jdataview *model = view.getModel();
    // setCell stored a list row; the model wants the row's reference, so the view translates it in
    // two steps.
    void *ref = view.rowRef(view.sectionRowFor(row));
    if (!model || !ref)
        return;
    char *text = nullptr;
    jdataview_getcellclue(model, view.columnName(column), ref, &text);
    if (!text)
        return;
    bubbleText = juce::String::fromUTF8(text);
    // fromUTF8 has copied the characters, so the buffer from the clue call can be released here.
    sysmem_freeptr(text);
    // A second enter without an exit would otherwise overwrite the pointer and leave the earlier
    // bubble on screen without an owner.
    hideBubble();
    const juce::Colour background = ui_colour("assistance_background", juce::Colour(0xfff2eecb));
    auto *b = new MyBubbleMessageComponent();
    bubble = b;
    // The bubble is a desktop window of its own, not a child, so hideBubble must delete it.
    // Ignoring clicks lets them reach what lies beneath.
    b->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                    juce::ComponentPeer::windowIgnoresKeyPresses |
                    juce::ComponentPeer::windowIgnoresMouseClicks);
    b->setAlwaysOnTop(true);
    b->setFadeTimes(0, 0);
    b->setShowArrow(true);
    b->placeVertically = true;
    b->setColours(background, background, background.darker(0.15f).withAlpha(1.0f));
    b->setTextColour(ui_colour("assistance_text", juce::Colours::black));
    b->setRound(4.0);
    const juce::Rectangle<int> area = getScreenBounds();
    b->showAt(area.getCentreX(), area.getBottom(), area, bubbleText);
}

void InfoButtonComponent::hideBubble()
{
    // The safe pointer reads null if the bubble was already deleted elsewhere, which prevents a
    // second delete.
    if (MyBubbleMessageComponent *b = bubble.getComponent())
        delete b;
    bubble = nullptr;
}
