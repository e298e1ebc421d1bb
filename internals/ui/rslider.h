// The range bar box (internals/ui/rslider.cpp). Main thread.
#pragma once

// Makes and registers "rslider" in "box"; later calls do nothing.
void rslider_initclass(void);
