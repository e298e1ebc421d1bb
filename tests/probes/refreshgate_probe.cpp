// A window of the probe's own under the refresh gate: it must rest its timer
// when nothing is asked, and paint what a repaint or an exposure asks for
// once it rests. Main thread.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "jpatcherlib/shell/QueuedEventPump.h"
#include "jpatcherlib/shell/WindowRefreshGate.h"
#include "tests/probes/desktop_window.h"
#include "tests/probes/probes.h"

#include <cstdio>

namespace {

struct CountingWindow : juce::Component {
    int paints = 0;
    void paint(juce::Graphics &g) override
    {
        paints++;
        g.fillAll(juce::Colours::white);
    }
};

// Runs the message loop until done() holds; false when it never did within
// a bound far beyond any loaded machine's frame. Events Xlib read into its
// queue during a round trip are handed on as the program's pump does.
template <typename F> bool runUntil(F done)
{
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        QueuedEventPump::pumpQueuedEvents();
    }
    return true;
}

}  // namespace

long refreshgate_probe(char *report, long size)
{
    CountingWindow window;
    window.setOpaque(true);
    ::Display *display = probe_show_window(window, {20, 20, 60, 40});
    if (!display)
        return -1;
    const bool gated = WindowRefreshGate::install(window);
    const bool rested = runUntil([&] { return WindowRefreshGate::isRefreshing(window) == 0; });

    const int before = window.paints;
    window.repaint();
    const bool woken = WindowRefreshGate::isRefreshing(window) == 1;
    const bool painted = runUntil([&] { return window.paints > before; });
    const bool restedAgain = runUntil([&] { return WindowRefreshGate::isRefreshing(window) == 0; });

    // Uncovering part of the window: the server sends an exposure, which no
    // component's repaint announces.
    const int beforeExposure = window.paints;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto *x11 = juce::X11Symbols::getInstance();
        x11->xClearArea(display, (::Window)window.getPeer()->getNativeHandle(), 0, 0, 0, 0, True);
        x11->xFlush(display);
    }
    const bool exposed = runUntil([&] { return window.paints > beforeExposure; });
    snprintf(report, (size_t)size, "gated=%d rested=%d woken=%d painted=%d rested=%d exposed=%d",
             gated, rested, woken, painted, restedAgain, exposed);
    window.removeFromDesktop();
    return 0;
}
