// Events Xlib read into its queue while waiting for a reply: a window of the
// probe's own is sent a press and a release, a round trip reads them into
// the queue (the connection is then drained, so the run loop would not wake
// for them), and the pump hands them to the toolkit. Main thread.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "jpatcherlib/shell/QueuedEventPump.h"
#include "tests/probes/desktop_window.h"
#include "tests/probes/probes.h"

#include <cstdio>

namespace {

struct CountingWindow : juce::Component {
    int downs = 0, ups = 0;
    void mouseDown(const juce::MouseEvent &) override { downs++; }
    void mouseUp(const juce::MouseEvent &) override { ups++; }
};

void send_button(::Display *display, ::Window window, int type)
{
    XEvent event = {};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = event.xbutton.y = 10;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    juce::X11Symbols::getInstance()->xSendEvent(display, window, False, 0, &event);
}

}  // namespace

long xevents_queueprobe(char *report, long size)
{
    CountingWindow window;
    ::Display *display = probe_show_window(window, {0, 0, 40, 40});
    if (!display)
        return -1;
    const auto handle = (::Window)window.getPeer()->getNativeHandle();
    while (QueuedEventPump::pumpQueuedEvents()) {
    }
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        send_button(display, handle, ButtonPress);
        send_button(display, handle, ButtonRelease);
        juce::X11Symbols::getInstance()->xSync(display, False);
        queued = QLength(display);
    }
    const int downsBefore = window.downs;
    const bool pumped = QueuedEventPump::pumpQueuedEvents();
    const bool again = QueuedEventPump::pumpQueuedEvents();
    snprintf(report, (size_t)size, "queued=%d before=%d pumped=%d after=%d/%d again=%d", queued > 0,
             downsBefore, pumped, window.downs, window.ups, again);
    window.removeFromDesktop();
    return 0;
}
