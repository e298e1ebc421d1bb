// The message box (internals/ui/message.cpp). Main thread.
#pragma once

// Makes and registers "message" in "box"; later calls do nothing.
void message_initclass(void);
