// Hands the toolkit's display reader the events Xlib has already read.
//
// The toolkit reads the display when its connection becomes readable. Some
// of its own requests wait for a reply elsewhere (in timers, painting, the
// queries of the pointer and the focus), and its flushes read what has
// arrived, and Xlib puts every event read then into its queue: the
// connection is drained, so the run loop does not wake for them. A key
// pressed just then waited until the next event from the display, which for
// the last key of a command never came. Events only reach the queue while
// the program talks to the display, so Xlib calls the pump after each
// request: it runs the reader at once when the queue holds events, and looks
// at the queue a few times a second until the program has made no request
// for a while (a flush is no request, but one follows requests). A program
// at rest makes none, and the pump rests with it.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class QueuedEventPump : private juce::AsyncUpdater, private juce::Timer
{
public:
    static constexpr int intervalMs = 100;
    // Looks at the queue that finds nothing, in a row, after which it rests.
    static constexpr int quietLooksBeforeRest = 2;

    QueuedEventPump();
    ~QueuedEventPump() override;

    // Runs the reader when events wait in the queue; true when it did.
    static bool pumpQueuedEvents();
    // After a request (any thread): events waiting, or the pump resting.
    void requestMade(bool eventsQueued);

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;

    std::atomic<bool> looking{false};
    int quietLooks = 0;

    JUCE_DECLARE_NON_COPYABLE(QueuedEventPump)
};
