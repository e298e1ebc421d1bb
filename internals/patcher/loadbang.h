// Holding back "loadbang" while a document loads: objects made meanwhile
// wait in the queue (kiv/loadbang.h) and get "loadbang" (then "clean") in
// load order when the hold ends. Main thread only.
#pragma once

#include "kiv/loadbang.h"
#include "kiv/types.h"

bool loadbang_held();
void loadbang_sethold(bool on);
// Queues an object for "loadbang" while held; false when not held.
bool loadbang_enqueue(object *x);
