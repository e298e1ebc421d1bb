// Layer jpatcherlib/graphics; uses: kernel.
// What a desktop window keeps behind its handle, for code that looks at it
// from outside the handle's calls: its component, and its fade stepped by
// hand. Main thread.
#pragma once

#include "kiv/jdesktopui.h"

namespace juce {
class Component;
}

juce::Component *jdesktopui_component(t_jdesktopui *dui);

// One step of a fade, as its timer takes it.
void jdesktopui_fadestep(t_jdesktopui *dui);

// Whether the window is fading in or out now.
bool jdesktopui_fading(t_jdesktopui *dui);
