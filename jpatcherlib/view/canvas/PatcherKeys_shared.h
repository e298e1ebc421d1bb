// The keys held down, which the key vocabulary (PatcherKeys.cpp) and the
// patcher component's key handling share.

#pragma once

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"

#include <vector>

namespace PatcherKeys_shared {

// The keys held down now, in the order they went down; shared by every view.
inline std::vector<juce::KeyPress> &keys_down()
{
    static std::vector<juce::KeyPress> down;
    return down;
}

}  // namespace PatcherKeys_shared

using PatcherKeys_shared::keys_down;
