// The slider box (internals/ui/slider.cpp). Main thread.
#pragma once

// Makes and registers "slider" in "box"; later calls do nothing.
void slider_initclass(void);
