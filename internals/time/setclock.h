// User clocks (internals/time/setclock.cpp). Main thread.
#pragma once

// Makes and registers "setclock" in "box"; later calls do nothing.
void setclock_initclass(void);
