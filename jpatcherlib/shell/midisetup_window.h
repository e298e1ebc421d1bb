// The MIDI Setup window (a locked patcher holding one "deviceviewer" box that
// lists the MIDI system's ports). Main thread.

#pragma once

#include "kiv/types.h"

// Makes the classes "midisetup", "deviceviewer" and "devdisplay" when
// needed and the window when there is none, then brings it up.
void midisetup_show(void);
// Redraws the window's table when it exists.
void midisetup_invalidate(void);
