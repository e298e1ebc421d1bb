// The colour well's swatch in a patcher view. The mouse talks to the owner
// well (popup, drag out); painting reads the component's copy of the record
// and the owner's colour.

#include "jpatcherlib/styles/ColorWellComponent.h"

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "jpatcherlib/styles/jfill_internal.h"

ColorWellComponent::ColorWellComponent(t_colorwell *o)
    : owner(o), background(juce::Colour::fromFloatRGBA((float)o->bgcolor[0], (float)o->bgcolor[1],
                                                       (float)o->bgcolor[2], (float)o->bgcolor[3])),
      record(o->fill)
{
    setOpaque(false);
}

void ColorWellComponent::setRecord(const t_jfill &f)
{
    record = f;
    repaint();
}

void ColorWellComponent::setActive(bool on)
{
    active = on;
    repaint();
}

void ColorWellComponent::setBackground(juce::Colour c)
{
    background = c;
    repaint();
}

void ColorWellComponent::mouseEnter(const juce::MouseEvent &)
{
    hover = true;
    colorwell_showcaption(owner);
    repaint();
}

void ColorWellComponent::mouseExit(const juce::MouseEvent &)
{
    hover = false;
    colorwell_hidecaption(owner);
    repaint();
}

void ColorWellComponent::mouseDown(const juce::MouseEvent &e)
{
    pressed = true;
    dragging = false;
    downX = e.x;
    colorwell_hidecaption(owner);
    repaint();
}

// The click that closed the popup (a press outside it) must not open it
// again, hence the half second after the popup last closed.
void ColorWellComponent::mouseUp(const juce::MouseEvent &)
{
    pressed = false;
    repaint();
    if (!dragging) {
        colorwell_hidecaption(owner);
        if ((double)juce::Time::currentTimeMillis() - owner->popupclosetime > 500)
            colorwell_showpopup(owner);
    }
    dragging = false;
}

void ColorWellComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (dragging || e.getDistanceFromDragStart() < 5)
        return;
    const std::string description = colorwell_dragdescription(owner);
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (description.empty() || !container || container->isDragAndDropActive())
        return;
    hover = false;
    repaint();
    const int h = juce::jmax(1, getHeight());
    juce::Image image(juce::Image::ARGB, h, h, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(83, 88, 95));
        paint(g);
    }
    image.multiplyAllAlphas(0.9f);
    dragging = true;
    const juce::Point<int> offset(0, 0);
    container->startDragging(juce::String::fromUTF8(description.c_str()), this,
                             juce::ScaledImage(image), true, &offset);
}

void ColorWellComponent::paint(juce::Graphics &g)
{
    juce::Colour c = jg::colour_from_jrgba(owner->fill.color);
    if (pressed && downX <= getWidth() * 0.67f)
        c = c.darker(0.5f);
    const float h = (float)getHeight();
    const juce::Rectangle<float> swatch(3.f, 3.f, h - 6.f, h - 6.f);
    if (owner->isfillattr)
        g.setFillType(juce_filltype_from_fill(record, swatch));
    else
        g.setColour(c);
    g.fillEllipse(swatch);
}
