// What PatcherDrop.cpp shares with the files its classes' members moved to: the
// helpers both use, one definition for all of them.

#pragma once

#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "kiv/jpatcher_services.h"
#include "kiv/patcher.h"

namespace PatcherDrop_shared {

inline juce::String badge_id(object *box)
{
    return juce::String::formatted("%lx_dofbadge", (long)box);
}

}  // namespace PatcherDrop_shared

using PatcherDrop_shared::badge_id;
