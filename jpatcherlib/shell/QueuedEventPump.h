// Hands the toolkit's display reader the events Xlib has already read.
//
// The toolkit reads the display when its connection becomes readable. Some
// of its own requests wait for a reply elsewhere (in timers, painting, the
// queries of the pointer and the focus), and Xlib puts every event that
// arrives before that reply into its queue: the connection is drained, so
// the run loop does not wake for them. A key pressed just then waited until
// the next event from the display, which for the last key of a command
// never came. The pump looks at the queue a few times a second and, when it
// holds events, runs the reader.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QueuedEventPump : private juce::Timer
{
public:
    static constexpr int intervalMs = 100;

    QueuedEventPump();
    ~QueuedEventPump() override;

    // Runs the reader when events wait in the queue; true when it did.
    static bool pumpQueuedEvents();

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE(QueuedEventPump)
};
