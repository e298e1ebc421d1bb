// The shell's classes registered on first use rather than at start-up: the
// table shell_startup hands to the class registry. Main thread.

#pragma once

#include "core/internal/methodtable.h"

// The table's rows and their number.
const classreg_deferred *shell_deferredclasses(long *count);
