// Layer jpatcherlib/view/popups; uses: the kernel, the file database. The object
// search popup: the "objectsearch" object of a patcher view lists the object
// classes whose names match its search text (the registered ones and the
// object files of the file database), for the popup's list. Main thread only.
#pragma once

#include "kiv/types.h"

// Registers the "nobox" class "objectsearch" (the patcher library's start-up).
void objectsearch_initclass(void);

// A view opens its popup with object_new("nobox", "objectsearch", view) and
// "openforview" with the patcher point (two doubles) where a class chosen
// there is made; the object goes with its view.
