// ToolbarAudioPowerComponent: the icon's colour by the audio state, its
// recoloured copy and the click that switches audio. Message thread.

#include "jpatcherlib/widgets/ToolbarAudioPowerComponent.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

// Draws a toolbar button whose colour and click both rest on answers fetched through the function
// members at the moment of use, so no audio state is kept here. paint takes its ink from
// getIconColour, which asks started; mouseDown asks the same functions and sends setAudio the
// opposite state. The two audio colours are looked up once, at construction, while the bar's own
// colours are fetched at each paint.
ToolbarAudioPowerComponent::ToolbarAudioPowerComponent(juce::Component *o, void *item, void *c,
                                                       std::unique_ptr<juce::Drawable> i)
    : ToolbarControlComponent(o, item, c),
      audioColour(kivwidgets::namedColour("audiocolor", juce::Colour(255, 204, 0))),
      localAudioColour(kivwidgets::namedColour("local_audiocolor", juce::Colour(80, 200, 255))),
      icon(std::move(i))
{}

// The functions are tested before the call because an empty std::function throws when called.
bool ToolbarAudioPowerComponent::started() const
{
    return hasAudio && hasAudio() && isStarted && isStarted();
}

juce::Colour ToolbarAudioPowerComponent::getIconColour() const
{
    juce::Colour on, off;
    if (!isEnabled()) {
        getDisabledColour(on);
        return on;
    }
    // Tested after the disabled case, so a disabled button stays grey even while audio runs.
    if (started())
        return isLocal && isLocal() ? localAudioColour : audioColour;
    getForegroundColours(on, off);
    return off;
}

void ToolbarAudioPowerComponent::paint(juce::Graphics &g)
{
    juce::Colour background;
    getBackgroundColour(background);
    const juce::Colour ink = getIconColour();
    const juce::Rectangle<float> area =
        iconArea ? iconArea()
                 : juce::Rectangle<float>(16.0f, 16.0f)
                       .withCentre(getLocalBounds().toFloat().getCentre());
    // The recolouring works on a fresh copy, so the stored icon keeps its black and white for the
    // next paint.
    if (icon) {
        recolourIcon(*icon, ink, background)
            ->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
        return;
    }
    // No picture on the search path: the power symbol itself, an open ring
    // with a bar through its gap.
    juce::Path ring;
    const auto r = area.reduced(2.0f);
    // Angles run clockwise from twelve o'clock, so starting and ending 0.75 radians off the top
    // leaves a gap of 1.5 radians there for the bar.
    ring.addCentredArc(r.getCentreX(), r.getCentreY(), r.getWidth() / 2, r.getHeight() / 2, 0.0f,
                       0.75f, juce::MathConstants<float>::twoPi - 0.75f, true);
    g.setColour(ink);
    g.strokePath(ring, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded));
    g.drawLine(r.getCentreX(), r.getY() - 1.0f, r.getCentreX(), r.getCentreY(), 2.0f);
}

void ToolbarAudioPowerComponent::mouseDown(const juce::MouseEvent &e)
{
    if (isContextClick(e) || e.mods.isAltDown() || !hasAudio || !hasAudio())
        return;
    if (setAudio)
        setAudio(isStarted && isStarted() ? 0 : 1);
    repaint();
}
