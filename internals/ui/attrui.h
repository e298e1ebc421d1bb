// The attribute editor box (internals/ui/attrui.cpp). Main thread.
#pragma once

// Makes and registers "attrui" in "box"; later calls do nothing.
void attrui_initclass(void);
