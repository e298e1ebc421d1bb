// Error listeners and the "error" box (internals/control/errorobj.cpp). The box's
// class is made on the main thread; listeners may be told from any thread.
#pragma once

// Makes and registers "error" in "box"; later calls do nothing.
void errorobj_initclass(void);
