// The main-thread event handler: turns requests raised on any thread into
// service runs of the low-priority queue, the system queue elements and the
// scheduler poll on the message thread, spaced by the event interval. No
// timer runs while nothing is requested. One handler exists, owned by the
// "kivapplication" object. The lock guards every field; calls out of the
// service run with it released. Longer waits run on a timer descriptor that
// the message loop watches, not on the toolkit's timers: those start a thread
// of their own, whose end at quit is polled in 2 ms sleeps, and a program
// with no window would start it for this wait alone.

#pragma once

#include "kiv/kivapplication.h"

#include <juce_events/juce_events.h>

#include <cmath>

class MainThreadEventHandler : private juce::AsyncUpdater
{
public:
    MainThreadEventHandler();
    ~MainThreadEventHandler() override;

    // Any thread: each kind collapses any number of requests into one service.
    void requestScheduler();
    void requestSysqelem();
    void requestPoll();

    // Message thread: the service routine.
    void service();

    // Message thread: a nested loop ("run") may start inside a call out of
    // the service; services run inside it as if no service were running.
    bool enterNestedLoop();
    void leaveNestedLoop(bool wasServicing);

    void setEventInterval(double ms);
    double getEventInterval();

private:
    void handleAsyncUpdate() override { service(); }
    void timerFired();
    void startWait(int ms);
    void stopWait();
    void request(char t_kivapp_waitstate::*flag);
    void arm();  // lock held

    juce::CriticalSection lock;
    // The system timer counts from its first reading, a moment before the
    // first request: a queue never serviced yet is served at once, not held
    // for an interval from that moment.
    t_kivapp_waitstate state{0, 0, 0, 2.0, 33.3333, -HUGE_VAL, 0.0, 0.0};
    bool armed = false;
    bool armedAsync = false;  // armed on the message queue rather than the timer
    double armedAt = 0.0;     // when the armed service is due, system timer ms
    bool servicing = false;
    bool startupDone = false;
    int waitFd = -1;  // the timer descriptor; -1 when none could be made

    JUCE_DECLARE_NON_COPYABLE(MainThreadEventHandler)
};
