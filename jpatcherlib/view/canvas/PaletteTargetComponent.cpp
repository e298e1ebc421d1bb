// The palette's target marker: a red rounded square with a small circle at
// its centre, fading in and out every 200 ms.

#include "jpatcherlib/view/canvas/PaletteTargetComponent.h"

PaletteTargetComponent::PaletteTargetComponent(ZoomController &controller, int px, int py)
    : ZoomableComponent(controller), x(px), y(py)
{
    startTimer(200);
}

PaletteTargetComponent::~PaletteTargetComponent() { stopTimer(); }

void PaletteTargetComponent::pulse(double &a, double &step)
{
    a += step;
    if (a > 0.7)
        step = -0.1;
    else if (a < 0.3)
        step = 0.1;
}

void PaletteTargetComponent::timerCallback()
{
    pulse(alpha, alphaStep);
    repaint();
}

void PaletteTargetComponent::getBoundsCanvasRelative(double &bx, double &by, double &w, double &h)
{
    bx = x;
    by = y;
    w = h = size;
}

void PaletteTargetComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    const int w = getWidth(), h = getHeight();
    g.setColour(juce::Colour(0xffff0000).withAlpha((float)alpha));
    g.drawRoundedRectangle(2.0f, 2.0f, (float)(w - 4), (float)(h - 4), 6.0f, 4.0f);
    g.drawEllipse((float)(w / 2 - 3), (float)(h / 2 - 3), 6.0f, 6.0f, 2.0f);
}
