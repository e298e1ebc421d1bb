// The preferences' entries in the kernel's hook table, for the objects and
// files below them: the attribute defaults, the interface language, and the
// load limit. Filled when libkiv.so loads.

#include "core/internal/layerhooks.h"
#include "core/prefs/prefbounds.h"
#include "kiv/defaults.h"
#include "kiv/preferences.h"
#include "kiv/translation.h"

namespace {

long loadlimit_setting()
{
    const long set = preferences_getlong("loadlimit");
    return set > 0 ? (long)prefbounds_clamp("loadlimit", (double)set) : 0;
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.defaults_register = defaults_register;
    g_layer_hooks.defaults_comparevalue = defaults_comparevalue;
    g_layer_hooks.str_tr = str_tr;
    g_layer_hooks.translation_current = translation_current;
    g_layer_hooks.loadlimit_setting = loadlimit_setting;
    return true;
}();

}  // namespace
