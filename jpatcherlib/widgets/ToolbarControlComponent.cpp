// ToolbarControlComponent: colours from the interface definition by the
// window's active state, the clamped value and hover passed to the owner.
// A colour the definition lacks falls back to the one the toolbar itself
// uses, so that a control always matches the bar it sits on. Message thread.

#include "jpatcherlib/widgets/ToolbarControlComponent.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

ToolbarControlComponent::ToolbarControlComponent(juce::Component *o, void *item, void *c)
    : owner(o), itemObject(item), control(c)
{}

ToolbarControlComponent::~ToolbarControlComponent() { deleteAllChildren(); }

bool ToolbarControlComponent::isContextClick(const juce::MouseEvent &e)
{
    return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}

bool ToolbarControlComponent::isWindowActive() const
{
    const juce::Component *from = owner ? owner : this;
    const juce::Component *top = from->getTopLevelComponent();
    if (auto *window = dynamic_cast<const juce::TopLevelWindow *>(top))
        return window->isActiveWindow();
    return top && top->isOnDesktop() && top->hasKeyboardFocus(true);
}

void ToolbarControlComponent::getBackgroundColour(juce::Colour &out) const
{
    out = isWindowActive()
              ? kivwidgets::namedColour("toolbar_background_active", juce::Colour(0xffd6d6d6))
              : kivwidgets::namedColour("toolbar_background_inactive", juce::Colour(0xffe4e4e4));
}

void ToolbarControlComponent::getDisabledColour(juce::Colour &out) const
{
    out = isWindowActive()
              ? kivwidgets::namedColour("toolbar_disabled_active", juce::Colour(0xffa6a6a6))
              : kivwidgets::namedColour("toolbar_disabled_inactive", juce::Colour(0xffb8b8b8));
}

void ToolbarControlComponent::getForegroundColours(juce::Colour &on, juce::Colour &off) const
{
    if (isWindowActive() && isEnabled()) {
        on = kivwidgets::namedColour("toolbar_enabled_on", juce::Colour(0xff4299db));
        off = kivwidgets::namedColour("toolbar_enabled_off", juce::Colour(0xff333333));
    } else {
        on = off = kivwidgets::namedColour("toolbar_disabled_inactive", juce::Colour(0xffb8b8b8));
    }
}

std::unique_ptr<juce::Drawable>
ToolbarControlComponent::recolourIcon(const juce::Drawable &from, juce::Colour fg, juce::Colour bg)
{
    std::unique_ptr<juce::Drawable> copy = from.createCopy();
    // Black goes through a colour no icon uses, so that a foreground of
    // white is not turned into the background by the second step.
    const juce::Colour parked(0x01fe02fd);
    copy->replaceColour(juce::Colours::black, parked);
    copy->replaceColour(juce::Colours::white, bg);
    copy->replaceColour(parked, fg);
    return copy;
}

void ToolbarControlComponent::setValue(int v)
{
    v = juce::jlimit(0, 127, v);
    if (v == value)
        return;
    value = v;
    repaint();
}

void ToolbarControlComponent::mouseEnter(const juce::MouseEvent &e)
{
    if (owner)
        owner->mouseEnter(e.getEventRelativeTo(owner));
}

void ToolbarControlComponent::mouseExit(const juce::MouseEvent &e)
{
    if (owner)
        owner->mouseExit(e.getEventRelativeTo(owner));
}

void ToolbarControlComponent::enablementChanged() { repaint(); }
