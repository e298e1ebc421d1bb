// The Object Explorer class (include/kiv/explorer.h). Main thread.
#pragma once

// Makes and registers "explorer" in "box"; later calls do nothing.
void explorer_initclass(void);
