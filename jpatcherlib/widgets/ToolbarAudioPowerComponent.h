// Layer jpatcherlib/widgets; uses: the toolkit only.
// ToolbarAudioPowerComponent: the audio on/off button of patcher and console
// toolbars. It shows whether audio runs for the window's patcher (the icon
// in "audiocolor", or "local_audiocolor" when the patcher's audio is its
// own) and a click switches it. The audio-control object belongs to the
// item object, which answers through the functions it sets. Message thread.
#pragma once

#include "jpatcherlib/widgets/ToolbarControlComponent.h"

#include <functional>
#include <memory>

class ToolbarAudioPowerComponent : public ToolbarControlComponent
{
public:
    // icon: the button's picture, black where the foreground goes and white
    // where the background shows (null: a power symbol is drawn instead).
    ToolbarAudioPowerComponent(juce::Component *owner, void *itemObject, void *control,
                               std::unique_ptr<juce::Drawable> icon);

    // The colour the icon is drawn in now.
    juce::Colour getIconColour() const;

    // Whether an audio-control object is known, whether audio runs, whether
    // it is local to the patcher, and switching it.
    std::function<bool()> hasAudio;
    std::function<bool()> isStarted;
    std::function<bool()> isLocal;
    std::function<void(long)> setAudio;
    // The square the icon goes in (the toolbar item's icon rectangle).
    std::function<juce::Rectangle<float>()> iconArea;

    void paint(juce::Graphics &g) override;
    void mouseMove(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override {}

private:
    bool started() const;

    juce::Colour audioColour, localAudioColour;
    std::unique_ptr<juce::Drawable> icon;
};
