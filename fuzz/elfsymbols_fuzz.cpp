// The ELF symbol reader on arbitrary bytes, as a plug-in file may hold them:
// it reads only within the bytes, and every name it lists is a non-empty
// text shorter than the input.

#include "system/elfsymbols.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exactly the input's bytes, so that a read past them is caught.
    unsigned char *bytes = (unsigned char *)malloc(size ? size : 1);
    memcpy(bytes, data, size);
    std::vector<std::string> names;
    const bool ok = elfsymbols_defined(bytes, size, names);
    if (!ok && !names.empty())
        abort();
    for (const std::string &n : names)
        if (n.empty() || n.size() >= size || n.find('\0') != std::string::npos)
            abort();
    free(bytes);
    return 0;
}
