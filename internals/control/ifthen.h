// The "if" box (internals/control/ifthen.cpp). Main thread.
#pragma once

// Makes and registers "if" in "box"; later calls do nothing.
void ifthen_initclass(void);
