// The table of calls into the layers above the kernel (see layerhooks.h).
// Zero until the layers register; constant-initialised, so a layer's
// registration at load time finds it ready whatever the order of loading.

#include "core/internal/layerhooks.h"

constinit layer_hooks g_layer_hooks = {};
