// Layer runtime/editor. BookmarksBarComponent: the run-only patcher
// window's empty bar across the top of the frame, 26 high, drawn as a bar
// background. Owned by the frame's window bars; main thread only.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherFrameComponent;

class BookmarksBarComponent : public juce::Component
{
public:
    explicit BookmarksBarComponent(PatcherFrameComponent &frame);
    PatcherFrameComponent &getFrame() const { return frame; }
    void paint(juce::Graphics &g) override;

    static constexpr int barHeight = 26;

private:
    PatcherFrameComponent &frame;
};

// The background of the run-only bars: the bar look of the system's
// look-and-feel, nothing under another.
void paintRunOnlyBarBackground(juce::Component &bar, juce::Graphics &g);
