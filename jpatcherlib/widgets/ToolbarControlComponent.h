// Layer jpatcherlib/widgets; uses: the toolkit only.
// ToolbarControlComponent: the base of every control a toolbar item shows
// for its item object (zoom menu, transport, calendar, snapshot box, output
// level, audio power). It keeps the toolbar item component that holds it,
// the item object it reports to and the control definition, a value 0..127
// for subclasses, the colour rules every control follows (the window's
// active state, not the toolbar's, picks the colours) and passes hover to
// its toolbar item. Owned by the toolbar item component. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ToolbarControlComponent : public juce::Component
{
public:
    ToolbarControlComponent(juce::Component *owner, void *itemObject, void *control);
    ~ToolbarControlComponent() override;

    // Right button or control key: every control ignores such presses.
    static bool isContextClick(const juce::MouseEvent &e);
    bool isWindowActive() const;
    void getBackgroundColour(juce::Colour &out) const;
    void getDisabledColour(juce::Colour &out) const;
    void getForegroundColours(juce::Colour &on, juce::Colour &off) const;
    // A copy of a toolbar icon with opaque black turned into fg and opaque
    // white into bg: icons are drawn black on white and take the toolbar's
    // colours by state.
    static std::unique_ptr<juce::Drawable> recolourIcon(const juce::Drawable &icon, juce::Colour fg,
                                                        juce::Colour bg);
    // Clamps to 0..127; repaints only on a change.
    virtual void setValue(int v);
    int getValue() const noexcept { return value; }

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void enablementChanged() override;

protected:
    juce::Component *owner;
    void *itemObject;
    void *control;
    int value = 0;
};
