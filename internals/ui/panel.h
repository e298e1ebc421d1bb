// The panel box (internals/ui/panel.cpp). Main thread.
#pragma once

// Makes and registers "panel" in "box"; later calls do nothing.
void panel_initclass(void);
