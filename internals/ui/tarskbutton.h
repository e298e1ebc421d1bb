// The small push button of the program's own windows
// (internals/ui/tarskbutton.cpp). Main thread.
#pragma once

// Makes and registers "tarsk.button" in "box"; later calls do nothing.
void tarskbutton_initclass(void);
