// The toggle (internals/ui/toggle.cpp). Main thread.
#pragma once

// Makes and registers "toggle" in "box"; later calls do nothing.
void toggle_initclass(void);
