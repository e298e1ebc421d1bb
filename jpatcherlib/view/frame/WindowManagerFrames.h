// Layer jpatcherlib/view/frame; uses: the toolkit and, on X, the display.
// Whether a window manager runs that frames the program's windows, so that
// a window just shown is still to be placed by it. Main thread only.
#pragma once

// True when the display's screen has a window manager: one that holds the
// screen's manager selection, as every current one does.
bool windowmanager_running();
