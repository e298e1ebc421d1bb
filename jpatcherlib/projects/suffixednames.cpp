// See suffixednames.h. Main thread (the file-type registry's rule).

#include "jpatcherlib/projects/suffixednames.h"

#include "kiv/symbol.h"
#include "kiv/sysmem.h"

// Builds one name per suffix registered for each type, in the order of types and with repeats
// kept; a null name or types gives an empty list.
std::vector<std::string> suffixed_names(const char *name, const t_fourcc *types, long count)
{
    std::vector<std::string> out;
    for (long t = 0; name && types && t < count; t++) {
        symbol **suffixes = nullptr;
        long n = 0;
        fileformat_typetosuffix(types[t], &suffixes, &n);  // answers the count
        for (long i = 0; suffixes && i < n && i < 64; i++)
            out.push_back(std::string(name) + suffixes[i]->name);
        // Frees the array for this type, not the symbols it lists.
        if (suffixes)
            sysmem_freeptr(suffixes);
    }
    return out;
}
