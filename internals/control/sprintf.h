// The text formatting object (internals/control/sprintf.cpp). Main thread.
#pragma once

// The size of the text "eval" writes, its terminating zero included.
constexpr long SPRINTF_TEXT_MAX = 4096;

// Makes and registers "sprintf" in "box"; later calls do nothing.
void sprintf_initclass(void);
