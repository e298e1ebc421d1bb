// Kernel-internal side of path names: the canonical full name of a native
// path and the native path a name of any style stands for. The exported layer
// is include/kiv/pathname.h.

#pragma once

#include "core/internal/ownfile.h"
#include "kiv/pathname.h"

#include <string>

// The canonical absolute name ("Root:/a/b") of a native absolute path.
std::string pathname_fromnative(const std::string &native, bool absolute = true);

// pathname_tonative, the native path a name of any style stands for, is in
// core/internal/ownfile.h.
