// Kiv Runtime's metadata import on arbitrary text: the reader finds the four
// columns it needs wherever they stand and passes over records that are
// short, nested or of other types. Every entry it hands on is whole text;
// nothing crashes or leaks.

#include "kiv/runonly.h"
#include "kiv/startup.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(void *arg, const char *name, long, const char *cls, const char *data)
{
    if (!name || !cls || !data)
        std::abort();
    ++*(long *)arg;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kiv_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    long seen = 0;
    long count = pathcache_metadata_fromjson((const char *)data, (long)size, check, &seen);
    if (count != (count < 0 ? -1 : seen))
        std::abort();  // the count answered is the count handed on
    return 0;
}
