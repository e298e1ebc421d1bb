// The names a bare file name may stand for when it is asked for with a list
// of types: the name with each registered extension of each type, types in
// the order given, extensions in the registry's order (64 a type at most).
// Project lookups and dependency lists match item and record names so.

#pragma once

#include "kiv/filetypes.h"

#include <string>
#include <vector>

std::vector<std::string> suffixed_names(const char *name, const t_fourcc *types, long count);
