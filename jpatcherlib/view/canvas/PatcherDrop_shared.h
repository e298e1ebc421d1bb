// The name of the drag-over badge of a box on the badge layer, which the
// patcher component gives its badges and the tests find them by.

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
