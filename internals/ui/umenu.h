// The pop-up menu box (internals/ui/umenu.cpp). Main thread.
#pragma once

// Makes and registers "umenu" in "box"; later calls do nothing.
void umenu_initclass(void);
