// Layer jpatcherlib/view/canvas. PaletteTargetComponent: the pulsing red marker
// that shows where the object palette will put a new box. The view keeps at
// most one; a new target replaces the old. Its timer runs on the message
// thread for as long as it exists.

#pragma once

#include "jpatcherlib/view/canvas/ZoomableComponent.h"

class PaletteTargetComponent : public ZoomableComponent, private juce::Timer
{
public:
    PaletteTargetComponent(ZoomController &controller, int x, int y);
    ~PaletteTargetComponent() override;

    // One pulse step: the alpha moves by the step, which turns down above
    // 0.7 and up below 0.3 (0.2, 0.3 ... 0.8, 0.7 ... 0.2, 0.3 ...).
    static void pulse(double &alpha, double &step);
    double getAlpha() const { return alpha; }

    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &) override;

private:
    void timerCallback() override;

    static constexpr int size = 20;  // canvas units
    int x, y;
    double alpha = 0.2, alphaStep = 0.1;
};
