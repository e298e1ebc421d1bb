// Start-up's entries in the kernel's hook table: the "kiv" object, its
// message handlers, the overdrive lock and the dialog-suppress option, for
// the parts of the kernel below start-up. Filled when libkiv.so loads.

#include "core/internal/layerhooks.h"
#include "core/internal/kivobj.h"
#include "core/startup/kivoptions.h"

namespace {

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.kiv_object = [] { return (object *)kivobj_get(); };
    g_layer_hooks.kiv_sethandler = kivobj_sethandler;
    g_layer_hooks.kiv_sethandler_oftype = kivobj_sethandler_oftype;
    g_layer_hooks.overdrive_lock = [](long v) { kiv_lockoverdrive(kivobj_get(), v); };
    g_layer_hooks.overdrive_unlock = [](long v) { kiv_unlockoverdrive(kivobj_get(), v); };
    g_layer_hooks.dialog_suppress = kivoptions_dialogsuppress;
    g_layer_hooks.safe_mode = kivoptions_safemode;
    return true;
}();

}  // namespace
