// Kernel-internal side of path names: the canonical full name of a native
// path and the native path a name of any style stands for. The exported layer
// is include/kiv/pathname.h.

#pragma once

#include "core/internal/files.h"
#include "kiv/pathname.h"

#include <string>

// pathname_fromnative, the canonical name of a native path, and
// pathname_tonative, the native path a name of any style stands for, are in
// core/internal/files.h.
