// The run-only program's main-thread service (runonly_tick.cpp).
#pragma once

// Before the application starts: the kernel's requests for a service are
// left to the event timer, which serves the main thread at every tick.
void runonly_tick_install(void);
// At the end of start-up: the event timer starts at the first service.
void runonly_tick_startlater(void);
