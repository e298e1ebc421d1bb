// The "freebang" object (internals/patcher/freebang.cpp). Main thread.
#pragma once

// Makes and registers "freebang" in "box"; later calls do nothing.
void freebang_initclass(void);
