// The edit layer's entries in the document model's hook record: the patcher
// class's editing messages, the controller of a patcher, its clean point, and
// the class defaults imprinted on a loaded patcher's boxes. Filled when
// libkiv.so loads.

#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/jpatcher.h"

namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    jpatcher_hooks &h = g_jpatcher_hooks;
    h.patcher_addeditmethods = jpatcher_addeditmethods;
    h.get_controller = jpatcher_get_controller;
    h.controller_boxfromatom = jpatchercontroller_boxfromatom;
    h.markclean = jpatcher_markclean;
    h.patcherfreed = jpatchercontroller_patcherfreed;
    h.imprintdefaults = jedit_imprintdefaults;
    h.controller_pastefromdictionary = jpatchercontroller_pastefromdictionary;
    return true;
}();
}  // namespace
