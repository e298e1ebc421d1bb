// The console's object-freed hook (defined with the post queue, which forgets
// the object under its lock) registered in the object layer's hook table.

#include "jpatcherlib/shell/jkivwindow_hooks.h"
#include "core/internal/layerhooks.h"

// The object layer tells the console through its hook table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.object_freed = jkivwindow_objectfreed;
    return true;
}();
}  // namespace
