// ToolbarTransportComponent: the beat ring, its lit segment and the play or
// pause symbol, drawn from the item object's answers. Message thread.

#include "jpatcherlib/widgets/ToolbarTransportComponent.h"

// Draws a ring with one segment per beat and a play or pause symbol in its middle, asking the
// function members for state, beat and count at each paint. beatArc turns the beat into angles for
// the lit segment. A click sends setState the opposite of what getState answers; nothing about the
// transport is stored here.
ToolbarTransportComponent::ToolbarTransportComponent(juce::Component *o, void *item, void *c)
    : ToolbarControlComponent(o, item, c)
{}

juce::Range<float> ToolbarTransportComponent::beatArc(long beat, long beats)
{
    // Beats count from 1: beat 3 of 4 spans pi to 1.5 pi, from six to nine o'clock. A count below
    // 1 is taken as 1, which avoids a division by zero.
    const float step = juce::MathConstants<float>::twoPi / (float)juce::jmax(1L, beats);
    return {(float)(beat - 1) * step, (float)beat * step};
}

void ToolbarTransportComponent::paint(juce::Graphics &g)
{
    const float cx = getWidth() / 2.0f, cy = getHeight() / 2.0f;
    const float x0 = cx - 9.5f, y0 = cy - 9.5f, radius = 9.5f;
    const long n = juce::jmax(1L, getNum ? getNum() : 4L);
    const bool running = getState && getState() != 0;
    juce::Colour disabled, background, on, off;
    getDisabledColour(disabled);
    getBackgroundColour(background);
    getForegroundColours(on, off);
    const juce::PathStrokeType ring(3.5f, juce::PathStrokeType::mitered,
                                    juce::PathStrokeType::butt);

    juce::Path circle;
    circle.addEllipse(cx - radius, cy - radius, 2 * radius, 2 * radius);
    g.setColour(disabled);
    g.strokePath(circle, ring);
    if (running) {
        // addCentredArc measures its angles clockwise from twelve o'clock.
        const juce::Range<float> arc = beatArc(getBeat ? getBeat() : 1, n);
        juce::Path lit;
        lit.addCentredArc(cx, cy, radius, radius, 0.0f, arc.getStart(), arc.getEnd(), true);
        g.setColour(off);
        g.strokePath(lit, ring);
    }
    g.setColour(background);
    // Lines in the background colour cut the ring into segments. They come after both ring strokes
    // so as to part the lit segment too, and before the symbol so as not to cross it. Sine and
    // negative cosine match the arc's clockwise angles from the top.
    for (long i = 0; i < n; ++i) {
        const float a = (float)i * juce::MathConstants<float>::twoPi / (float)n;
        g.drawLine(cx, cy, cx + 24.0f * std::sin(a), cy - 24.0f * std::cos(a), 1.5f);
    }
    g.setColour(off);
    if (running) {
        g.fillRect(x0 + 5.5f, y0 + 5.5f, 2.5f, 8.0f);
        g.fillRect(x0 + 11.0f, y0 + 5.5f, 2.5f, 8.0f);
    } else {
        juce::Path play;
        play.addTriangle(x0 + 7.0f, y0 + 5.5f, x0 + 14.0f, y0 + 9.5f, x0 + 7.0f, y0 + 13.5f);
        g.fillPath(play);
    }
}

void ToolbarTransportComponent::mouseDown(const juce::MouseEvent &e)
{
    if (isContextClick(e) || e.mods.isAltDown())
        return;
    // Without getState the transport counts as stopped, so a click sends 1.
    if (setState)
        setState(getState && getState() != 0 ? 0 : 1);
    repaint();
}
