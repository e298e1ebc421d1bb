// ColorWellComponent: what a colour well box shows in one patcher view, a
// round swatch of its colour or fill that opens the well's popup when
// clicked and drags out as a colour; with a preview name, a picture whose
// black parts show the colour. Owned by the view's box component; the
// well keeps a safe pointer and refreshes it with the record it shows.
#pragma once

#include "jpatcherlib/styles/colorwell_internal.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ColorWellComponent : public juce::Component
{
public:
    explicit ColorWellComponent(t_colorwell *owner);
    ~ColorWellComponent() override = default;

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;

    // The record shown, which may run ahead of the well's own while a
    // gradient is being edited.
    void setRecord(const t_jfill &f);
    void setActive(bool on);
    void setBackground(juce::Colour c);
    bool isActive() const noexcept { return active; }

private:
    void paintPreview(juce::Graphics &g, juce::Colour c, juce::Rectangle<float> area);

    t_colorwell *owner;
    bool pressed = false, hover = false, active = false, dragging = false;
    int downX = 0;
    juce::Colour background;
    const juce::Drawable *preview = nullptr;  // shared by the picture cache
    t_jfill record;
};
