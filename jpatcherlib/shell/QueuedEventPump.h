// Hands the toolkit's display reader the events Xlib has already read.
//
// The toolkit reads the display when its connection becomes readable. Some
// of its own requests wait for a reply elsewhere (in timers, painting, the
// queries of the pointer and the focus), and Xlib puts every event that
// arrives before that reply into its queue: the connection is drained, so
// the run loop does not wake for them. A key pressed just then waited until
// the next event from the display, which for the last key of a command
// never came. Events only reach the queue while a request runs, so the pump
// has Xlib call it after each request and, when the queue then holds
// events, runs the reader from the message loop; a program at rest makes
// no requests and the pump never wakes.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QueuedEventPump : private juce::AsyncUpdater
{
public:
    QueuedEventPump();
    ~QueuedEventPump() override;

    // Runs the reader when events wait in the queue; true when it did.
    static bool pumpQueuedEvents();
    // Asks for a run of the reader from the message loop; any thread.
    void pumpSoon() { triggerAsyncUpdate(); }

private:
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE(QueuedEventPump)
};
