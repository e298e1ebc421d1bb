// Layer jpatcherlib/widgets; uses: the toolkit only.
// ToolbarTransportComponent: the run state of the patcher's time base in the
// toolbar: a ring cut into one segment per beat of the bar, the current
// beat's segment lit while the time base runs, and a play or pause symbol in
// the middle. A click toggles the time base. It keeps no state of its own:
// the item object answers the beat count, the beat and the state through the
// functions it sets. Message thread.
#pragma once

#include "jpatcherlib/widgets/ToolbarControlComponent.h"

#include <functional>

class ToolbarTransportComponent : public ToolbarControlComponent
{
public:
    ToolbarTransportComponent(juce::Component *owner, void *itemObject, void *control);

    // The lit arc of beat b (from 1) of n, as angles clockwise from twelve
    // o'clock in radians; beat n ends at 2 pi.
    static juce::Range<float> beatArc(long beat, long beats);

    std::function<long()> getNum;
    std::function<long()> getBeat;
    std::function<long()> getState;
    std::function<void(long)> setState;

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
};
