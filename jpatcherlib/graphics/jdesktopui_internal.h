// Layer jpatcherlib/graphics; uses: kernel.
// The fading of floating desktop windows runs from a toolkit timer against
// the toolkit's millisecond counter; tests replace the counter and run the
// timer's tick themselves so that no result depends on how fast they run.
#ifndef KIV_JPATCHERLIB_JDESKTOPUI_INTERNAL_H
#define KIV_JPATCHERLIB_JDESKTOPUI_INTERNAL_H

#include "kiv/jdesktopui.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

// Empty: the toolkit's millisecond counter.
void jdesktopui_setclock(std::function<uint32_t()> now);
// One timer tick, as the window's timer runs it.
void jdesktopui_tick(t_jdesktopui *dui);
bool jdesktopui_isfading(t_jdesktopui *dui);
bool jdesktopui_isshowing(t_jdesktopui *dui);
// The window painted as the desktop shows it (its opacity applied).
juce::Image jdesktopui_snapshot(t_jdesktopui *dui);

#endif
