// The File Preferences window (a locked patcher holding one "fpviewer" box
// that lists the user's search folders, or an owner's). Main thread.

#pragma once

#include "kiv/types.h"

// Makes the classes "filepreferences" and "fpviewer"; later calls do nothing.
void filepreferences_initclass(void);
// Sets the user's search folders again as the window last left them.
void filepreferences_readpaths(void);
// Shows the window of the user's own search folders (made on first use).
void filepreferences_show(void);
// Shows the window of a "filepreferences" object: made when it has none,
// made visible, its rows refreshed.
void filepreferences_doshow(object *x);
// The user table changed: the global window's rows follow when it is open.
void filepreferences_update(void);
