#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "jpatcherlib/shell/QueuedEventPump.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

QueuedEventPump::QueuedEventPump() { startTimer(intervalMs); }

QueuedEventPump::~QueuedEventPump() { stopTimer(); }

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

void QueuedEventPump::timerCallback() { pumpQueuedEvents(); }
