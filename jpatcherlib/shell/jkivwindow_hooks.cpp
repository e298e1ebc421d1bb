// The console window's object-freed hook, called while an object the console
// holds lines about is released. The console keeps nothing that must be
// cleared at that moment, so the hook does nothing; it stays as the place
// where the window would react.

#include "jpatcherlib/shell/jkivwindow_hooks.h"
#include "core/base/layerhooks.h"

void jkivwindow_objectfreed(object *) {}

// The object layer tells the console through its hook table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.object_freed = jkivwindow_objectfreed;
    return true;
}();
}  // namespace
