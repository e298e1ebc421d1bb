// The text button box (internals/ui/textbutton.cpp). Main thread.
#pragma once

// Makes and registers "textbutton" in "box"; later calls do nothing.
void textbutton_initclass(void);
