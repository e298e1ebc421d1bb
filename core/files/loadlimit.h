// What one paste or one document open may make. The calls the patcher
// library uses are in core/internal/files.h, with what a scope is; these
// are the kernel's own. Main thread only.

#pragma once

#include "core/internal/files.h"

// The setting held to its range: the most boxes (and, apart, cords) a scope
// makes.
long loadlimit_boxes();
// The most abstraction instances a scope makes.
long loadlimit_instances();
