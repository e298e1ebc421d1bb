// The class names the registry holds in the box and nobox name spaces,
// "box pack" or "nobox jed", read without making any class deferred to its
// first use.

#pragma once

#include "probes/probes.h"

#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <set>
#include <string>

namespace kivtest {

inline std::set<std::string> held_class_names()
{
    std::set<std::string> names;
    for (const char *space : {"box", "nobox"}) {
        long count = 0;
        symbol **keys = nullptr;
        deferredclasses_probe_held(gensym(space), &count, &keys);
        for (long i = 0; i < count; i++)
            names.insert(std::string(space) + " " + keys[i]->name);
        sysmem_freeptr(keys);
    }
    return names;
}

}  // namespace kivtest
