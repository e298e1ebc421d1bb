// The patcher windows' part of the start: the toolkit they need, started at
// the interface definition, and the patcher class's window messages, which
// the patcher library asks for as it makes the class. Main thread.

#pragma once

#include "kiv/types.h"

// The toolkit's start the windows and views rely on; once.
void patcherwindow_starttoolkit(void);
// Adds "vis", "resolveconflicts" and the window's messages to the patcher
// class, with the view and window classes they open.
void patcherwindow_addpatchermethods(kivclass *c);
