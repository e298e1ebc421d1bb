// Keeps a window's refresh timer running only while the window has something
// to paint. The toolkit's X window paints from a timer at the display's
// refresh rate that it never stops, so an idle program woke its timer thread
// and its message thread every frame of every open window.
//
// The gate hears of each repaint asked of the window, as the cached image of
// its top-level component (which the toolkit tells of every repaint on its
// way to the window, and never asks to paint a component on the desktop),
// and of each exposure, as the window's repaint listener. Either starts the
// timer; the timer stops once two frames in a row found nothing asked and no
// picture still on its way to the server. The window keeps its back buffer
// while it rests (made anew, the buffer would move the window, and a menu
// open then would close). A window the gate cannot take hold of keeps its
// timer as before.
// Main thread.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class WindowRefreshGate
{
public:
    // Gates the window of c, a component on the desktop; false when it has
    // no window, keeps a cached image of its own or the window's timer is
    // out of reach. A gate already on c answers true.
    static bool install(juce::Component &c);

    // Gates every window on the desktop not gated yet.
    static void installAll();

    // 1 while the window of c refreshes, 0 while its timer rests, -1 when c
    // has no gated window.
    static int isRefreshing(juce::Component &c);
};
