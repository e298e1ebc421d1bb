// The record of calls from the document model into the layers above it (see
// jpatcher_hooks.h). Zero until the layers register; constant-initialised, so
// a layer's registration at load time finds it ready whatever the order.

#include "jpatcherlib/document/jpatcher_hooks.h"

constinit jpatcher_hooks g_jpatcher_hooks = {};
