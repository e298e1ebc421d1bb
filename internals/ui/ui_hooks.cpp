// The ui family's entries in the object families' hook record: the preset
// protocol's collection and the old format's "vpreset" box. Filled when
// libkiv.so loads.

#include "internals/control/family_hooks.h"
#include "kiv/preset.h"

namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_family_hooks.preset_collection = preset_collection;
    g_family_hooks.preset_swapcollection = preset_swapcollection;
    g_family_hooks.vpreset_new = vpreset_new;
    return true;
}();
}  // namespace
