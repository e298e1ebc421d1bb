// "grab" (internals/control/grab.cpp). Main thread.
#pragma once

// Makes and registers "grab" in "box"; later calls do nothing.
void grab_initclass(void);
