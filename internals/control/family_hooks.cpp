// The record of calls from the object families into the ui family (see
// family_hooks.h). Zero until the ui family registers; constant-initialised,
// so its registration at load time finds it ready whatever the order.

#include "internals/control/family_hooks.h"

constinit family_hooks g_family_hooks = {};
