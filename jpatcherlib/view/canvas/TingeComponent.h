// Layer jpatcherlib/view/canvas. The tinge: a brief translucent rounded rectangle
// over boxes of a view, to draw the eye to them (the view's "tinge", the
// find bar's matches). It waits a second, or until asked to fade when kept,
// then fades out in tenths of a second and deletes itself. Lives in the
// feedback layer of its PatcherComponent; main thread only.

#pragma once

#include "jpatcherlib/view/canvas/ZoomableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TingeComponent : public ZoomableComponent, private juce::Timer
{
public:
    static constexpr int kWaitMs = 1000, kStepMs = 100;

    TingeComponent(juce::Rectangle<double> canvasRect, PatcherComponent &owner);

    void show(bool keep);
    void startFade();
    double getAlpha() const { return alpha; }
    bool isFading() const { return fading; }
    // One tick of the timer when it runs, as the toolkit would run it.
    void tick()
    {
        if (isTimerRunning())
            timerCallback();
    }

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;

private:
    void timerCallback() override;

    PatcherComponent &owner;
    juce::Rectangle<double> canvasRect;  // the highlighted area grown by 4 units
    double alpha = 0.5;
    bool fading = false;
    juce::Colour colour = juce::Colours::transparentBlack;
};

// What a caller of PatcherComponent::tinge keeps to ask for the fade later;
// it finds out whether the tinge still exists.
struct TingeHandle {
    juce::Component::SafePointer<TingeComponent> tinge;
};
