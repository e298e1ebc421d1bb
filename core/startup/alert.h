// Kernel-internal parts of the alerts and quit checks: start-up, and the
// one-shot flags the window close code and the message debugger read (the
// start-up and the window's flags are declared with the "kiv" receiver's
// parts, which the program's shells use too). The exported calls are in
// include/kiv/alert.h. Main thread.

#pragma once

#include "core/internal/kivobj.h"

// Set once a quit can no longer be cancelled; never cleared.
bool wind_quit_committed(void);
