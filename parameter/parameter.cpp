// The parameter layer as the object layer sees it: start-up makes the global
// parameter settings with the host's colours, and hands the class registry
// the hub's class and the stand-ins for the parameter hub and the
// audio-control object, made by the first lookup of any of their names (the
// parameter object's class joins with the first parameter, from the built-in
// classes' table of classes registered on first use); the object layer's
// hooks reach the owner side (paramowner.cpp) when a box class is registered
// and when one of its objects is made.

#include "parameter/parameter.h"
#include "parameter/paramcolors.h"
#include "parameter/paramhub.h"
#include "parameter/paramobject.h"
#include "parameter/standins.h"
#include "core/internal/layerhooks.h"
#include "core/internal/methodtable.h"

#include "kiv/parameter.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <iterator>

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

// Nothing makes a hub or a stand-in until a patcher with parameters loads.
constexpr classreg_deferred kMadeOnFirstUse[] = {
    {nullptr, "param_hub", param_hub_init},
    {nullptr, "parameterhub", parameter_standins_init},
    {nullptr, "mixerpatcherowner", parameter_standins_init},
};

}  // namespace

void parameter_init(void)
{
    for (const char *label : kLabels)
        gensym_tr(label);
    param_global_init();
    classreg_defer(kMadeOnFirstUse, (long)std::size(kMadeOnFirstUse));
}

void parameter_free(void) { param_global_free_contents(); }

// The object layer reaches this layer through its hook table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.class_parameter_init = [](kivclass *c) { class_parameter_init(c); };
    g_layer_hooks.object_parameter_alloc = [](object *x) { object_parameter_alloc(x); };
    g_layer_hooks.parameter_init = parameter_init;
    g_layer_hooks.parameter_free = parameter_free;
    g_layer_hooks.parameter_hub_for_patcher = [](object *holder, long create) {
        return (object *)parameter_get_hub_for_patcher(holder, create);
    };
    return true;
}();
}  // namespace
