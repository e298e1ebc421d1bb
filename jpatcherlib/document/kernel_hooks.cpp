// The patcher library's entries in the kernel's hook table: its start-up slot
// (the text field, the patcher, the clipboard's forms, mgraphics and the
// sketch), loadbang after a document loads, the patcher a box stands in and a
// patcher's parent and top, and a watchpoint's number for the debugger. Filled
// when libkiv.so loads.

#include "core/base/layerhooks.h"
#include "kiv/clipboard.h"
#include "kiv/jpatcher.h"
#include "kiv/mgraphics.h"
#include "kiv/patcher.h"
#include "kiv/sketch.h"
#include "kiv/textfield.h"
#include "kiv/wiretap.h"

namespace {

// The library's classes, in the order they need each other.
void patcherlib_startup(void)
{
    textfield_initclass();
    jpatcher_library_init();
    clipboard_initclass();
    mgraphics_initclass();
    sketch_init();
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.patcherlib_startup = patcherlib_startup;
    g_layer_hooks.loadbang_patcher = loadbang_patcher;
    g_layer_hooks.box_patcher = jbox_get_patcher;
    g_layer_hooks.patcher_parent = jpatcher_get_parentpatcher;
    g_layer_hooks.patcher_top = jpatcher_get_toppatcher;
    g_layer_hooks.wiretap_id = wiretap_get_id;
    return true;
}();

}  // namespace
