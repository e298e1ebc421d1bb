// The patcher window's owner (jpatcherlib/shell/patcherwindow.cpp): what the shell, the
// application and the tests call to open patcher windows and close them.
// Main thread.
#pragma once

#include "kiv/types.h"

KIV_BEGIN_C
// Gives the patcher class its window methods ("vis", "resolveconflicts").
void patcherwindow_init(void);
// A new patcher of the document model in a window titled "UntitledN".
object *patcherwindow_newpatcher(void);
// Keeps a document's window out of the Window menu (on 0) or back in.
void patcherwindow_setlistwindow(object *patcher, long on);
// Window > Console: the active window's drawer, else the console window.
void patcherwindow_showconsole(void);
// Closes every patcher window's document at shutdown.
void patcherwindow_freeall(void);
KIV_END_C
