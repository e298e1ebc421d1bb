// The parameter layer as the object layer sees it. Parameter attributes and
// records need the attribute layer, so for now a parameter-capable class only
// carries its class flag: these calls attach nothing. Start-up registers the
// stand-ins for the parameter hub and the audio-control object.

#include "parameter/parameter.h"
#include "parameter/standins.h"
#include "core/base/layerhooks.h"

void class_parameter_init(kivclass *) {}

void object_parameter_alloc(object *) {}

void parameter_init(void) { parameter_standins_init(); }

void parameter_free(void) {}

// The object layer reaches this layer through its hook table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.class_parameter_init = class_parameter_init;
    g_layer_hooks.object_parameter_alloc = object_parameter_alloc;
    g_layer_hooks.parameter_init = parameter_init;
    g_layer_hooks.parameter_free = parameter_free;
    return true;
}();
}  // namespace
