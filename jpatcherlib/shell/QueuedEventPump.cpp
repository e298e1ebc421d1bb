#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "jpatcherlib/shell/QueuedEventPump.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <dlfcn.h>

namespace {

typedef int (*AfterFunction)(::Display *);
typedef AfterFunction (*SetAfterFunction)(::Display *, AfterFunction);

// The one pump, and what Xlib called after each request before it; both are
// read by the after-function on whatever thread made the request.
std::atomic<QueuedEventPump *> pump{nullptr};
AfterFunction previousAfter = nullptr;
::Display *hookedDisplay = nullptr;

// Xlib's setter, found in the library the toolkit loaded (the kernel links
// no X library); null without one.
SetAfterFunction setAfterFunction()
{
    void *x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return x11 ? (SetAfterFunction)dlsym(x11, "XSetAfterFunction") : nullptr;
}

int afterRequest(::Display *display)
{
    if (previousAfter)
        previousAfter(display);
    // The macro reads the count Xlib keeps; a stale read is caught by the
    // pump's next look.
    if (QueuedEventPump *p = pump.load(std::memory_order_acquire))
        p->requestMade(QLength(display) > 0);
    return 0;
}

}  // namespace

QueuedEventPump::QueuedEventPump()
{
    auto *system = juce::XWindowSystem::getInstance();
    ::Display *display = system ? system->getDisplay() : nullptr;
    SetAfterFunction set = setAfterFunction();
    if (display == nullptr || set == nullptr)
        return;
    pump.store(this, std::memory_order_release);
    juce::XWindowSystemUtilities::ScopedXLock lock;
    previousAfter = set(display, afterRequest);
    hookedDisplay = display;
}

QueuedEventPump::~QueuedEventPump()
{
    pump.store(nullptr, std::memory_order_release);
    if (hookedDisplay) {
        auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
        SetAfterFunction set = setAfterFunction();
        if (system && system->getDisplay() == hookedDisplay && set) {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            set(hookedDisplay, previousAfter);
        }
        hookedDisplay = nullptr;
    }
    cancelPendingUpdate();
    stopTimer();
}

void QueuedEventPump::requestMade(bool eventsQueued)
{
    // One message wakes a resting pump; a looking one needs none unless
    // events wait.
    if (eventsQueued || !looking.exchange(true, std::memory_order_acq_rel))
        triggerAsyncUpdate();
}

bool QueuedEventPump::pumpQueuedEvents()
{
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display *display = system ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    int queued = 0, connection = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // The macro reads the count Xlib keeps; the kernel links no X library.
        queued = QLength(display);
        connection = ConnectionNumber(display);
    }
    if (queued <= 0)
        return false;
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(connection);
    return true;
}

void QueuedEventPump::handleAsyncUpdate()
{
    pumpQueuedEvents();
    quietLooks = 0;
    if (!isTimerRunning())
        startTimer(intervalMs);
}

void QueuedEventPump::timerCallback()
{
    if (pumpQueuedEvents()) {
        quietLooks = 0;
        return;
    }
    if (++quietLooks < quietLooksBeforeRest)
        return;
    stopTimer();
    looking.store(false, std::memory_order_release);
    // A request made just before the pump stopped looking found it looking.
    pumpQueuedEvents();
}
