// Object category data for a test: the lookup file written into a temporary
// folder and loaded in place of the program's own.
#pragma once

#include "probes/probes.h"
#include "support/temp_tree.h"

#include "kiv/path.h"

#include <fstream>

namespace kivtest {

// 0 once the text is loaded as the object category data, else -1.
inline long load_object_lookup(const TempTree &tree, const char *json)
{
    std::ofstream(tree.root / "obj-qlookup.json") << json;
    short path = 0;
    if (path_fromnativefolder(tree.root.c_str(), &path) != 0)
        return -1;
    return objdata_loadprobe("obj-qlookup.json", path) == 0 ? 0 : -1;
}

}  // namespace kivtest
