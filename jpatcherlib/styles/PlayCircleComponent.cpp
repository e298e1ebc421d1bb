// The play circle's ring, arc and icon, and its press.

#include "jpatcherlib/styles/PlayCircleComponent.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"

#include "kiv/method.h"
#include "kiv/symbol.h"

// Keeps two values, playing and progress, and paints a ring, an arc and an icon from them. A press
// flips playing and messages the owner; the setters, reset and fileChanged only store values and
// ask for a repaint, so the owner can report its state back without setting off another message.
PlayCircleComponent::PlayCircleComponent(object *o) : owner(o) { setOpaque(false); }

void PlayCircleComponent::setPlaying(int p)
{
    if (p == playing)
        return;
    playing = p;
    repaint();
}

void PlayCircleComponent::setProgress(double p)
{
    if (p == progress)
        return;
    progress = p;
    repaint();
}

void PlayCircleComponent::reset()
{
    // Repaints once even if nothing changed, where fileChanged goes through the setters and their
    // equality tests.
    playing = 0;
    progress = 0;
    repaint();
}

void PlayCircleComponent::fileChanged()
{
    setPlaying(0);
    setProgress(0);
}

void PlayCircleComponent::mouseDown(const juce::MouseEvent &)
{
    mouseIsDown = true;
    // Flipped before the owner is told, so a setPlaying made during the call has the last word.
    playing = playing ? 0 : 1;
    repaint();
    if (!owner)
        return;
    if (playing)
        object_method(owner, gensym("resume"), gensym(getComponentID().toRawUTF8()), this);
    else
        object_method(owner, gensym("pause"));
}

void PlayCircleComponent::mouseUp(const juce::MouseEvent &)
{
    mouseIsDown = false;
    repaint();
}

void PlayCircleComponent::paint(juce::Graphics &g)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    const float rw = w - 3.f, rh = h - 3.f;
    if (rw <= 0 || rh <= 0)
        return;
    // The 1.5 inset is half the 3 pixel stroke, which keeps the ring's outer edge on the bounds:
    // at width 40 it runs from 0 to 40.
    const float cx = 1.5f + rw / 2.f, cy = 1.5f + rh / 2.f;
    juce::Path ring;
    ring.addEllipse(1.5f, 1.5f, rw, rh);
    g.setColour(juce::Colour(160, 160, 160));
    g.strokePath(ring, juce::PathStrokeType(3.f));

    juce::Colour ink = juce::Colours::black;
    jcolor_getjucecolor(gensym("toolbar_enabled_off"), ink);
    g.setColour(ink);
    // Angle 0 is the top and angles run clockwise, as the toolkit's arcs do.
    juce::Path arc;
    // Zero draws a full ring, just as 1 does; 0.25 draws the quarter from the top to the right.
    const double turn = progress <= 0 || progress >= 1 ? 1 : progress;
    arc.addCentredArc(cx, cy, rw / 2.f, rh / 2.f, 0.f, 0.f,
                      (float)(turn * juce::MathConstants<double>::twoPi), true);
    g.strokePath(arc, juce::PathStrokeType(3.f));

    // The insets centre the icon: at width 100, ix is 29.5 and iw is 41, ending at 70.5. The clamp
    // to 0 matters below about 7 pixels of width.
    const float ix = 0.28f * w + 1.5f, iy = 0.25f * h + 1.5f;
    const float iw = juce::jmax(0.f, rw - 0.56f * w), ih = juce::jmax(0.f, rh - 0.5f * h);
    if (playing) {
        g.fillRect(ix, iy, 0.4f * iw, ih);
        g.fillRect(ix + 0.6f * iw, iy, 0.4f * iw, ih);
    } else {
        juce::Path triangle;
        triangle.addTriangle(ix + 0.1f * iw, iy, ix + iw, iy + ih / 2.f, ix + 0.1f * iw, iy + ih);
        g.fillPath(triangle);
    }
}
