// Kernel-internal parts of the least patcher class "jpatcher": its record and
// the making of its class. The exported calls are in include/kiv/patcher.h.

#pragma once

#include "kiv/linklist.h"
#include "kiv/patcher.h"

// The least patcher record; the patcher document model replaces it.
struct jpatcher_record {
    object ob;
    t_linklist *boxes;    // the objects standing in the patcher; owned
    object *parent;       // the enclosing patcher, or null
    object *vnewobj;      // the box that holds the patcher, or null
};

// Makes and registers the class in "nobox" on first call; the class or null.
kivclass *jpatcher_initclass(void);

// The record when x is a patcher of this class, else null.
jpatcher_record *jpatcher_cast(object *x);
