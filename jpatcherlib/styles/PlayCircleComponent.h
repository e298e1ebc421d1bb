// PlayCircleComponent: a round play and pause button with a progress ring.
// A press toggles what it shows and tells its owner object "resume" (the
// component's ID as a symbol, and the component) or "pause"; the owner
// reports back through setPlaying and setProgress. Owned by whoever shows
// it (a view's box component for the play circle box).
#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PlayCircleComponent : public juce::Component
{
public:
    explicit PlayCircleComponent(object *owner);
    ~PlayCircleComponent() override = default;

    // Each repaints only when the value changes.
    void setPlaying(int playing);
    void setProgress(double progress);
    int getPlaying() const noexcept { return playing; }
    double getProgress() const noexcept { return progress; }
    // Not playing, no progress.
    void reset();
    // The file this component plays changed: it starts over.
    void fileChanged();

    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;

private:
    object *owner;
    bool mouseIsDown = false;
    int playing = 0;
    double progress = 0;
};
