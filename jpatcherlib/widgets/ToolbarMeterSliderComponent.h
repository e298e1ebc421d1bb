// Layer jpatcherlib/widgets; uses: the toolkit only.
// ToolbarMeterSliderComponent: the patcher's output level in the toolbar, a
// two-channel peak meter with a gain knob. The knob position v (0..127)
// means the linear gain (v / 100)^k with k = ln(sqrt 10) / ln 1.27: 100 is
// unity, 127 is +10 dB, 0 silence; meter levels use the same law, so 0 dB
// lights up to the unity line. The gain and the peaks live in the audio
// extension's mixer objects; the item object reaches them through the
// three functions it sets. Message thread.
#pragma once

#include "jpatcherlib/widgets/ToolbarControlComponent.h"

#include <functional>
#include <vector>

class ToolbarMeterSliderComponent : public ToolbarControlComponent, public juce::Timer
{
public:
    ToolbarMeterSliderComponent(juce::Component *owner, void *itemObject, void *control);
    ~ToolbarMeterSliderComponent() override;

    // The gain law.
    static double exponent();
    static double gainForPosition(int position);
    static int positionForGain(double gain);
    // The lit level (0..127) of a peak in dB.
    static int levelForDecibels(double db);
    // The knob position for a press at y in a component height high.
    static int positionForMouse(int y, int height);

    // What the item object answers: the mixer's gain (null: no mixer yet),
    // a new gain, the peaks in dB of the output channels.
    std::function<bool(double &)> readGain;
    std::function<void(double)> writeGain;
    std::function<std::vector<double>()> readPeaks;
    // Whether the patcher has a mixer owner (the knob shows only then) and
    // whether its audio is isolated.
    std::function<bool()> hasMixerOwner;
    std::function<bool()> isLocalAudio;

    // Reads the gain into the knob.
    void refreshKnob();
    int getLevel(int channel) const { return levels[channel & 1]; }

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void enablementChanged() override;
    void timerCallback() override;

private:
    void knobFromMouse(const juce::MouseEvent &e, bool press);

    int levels[2] = {0, 0};
};
