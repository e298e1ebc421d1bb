// The bang button (internals/ui/button.cpp). Main thread.
#pragma once

// Makes and registers "button" in "box"; later calls do nothing.
void button_initclass(void);
