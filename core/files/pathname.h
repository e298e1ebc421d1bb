// Kernel-internal side of path names: the canonical full name of a native
// path and the native path a name of any style stands for. The exported layer
// is include/kiv/pathname.h.

#pragma once

#include "kiv/pathname.h"

#include <string>

// The canonical absolute name ("Root:/a/b") of a native absolute path.
std::string pathname_fromnative(const std::string &native, bool absolute = true);

// The native absolute path of a name in any style: native names ("/a/b")
// stay as they are, canonical and relative names are converted. False when
// the name cannot be made absolute.
bool pathname_tonative(const char *name, std::string &native);
