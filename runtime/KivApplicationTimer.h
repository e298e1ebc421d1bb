// The run-only program's event timer: one timer, owned by the run-only
// application, whose every tick is one pass of the main-thread service
// (kiv_tick). Its interval is the "kiv" object's "eventinterval"; a change of
// that attribute restarts it with the new interval at the next tick. Message
// thread only.

#pragma once

#include <juce_events/juce_events.h>

class KivApplicationTimer : private juce::Timer
{
public:
    KivApplicationTimer() = default;
    ~KivApplicationTimer() override { stopTimer(); }

    // Starts (or restarts) the timer with the interval "kiv" holds now.
    void start();
    int getInterval() const { return interval; }

private:
    void timerCallback() override;
    static int currentEventInterval();

    int interval = 0;

    JUCE_DECLARE_NON_COPYABLE(KivApplicationTimer)
};
