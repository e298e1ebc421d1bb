// The patcher browser panel (its API is kiv/patcherbrowser.h) and what the
// tests' probes reach of it. Main thread only.
#pragma once

#include "kiv/patcherbrowser.h"

// The panel's content patcher and popup view, or null.
object *patcherbrowser_contentpatcher(object *panel);
object *patcherbrowser_popupview(object *panel);
