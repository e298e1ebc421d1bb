// Kernel-internal parts of the alerts and quit checks: start-up, and the
// one-shot flags the window close code and the message debugger read. The
// exported calls are in include/kiv/alert.h. Main thread.

#pragma once

// Finds the outlet layer's overflow record, so stackouch can name the object
// involved. Once, during start-up, before any patcher runs.
void alert_init(void);

// Set once a quit can no longer be cancelled; never cleared.
bool wind_quit_committed(void);
// The one-shot requests of wind_nocancel and wind_advise_disablesave, read
// and cleared by the window close code.
bool wind_nocancel_take(void);
bool wind_disablesave_take(void);
