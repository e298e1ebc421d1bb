// The pictures the probes write for the tests: an image, or a component as
// painted now, as a PNG file at a native path. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace probes {

// 0, or -1 without a path or when the file cannot be written. A file
// already there is replaced.
long write_png(const juce::Image &image, const char *nativepath);

// The component's picture at its own bounds, clipped to them; -1 without a
// component as well.
long write_component_png(juce::Component *c, const char *nativepath);

}  // namespace probes
