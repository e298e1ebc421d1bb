// Layer jpatcherlib/view; uses: the kernel, the file database. The object
// search popup: the "objectsearch" object of a patcher view lists the object
// classes whose names match its search text, for the popup's list. Main
// thread only.
#pragma once

#include "kiv/types.h"

// Registers the "nobox" class "objectsearch" (the patcher library's start-up).
void objectsearch_initclass(void);
