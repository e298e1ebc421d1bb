// The parameter layer as the object layer sees it: start-up makes the
// parameter object's class, the global parameter settings with the host's
// colours, and the stand-ins for the hub and the audio-control object.
// Parameter-capable classes carry their class flag only until the owner side
// (the "valueof" attribute and its sub-attributes) exists: these class and
// object calls attach nothing yet.

#include "parameter/parameter.h"
#include "parameter/paramcolors.h"
#include "parameter/paramhub.h"
#include "parameter/paramobject.h"
#include "parameter/standins.h"
#include "core/base/layerhooks.h"

#include "kiv/symbol.h"
#include "kiv/translation.h"

namespace {

// The labels the menus and the hub window show, interned once so that
// later lookups find the translated symbols.
const char *const kLabels[] = {
    "Native (Type-based)",
    "Integer",
    "Floating-point",
    "Milliseconds",
    "Frequency (Hertz)",
    "Loudness (Decibels)",
    "Percent",
    "Stereo Pan",
    "Semitones",
    "Midi Note Names",
    "Exponential",
    "Scale & Offset",
    "Custom",
    "Float",
    "Int (0-255)",
    "Enum",
    "Blob",
    "File",
    "None",
    "Unipolar",
    "Bipolar",
    "Additive",
    "Absolute",
    "Automated and Stored",
    "Stored Only",
    "Hidden",
};

}  // namespace

void class_parameter_init(kivclass *) {}

void object_parameter_alloc(object *) {}

void parameter_init(void)
{
    param_object_initclass();
    for (const char *label : kLabels)
        gensym_tr(label);
    param_global_init();
    param_hub_init();
    param_tester_init();
    parameter_standins_init();
}

void parameter_free(void) { param_global_free_contents(); }

// The object layer reaches this layer through its hook table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.class_parameter_init = class_parameter_init;
    g_layer_hooks.object_parameter_alloc = object_parameter_alloc;
    g_layer_hooks.parameter_init = parameter_init;
    g_layer_hooks.parameter_free = parameter_free;
    g_layer_hooks.parameter_hub_for_patcher = [](object *holder, long create) {
        return (object *)parameter_get_hub_for_patcher(holder, create);
    };
    return true;
}();
}  // namespace
