// The radio group box (internals/ui/radiogroup.cpp). Main thread.
#pragma once

// Makes and registers "radiogroup" in "box"; later calls do nothing.
void radiogroup_initclass(void);
