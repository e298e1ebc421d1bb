// The toolkit side of fills: a fill record as the toolkit fill that paints
// it into a rectangle, its gradient geometry relative to the rectangle's
// origin. Message thread (toolkit painting).
#pragma once

#include "kiv/jfill.h"

#include <juce_graphics/juce_graphics.h>

juce::FillType juce_filltype_from_fill(const t_jfill &fill, juce::Rectangle<float> r);
