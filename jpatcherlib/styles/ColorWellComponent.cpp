// The colour well's swatch in a patcher view. The mouse talks to the owner
// well (popup, drag out); painting reads the component's copy of the record
// and the owner's colour. A preview picture ("cp_NAME.svg") draws its black
// in the colour and its white in the background.

#include "jpatcherlib/styles/ColorWellComponent.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/styles/jfill_internal.h"

#include "kiv/symbol.h"

#include <functional>
#include <string>

namespace {

// Solid black shapes of a picture take the fill made for their own bounds
// (so a gradient spans each part), solid white ones the white fill.
void recolour(juce::Drawable &d, const std::function<juce::FillType(juce::Rectangle<float>)> &black,
              const juce::FillType &white)
{
    for (juce::Component *child : d.getChildren()) {
        auto *shape = dynamic_cast<juce::DrawableShape *>(child);
        if (!shape) {
            if (auto *inner = dynamic_cast<juce::Drawable *>(child))
                recolour(*inner, black, white);
            continue;
        }
        const juce::Rectangle<float> bounds = shape->getDrawableBounds();
        auto swap = [&](juce::FillType f, bool &changed) {
            if (f.isColour() && f.colour == juce::Colours::black) {
                changed = true;
                return black(bounds);
            }
            if (f.isColour() && f.colour == juce::Colours::white) {
                changed = true;
                return white;
            }
            return f;
        };
        bool fill = false, stroke = false;
        const juce::FillType f = swap(shape->getFill(), fill);
        const juce::FillType s = swap(shape->getStrokeFill(), stroke);
        if (fill)
            shape->setFill(f);
        if (stroke)
            shape->setStrokeFill(s);
    }
}

// A translucent colour as a hard split at the middle: over black above,
// over white below, so that the transparency shows. The stops at 0.49 and
// 0.51 run from top to bottom: a gradient only 2% of the height long would
// be drawn as one colour by the toolkit's lookup table.
juce::FillType split_fill(juce::Colour c, juce::Rectangle<float> r)
{
    const juce::Colour top = juce::Colours::black.overlaidWith(c);
    const juce::Colour bottom = juce::Colours::white.overlaidWith(c);
    juce::ColourGradient g(top, r.getCentreX(), r.getY(), bottom, r.getCentreX(), r.getBottom(),
                           false);
    g.addColour(0.49, top);
    g.addColour(0.51, bottom);
    return juce::FillType(g);
}

}  // namespace

ColorWellComponent::ColorWellComponent(t_colorwell *o)
    : owner(o), background(juce::Colour::fromFloatRGBA((float)o->bgcolor[0], (float)o->bgcolor[1],
                                                       (float)o->bgcolor[2], (float)o->bgcolor[3])),
      record(o->fill)
{
    setOpaque(false);
    if (o->preview && *o->preview->name) {
        const std::string name = std::string("cp_") + o->preview->name + ".svg";
        preview = jg::svg_drawable_on_searchpath(name.c_str());
    }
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
    if (preview) {
        paintPreview(g, c, swatch);
        return;
    }
    if (owner->isfillattr)
        g.setFillType(juce_filltype_from_fill(record, swatch));
    else
        g.setColour(c);
    g.fillEllipse(swatch);
}

void ColorWellComponent::paintPreview(juce::Graphics &g, juce::Colour c,
                                      juce::Rectangle<float> area)
{
    const float h = (float)getHeight();
    if (active) {
        g.setColour(background.darker(0.4f));
        g.fillRect(0.f, 0.f, h, h);
    }
    std::unique_ptr<juce::Drawable> copy = preview->createCopy();
    const juce::Rectangle<float> content = copy->getDrawableBounds();
    if (content.isEmpty() || area.isEmpty())
        return;
    auto black = [&](juce::Rectangle<float> bounds) {
        if (c.getFloatAlpha() != 1.f)
            return split_fill(c, bounds);
        return owner->isfillattr ? juce_filltype_from_fill(record, bounds) : juce::FillType(c);
    };
    recolour(*copy, black, juce::FillType(background.brighter(0.8f)));
    copy->drawWithin(g, area, juce::RectanglePlacement::centred, 1.f);
}
