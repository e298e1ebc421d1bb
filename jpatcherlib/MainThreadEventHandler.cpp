// The main-thread event handler: services the low-priority queue, the system
// queue and the scheduler poll on the framework's message thread. Any thread
// may request a service; each kind has its own flag under one lock, so repeated
// requests merge. A kind last serviced at least the event interval (2 ms) ago
// is dispatched at once onto the message queue; otherwise a timer runs for the
// whole milliseconds that remain. The application object owns the one handler;
// before it exists and after it is gone, requests do nothing.

#include "jpatcherlib/MainThreadEventHandler.h"

#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/systimer.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>

namespace {

class MainThreadEventHandler : private juce::AsyncUpdater, private juce::Timer
{
public:
    enum Kind { queueService, systemQueueService, schedulerPoll, kindCount };

    ~MainThreadEventHandler() override
    {
        cancelPendingUpdate();
        stopTimer();
    }

    // Any thread.
    void request(Kind kind)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (pending[kind])
                return;
            pending[kind] = true;
        }
        triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override { serviceDue(); }

    void timerCallback() override
    {
        stopTimer();
        serviceDue();
    }

    // Message thread: runs every pending kind whose interval has passed and
    // arms the timer for the earliest of the others.
    void serviceDue()
    {
        int waitMs = INT_MAX;
        for (int k = 0; k < kindCount; ++k) {
            double now = systimer_gettime();
            {
                std::lock_guard<std::mutex> guard(lock);
                if (!pending[k])
                    continue;
                double remaining = lastService[k] + eventIntervalMs - now;
                if (remaining >= 1.0) {
                    waitMs = std::min(waitMs, (int)remaining);
                    continue;
                }
                pending[k] = false;
            }
            lastService[k] = now;
            service((Kind)k);
        }
        if (waitMs != INT_MAX && !isTimerRunning())
            startTimer(std::max(waitMs, 1));
    }

    static void service(Kind kind)
    {
        switch (kind) {
        case queueService:
            sched_dequeue();
            break;
        case systemQueueService:
            sysqelem_dequeue();
            break;
        case schedulerPoll:
            // In overdrive the timer thread polls instead.
            if (!sched_getoverdrive())
                sched_poll(1);
            break;
        case kindCount:
            break;
        }
    }

    // The "eventinterval" attribute of the "kiv" object sets this once that
    // object is read; until then it is 2 ms.
    double eventIntervalMs = 2.0;
    std::mutex lock;
    std::array<bool, kindCount> pending{};
    std::array<double, kindCount> lastService{};  // message thread only
};

std::mutex g_handler_mutex;
MainThreadEventHandler *g_handler = nullptr;

void request(MainThreadEventHandler::Kind kind)
{
    std::lock_guard<std::mutex> guard(g_handler_mutex);
    if (g_handler)
        g_handler->request(kind);
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT void kivapplication_requestscheduler(void)
{
    request(MainThreadEventHandler::queueService);
}

KIV_EXPORT void kivapplication_requestsysqelem(void)
{
    request(MainThreadEventHandler::systemQueueService);
}

KIV_EXPORT void kivapplication_requestpoll(void) { request(MainThreadEventHandler::schedulerPoll); }

// Message thread: made after the kernel started, gone before it shuts down.
KIV_EXPORT void kivapplication_eventhandler_install(long on)
{
    MainThreadEventHandler *old = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_handler_mutex);
        old = g_handler;
        g_handler = on ? (old ? old : new MainThreadEventHandler()) : nullptr;
        if (on)
            old = nullptr;
    }
    delete old;
    if (on) {
        // Work queued during start-up is serviced once the loop runs.
        kivapplication_requestscheduler();
        kivapplication_requestsysqelem();
    }
}

// The overdrive command: the scheduler hears of the change before the flag
// moves.
KIV_EXPORT void kiv_overdrive(long on)
{
    long old = sched_getoverdrive();
    sched_preempt(old, on ? 1 : 0);
    sched_setoverdrive(on);
}

KIV_END_C
