// The built-in classes registered on first use rather than at start-up: the
// table internals_initclass hands to the class registry. Main thread.

#pragma once

#include "core/internal/methodtable.h"

// The table's rows and their number.
const classreg_deferred *internals_deferredclasses(long *count);
