// The circle menu's button and item rules. The popups themselves are built
// from the interface's "modifymenu" and "boxinletmenu" definitions; what
// every builder shares lives here so that ids mean the same in each.

#include "jpatcherlib/view/popups/CircleMenu.h"

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/ZoomController.h"

#include "kiv/sysmem.h"

#include <cstring>
#include <string>

void CircleMenuComponent::paintLogoCircle(juce::Graphics &g, float s, bool hovered, bool pressed)
{
    juce::Colour fill = juce::Colours::lightgrey, mark = juce::Colours::darkgrey;
    jcolor_getjucecolor(gensym("patcher_circle_fill"), fill);
    jcolor_getjucecolor(gensym("patcher_circle_outline"), mark);
    if (hovered || pressed)
        mark = mark.darker(0.7f);
    juce::Path circle;
    circle.addCentredArc(s / 2, s / 2, s / 2, s / 2, 0.0f, 0.0f, juce::MathConstants<float>::twoPi,
                         true);
    g.setColour(fill);
    g.fillPath(circle);
    juce::Path triangle;
    triangle.addTriangle(0.35f * s, 0.25f * s, 0.75f * s, 0.5f * s, 0.35f * s, 0.75f * s);
    g.setColour(mark);
    g.fillPath(triangle);
}

bool CircleMenuComponent::isPointOverButton(const t_rect &r, double m, double cx, double cy)
{
    const double h = r.height;
    if (h < 8.0)
        return false;
    const double x = r.x + m, y = r.y + m, inner = h - 2 * m;
    return x <= cx && cx < x + 6.0 && y + 0.1 * h <= cy && cy < y + inner - 0.1 * h;
}

bool CircleMenuComponent::isPointOverButton(BoxComponent &box, juce::Point<int> p)
{
    double cx = 0, cy = 0;
    box.getZoomController().componentPositionToCanvas(box, p.x, p.y, cx, cy);
    t_rect r{};
    box.getBoundsCanvasRelative(r.x, r.y, r.width, r.height);
    return isPointOverButton(r, BoxComponent::getMargin(), cx, cy);
}

long CircleMenuComponent::addEnumeratedItems(t_jpopupmenu *popup, symbol *command, symbol *label,
                                             long menuItemId, long count, symbol **names,
                                             t_jsurface **icons)
{
    if (!popup || !names)
        return 0;
    long added = 0;
    for (long i = 0; i < count; i++) {
        if (!names[i])
            continue;
        const char *text = names[i]->name;
        if (std::strcmp(text, "-") == 0) {
            jpopupmenu_addseperator(popup);
            continue;
        }
        const bool ticked = text[0] == '!';
        if (ticked)
            text++;
        if (added == 0) {
            const std::string colourName = std::string(command ? command->name : "") + "_header";
            t_jrgba colour{};
            juce::Colour c;
            if (jcolor_getjucecolor(gensym(colourName.c_str()), c) == 0) {
                colour = {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
                jpopupmenu_setheadercolor(popup, &colour);
            }
            jpopupmenu_addheader(popup, label ? label->name : "");
        }
        jpopupmenu_additem(popup, (int)enumeratedItemId(menuItemId, i), text, nullptr,
                           ticked ? 1 : 0, 0, icons ? icons[i] : nullptr);
        added++;
    }
    return added;
}

char *CircleMenuComponent::getItemText(long itemId, t_jpopupmenu *popup)
{
    t_jpopupmenu_iteminfo info;
    for (long i = 0; popup && jpopupmenu_getitem(popup, i, &info) == 0; i++) {
        if (info.itemid != itemId || info.separator || info.header)
            continue;
        const size_t n = std::strlen(info.text);
        char *copy = (char *)sysmem_newptr((long)n + 1);
        if (copy)
            std::memcpy(copy, info.text, n + 1);
        return copy;
    }
    return nullptr;
}
