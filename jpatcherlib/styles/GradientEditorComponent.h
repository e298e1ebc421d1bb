// GradientEditorComponent: a gradient fill drawn across the component with
// the handles that edit it: one at each end of the gradient line (where the
// first and the second colour sit) and a dot on the line for the blend point.
// Dragging an end moves that point (it may leave the component; its handle
// then sits where the line meets the edge); dragging the dot moves the
// blend point along the line. Owned by the colour popup, which hears each
// change and the start and end of every drag through the callbacks.
#pragma once

#include "kiv/jfill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GradientEditorComponent : public juce::Component
{
public:
    GradientEditorComponent();
    ~GradientEditorComponent() override = default;

    // The fill shown and edited; a gradient without points gets them on a
    // circle around the centre, as the angle puts them.
    void setFill(const t_jfill &f);
    const t_jfill &getFill() const noexcept { return fill; }
    // The angle of the line between the points (degrees, 0..360) and the
    // blend point (0..1).
    double getAngle() const noexcept;
    double getProportion() const noexcept { return fill.proportion; }

    // The handle under a point: 0 and 1 the ends, 2 the blend dot, -1 none.
    int handleAt(juce::Point<float> p) const;
    juce::Point<float> handleCentre(int handle) const;

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

    std::function<void()> onDragStart, onChange, onDragEnd;

private:
    void layout();
    void dragTo(juce::Point<float> p);

    t_jfill fill{};
    bool outside[2] = {false, false};
    juce::Point<float> drawn[2];  // the handles' centres as last laid out
    float length = 0;             // of the line between them
    int held = -1;
};
