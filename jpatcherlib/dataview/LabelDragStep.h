// The step per pixel of a number label dragged in float mode, chosen by the
// digit under the pointer: the units and everything left of the point move by
// 1.0, the point by 0.1, the n-th decimal by 1 / (10 n). A text without a
// point, or a pointer right of the text, moves by 0.01. Toolkit only, so its
// table of cases runs without the kernel.
#pragma once

#include <juce_graphics/juce_graphics.h>

// border: where the text starts inside the label; x: the pointer, in the
// label's coordinates.
double labelDragStep(const juce::String &text, const juce::Font &font, float border, float x);
