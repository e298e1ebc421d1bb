// The object interface of the value layer (see objecthooks.h). Zero until the
// object layer fills it; constant-initialised, so the filling at load time
// finds it ready whatever the order of loading.

#include "core/base/objecthooks.h"

constinit object_interface g_object_interface = {};
