// Being told when an object goes: the watcher attaches to the object and
// calls the function (with the object, while its memory is whole) when the
// object is about to be freed. Used by the tables that hold objects they do
// not own (animations, messages waiting for a window, one-shot settings).
// Main thread only.

#pragma once

#include "kiv/object.h"

using freewatch_fn = void (*)(object *gone);

// Calls fn when x is freed; several functions may watch one object.
void freewatch_add(object *x, freewatch_fn fn);
// Stops fn watching x (all of fn's watches of x).
void freewatch_remove(object *x, freewatch_fn fn);
