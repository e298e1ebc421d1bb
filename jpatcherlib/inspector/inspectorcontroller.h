// The inspector controllers' one call for the shell (the rest is the
// "inspectorcontroller" class's messages and kiv/jinspector.h). Main thread.
#pragma once

// Frees the sidebar inspectors whose freeing waits in the low-priority
// queue; called at quit, when that queue is served no more.
void inspectorcontroller_releasepending(void);
