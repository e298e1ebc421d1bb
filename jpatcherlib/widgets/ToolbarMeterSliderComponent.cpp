// ToolbarMeterSliderComponent: the gain law, the knob from the mouse, the
// meter's segments and the 33 ms level timer. Message thread.

#include "jpatcherlib/widgets/ToolbarMeterSliderComponent.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include <cmath>

// Turns mouse positions into gains and peaks into lit segments, with one power law behind both, so
// knob and meter share a scale. A press or drag goes through positionForMouse to the base class's
// value and out through writeGain; refreshKnob goes the other way, from readGain to the value. A
// timer turns readPeaks into the two stored levels, and paint draws from those levels and the
// value.
double ToolbarMeterSliderComponent::exponent()
{
    return std::log(std::sqrt(10.0)) / std::log(1.27);
}

double ToolbarMeterSliderComponent::gainForPosition(int position)
{
    // Position 50 gives about 0.035, or -29 dB, so the lower half of the travel covers the quiet
    // range.
    return std::pow(position / 100.0, exponent());
}

int ToolbarMeterSliderComponent::positionForGain(double gain)
{
    // Negative gains are raised to 0 first, since a fractional power of a negative number is not a
    // number. Gains past the top give more than 127, which setValue clamps.
    return (int)(100.0 * std::pow(juce::jmax(0.0, gain), 1.0 / exponent()));
}

int ToolbarMeterSliderComponent::levelForDecibels(double db)
{
    // 0 dB gives 100, -40 dB gives 38 and -200 dB gives 0.
    int level = (int)(100.0 * std::pow(std::pow(10.0, db / 20.0), 1.0 / exponent()));
    // The extra 4 makes even a slight overshoot light a segment past the unity line: +1 dB gives
    // 102, then 106.
    if (db > 0)
        level += 4;
    return juce::jlimit(0, 127, level);
}

int ToolbarMeterSliderComponent::positionForMouse(int y, int height)
{
    // Eight pixels are kept free at each end for the knob. At height 40 the span is 24: y 8 gives
    // 127, y 20 gives 63 and y 32 gives 0. A height of 16 or less has no travel and would divide
    // by zero.
    const int span = height - 16;
    if (span <= 0)
        return 0;
    y = juce::jlimit(8, height - 8, y);
    return (int)((double)(span - (y - 8)) / span * 127.0);
}

ToolbarMeterSliderComponent::ToolbarMeterSliderComponent(juce::Component *o, void *item, void *c)
    : ToolbarControlComponent(o, item, c)
{
    // Starts the timer for a component that is enabled from birth. readGain is not set yet, so the
    // knob stays at 0 until refreshKnob runs again.
    enablementChanged();
}

ToolbarMeterSliderComponent::~ToolbarMeterSliderComponent() { stopTimer(); }

void ToolbarMeterSliderComponent::refreshKnob()
{
    double gain = 0.0;
    if (!readGain || !readGain(gain))
        gain = 0.0;
    setValue(positionForGain(gain));
}

void ToolbarMeterSliderComponent::enablementChanged()
{
    if (isEnabled()) {
        refreshKnob();
        startTimer(33);
    }
    repaint();
}

void ToolbarMeterSliderComponent::timerCallback()
{
    if (!readPeaks)
        return;
    const std::vector<double> peaks = readPeaks();
    bool changed = false;
    for (int c = 0; c < 2; ++c) {
        // A channel without a peak counts as -200 dB, which lights nothing.
        const double db = (size_t)c < peaks.size() ? peaks[(size_t)c] : -200.0;
        const int level = levelForDecibels(db);
        if (level != levels[c]) {
            levels[c] = level;
            changed = true;
        }
    }
    // Most small changes in dB leave the whole-number level alone, so comparing levels saves
    // repaints.
    if (changed)
        repaint();
}

void ToolbarMeterSliderComponent::knobFromMouse(const juce::MouseEvent &e, bool press)
{
    if (isContextClick(e) || !isEnabled())
        return;
    if (press && (e.getNumberOfClicks() >= 2 || e.mods.isAltDown()))
        setValue(100);
    else
        setValue(positionForMouse(e.y, getHeight()));
    // Uses value after setValue has clamped it, and sends the gain even when the knob did not
    // move.
    if (writeGain)
        writeGain(gainForPosition(value));
}

void ToolbarMeterSliderComponent::mouseDown(const juce::MouseEvent &e) { knobFromMouse(e, true); }
void ToolbarMeterSliderComponent::mouseDrag(const juce::MouseEvent &e) { knobFromMouse(e, false); }
void ToolbarMeterSliderComponent::mouseUp(const juce::MouseEvent &e) { knobFromMouse(e, false); }

void ToolbarMeterSliderComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    // Rounded down to whole segments of 4 pixels: a height of 39 draws 36.
    const int H = h / 4 * 4;
    const int xs[2] = {(int)(w / 2.0 - 9), (int)(w / 2.0 + 2)};
    juce::Colour disabled, background, on, off;
    getDisabledColour(disabled);
    getBackgroundColour(background);
    getForegroundColours(on, off);
    const bool local = isLocalAudio && isLocalAudio();
    juce::Colour audio =
        local ? kivwidgets::namedColour("local_audiocolor", juce::Colour(80, 200, 255))
              : kivwidgets::namedColour("audiocolor", juce::Colour(255, 204, 0));
    juce::Colour over = audio.brighter(0.65f);
    if (!isEnabled()) {
        audio = audio.withSaturation(0.0f).darker(0.4f);
        over = over.withSaturation(0.0f).darker(0.4f);
    }
    // With H 40 this is 9, so the segments at 0, 4 and 8 count as over. Level 100 gives a litTop
    // of 9 and lights from 12 down; level 104 gives 8 and lights the first over segment.
    const int unity = H - (int)(100.0 / 127.0 * H);
    for (int c = 0; c < 2; ++c) {
        g.setColour(disabled);
        g.fillRect(xs[c], 0, 7, H);
        const int litTop = H - (int)((double)H / 127.0 * levels[c]);
        for (int i = 0; i < H / 4; ++i) {
            const int y = 4 * i;
            int segY = y, segH = 4;
            if (y > unity) {
                g.setColour(background);
                g.fillRect(xs[c], y, 7, 1);
                segY = y + 1;
                segH = 3;
            }
            if (y >= litTop) {
                g.setColour(y <= unity ? over : audio);
                g.fillRect(xs[c], segY, 7, segH);
            }
        }
    }
    if (hasMixerOwner && hasMixerOwner()) {
        // The inverse of positionForMouse, with the same 8 pixel margins, so the knob sits under
        // the pointer that set it.
        const int ky = (int)((h - 16) / 127.0 * (127 - value) + 8), kx = (int)(w / 2.0);
        g.setColour(juce::Colours::black.withAlpha(0.2f));
        g.fillEllipse((float)(kx - 3), (float)(ky - 3), 10.0f, 10.0f);
        g.setColour(off);
        g.fillEllipse((float)(kx - 5), (float)(ky - 5), 10.0f, 10.0f);
    }
}
