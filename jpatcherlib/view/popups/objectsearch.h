// Layer jpatcherlib/view; uses: the kernel, the file database. The object
// search popup: the "objectsearch" object of a patcher view lists the object
// classes whose names match its search text (the registered ones and the
// object files of the file database), for the popup's list. Main thread only.
#pragma once

#include "kiv/types.h"

// Registers the "nobox" class "objectsearch" (the patcher library's start-up).
void objectsearch_initclass(void);

// Opens the view's object search popup at the pointer, closing one the view
// already has; a class chosen there (double click, or Return on the field)
// is made as a box at the patcher point (x, y) and the popup goes.
void objectsearch_openforview(object *view, double x, double y);

// The view goes: its popup, if any, goes with it.
void objectsearch_viewfreed(object *view);
