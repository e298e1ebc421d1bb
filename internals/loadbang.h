// Holding back "loadbang" while a document loads: objects made meanwhile
// wait in a queue and get "loadbang" (then "clean") in load order when the
// hold ends. The least form document evaluation needs; the loadbang object
// of the built-in objects will own it. Main thread only.
#pragma once

#include "kiv/types.h"

bool loadbang_held();
void loadbang_sethold(bool on);
// Queues an object for "loadbang" while held; false when not held.
bool loadbang_enqueue(object *x);
void loadbang_clearqueue();
void loadbang_dequeue();
